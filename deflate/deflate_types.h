// The option and error types that every unit of the deflate encoder shares; the
// lowest header of the encoder, so that its units never include deflate/deflate.h.
#pragma once

#include "platform/error.h"

namespace orv {

// How hard the encoder works; doNormal is the system's choice.
enum TDeflationOption { doInvalid, doNormal, doMaximum, doFast, doSuperFast };

// An internal failure of the encoder, such as a target that takes fewer bytes than
// offered ("could not write to the output stream [TDeflateBitWriter.FlushBuffer]").
ORV_DECLARE_ERROR(EDeflateError, Error);

}  // namespace orv
