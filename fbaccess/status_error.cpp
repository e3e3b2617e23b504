/*
 * Turns a failed client call's status vector into an EFBError carrying its SQL code, its ISC code
 * and the texts the client library interprets from it, and tells whether an ISC code is one of
 * three fixed codes.
 */
#include "fbaccess/status_error.h"

#include <cstring>
#include <vector>

namespace orv {

bool IsLostConnectionError(int32_t isc_code) {
  return isc_code == 335544648 || isc_code == 335544721 || isc_code == 335544741;
}

EFBError StatusError(TFBClientLibrary& library, const ISC_STATUS* status, bool /*utf8*/) {
  const int32_t sql_code = library.isc_sqlcode(status);
  const int32_t isc_code = static_cast<int32_t>(status[1]);
  constexpr int kBufferSize = 4096;
  std::vector<char> buffer(kBufferSize, 0);

  std::string message;
  // The vector is walked on a copy: the client library advances the pointer through it.
  ISC_STATUS_ARRAY copy;
  std::memcpy(copy, status, sizeof(copy));
  const ISC_STATUS* cursor = copy;
  for (;;) {
    std::fill(buffer.begin(), buffer.end(), 0);
    ISC_LONG length;
    // fb_interpret is used when the library provides it; the older isc_interprete takes a
    // non-const pointer, hence the cast.
    if (library.fb_interpret) {
      length = library.fb_interpret(buffer.data(), kBufferSize, &cursor);
    } else {
      ISC_STATUS* legacy = const_cast<ISC_STATUS*>(cursor);
      length = library.isc_interprete(buffer.data(), &legacy);
      cursor = legacy;
    }
    // A zero or negative length ends the walk, so an empty vector gives an empty message.
    if (length <= 0) break;
    message += '\r';
    message += buffer.data();
  }
  return EFBError(std::move(message), sql_code, isc_code);
}

void RaiseStatusError(TFBClientLibrary& library, const ISC_STATUS* status, bool utf8) {
  throw StatusError(library, status, utf8);
}

}  // namespace orv
