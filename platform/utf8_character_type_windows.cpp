// On Windows the client library is told that file names are UTF-8 by the parameter
// blocks' own flag and converts them to the system's wide names itself; the thread's
// character type plays no part there, so it is left as it is.
#include "platform/utf8_character_type.h"

namespace orv {

Utf8CharacterType::Utf8CharacterType() = default;

Utf8CharacterType::~Utf8CharacterType() = default;

}  // namespace orv
