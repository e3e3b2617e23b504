// Turns the status vector of a failed client call into an EFBError.
#pragma once

#include <ibase.h>

#include "fbaccess/client_library.h"
#include "fbaccess/fb_error.h"

namespace orv {

// The status vector every client call fills: 20 entries.
using StatusVector = ISC_STATUS_ARRAY;

// Builds the EFBError of a failed call: SqlCode from isc_sqlcode, IscCode from the
// second element, and the message from every text of the vector, each preceded by a
// carriage return. Texts are taken byte for
// byte; utf8 says the server sends UTF-8, which on this platform is already the
// program's own encoding, so nothing is converted.
EFBError StatusError(TFBClientLibrary& library, const ISC_STATUS* status, bool utf8 = false);
[[noreturn]] void RaiseStatusError(TFBClientLibrary& library, const ISC_STATUS* status,
                                   bool utf8 = false);

}  // namespace orv
