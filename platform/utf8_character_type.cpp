#include "platform/utf8_character_type.h"

#include <locale.h>

namespace orv {

Utf8CharacterType::Utf8CharacterType() {
  locale_t base = ::duplocale(LC_GLOBAL_LOCALE);
  if (base == nullptr) return;
  locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", base);
  if (utf8 == nullptr) {
    ::freelocale(base);
    return;
  }
  utf8_ = utf8;
  previous_ = ::uselocale(utf8);
}

Utf8CharacterType::~Utf8CharacterType() {
  if (utf8_ == nullptr) return;
  ::uselocale(static_cast<locale_t>(previous_));
  ::freelocale(static_cast<locale_t>(utf8_));
}

}  // namespace orv
