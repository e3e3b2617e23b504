// TFBTransaction: the default transaction of a connection (read committed, record
// version, no wait, read-write unless asked otherwise), on the connection's attachment.
// Statements share it through holds: taking a hold starts it when inactive; giving back
// the last hold leaves it running (the count stays at one) until a full commit or the
// connection's close.
#pragma once

#include <ibase.h>

#include <string>

#include "fbaccess/fb_attachment.h"
#include "fbaccess/parameter_blocks.h"

namespace orv {

class TFBTransaction {
 public:
  explicit TFBTransaction(TFBAttachment& attachment) : attachment_(attachment) {}
  TFBTransaction(const TFBTransaction&) = delete;
  TFBTransaction& operator=(const TFBTransaction&) = delete;

  void SetIsolationLevel(IsolationLevel level) { isolation_ = level; }
  void SetReadOnly(bool read_only) { read_only_ = read_only; }

  bool Active() const { return handle_ != 0; }
  isc_tr_handle* Handle() { return &handle_; }

  // Raise "Can't perform operation on active transaction", "Can't start transaction
  // with closed connection", "Can't perform operation on inactive transaction" when
  // called in the wrong state, and EFBError when the server refuses.
  void Start();
  void Commit();  // the handle is cleared also when the connection was lost
  void CommitRetaining();

  // Holds of the statements and queries that work in the transaction.
  void AddHold();
  void ReleaseHold();
  // Commits a stored row: with more than one hold, commit retaining (the transaction
  // stays active for the other holders); with one, a full commit that clears the holds.
  void CommitStoredWork();

  // Called by the connection when it closes: rolls back an active transaction,
  // swallowing errors, and forgets every hold.
  void EndOnClose();

 private:
  TFBAttachment& attachment_;
  IsolationLevel isolation_ = IsolationLevel::iblReadCommitted;
  bool read_only_ = false;
  isc_tr_handle handle_ = 0;
  ISC_STATUS_ARRAY status_{};
  int holds_ = 0;
};

}  // namespace orv
