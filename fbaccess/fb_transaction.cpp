/*
 * Drives one server transaction through the client library. Start builds a TPB from the isolation
 * and read-only settings and passes it as a one-entry vector to isc_start_multiple. Commit and
 * CommitRetaining end or keep the transaction. The hold count decides which of the two
 * CommitStoredWork uses. A nonzero handle_ is the only sign of an active transaction, so every
 * path that ends the transaction clears it.
 */
#include "fbaccess/fb_transaction.h"

#include "fbaccess/status_error.h"

namespace orv {
namespace {

// One entry of isc_start_multiple's vector: database, TPB length, TPB.
struct TransactionBlock {
  // The field order follows isc_start_multiple's vector entry, since the library reads the block
  // by position.
  isc_db_handle* database;
  int tpb_length;
  const char* tpb;
};

}  // namespace

void TFBTransaction::Start() {
  if (Active()) throw Error("Can't perform operation on active transaction");
  if (!attachment_.Attached()) throw Error("Can't start transaction with closed connection");
  const std::string tpb = BuildTpb(isolation_, read_only_);
  TransactionBlock block{attachment_.DatabaseHandle(), static_cast<int>(tpb.size()), tpb.data()};
  if (attachment_.Library().isc_start_multiple(status_, &handle_, 1, &block) != 0) {
    // Clearing the handle keeps Active() false after a failed start, so Start can be called again.
    handle_ = 0;
    RaiseStatusError(attachment_.Library(), status_);
  }
}

void TFBTransaction::Commit() {
  if (!Active()) throw Error("Can't perform operation on inactive transaction");
  if (attachment_.Library().isc_commit_transaction(status_, &handle_) != 0) {
    // On a lost connection the handle can never be ended, so it and the holds are forgotten. On
    // other errors the handle stays, and the transaction remains active for a retry or rollback.
    if (IsLostConnectionError(static_cast<int32_t>(status_[1]))) {
      handle_ = 0;
      holds_ = 0;
    }
    RaiseStatusError(attachment_.Library(), status_);
  }
  handle_ = 0;
  holds_ = 0;
}

void TFBTransaction::CommitRetaining() {
  if (!Active()) throw Error("Can't perform operation on inactive transaction");
  if (attachment_.Library().isc_commit_retaining(status_, &handle_) != 0) {
    RaiseStatusError(attachment_.Library(), status_);
  }
}

void TFBTransaction::AddHold() {
  if (!Active()) {
    Start();
    // A fresh start discards any stale count, so the first holder gets exactly one hold.
    holds_ = 0;
  }
  ++holds_;
}

void TFBTransaction::ReleaseHold() {
  // The last hold is never given back, so the count stays at 1 while the transaction runs.
  if (holds_ > 1) --holds_;
}

void TFBTransaction::CommitStoredWork() {
  if (holds_ > 1) {
    CommitRetaining();
  } else {
    Commit();
  }
}

void TFBTransaction::EndOnClose() {
  if (Active()) {
    ISC_STATUS_ARRAY ignored;
    // Rollback errors are ignored, and the handle and holds are cleared whatever the server
    // answers.
    attachment_.Library().isc_rollback_transaction(ignored, &handle_);
  }
  handle_ = 0;
  holds_ = 0;
}

}  // namespace orv
