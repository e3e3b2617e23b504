#include "platform/utf8_character_type.h"

#include <gtest/gtest.h>
#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <cwchar>

namespace orv {
namespace {

// Wide characters of the first character of text in the thread's locale; -1 when the
// bytes are no character there.
long FirstCharacter(const char* text) {
  std::mbstate_t state{};
  wchar_t wide = 0;
  const size_t used = std::mbrtowc(&wide, text, std::strlen(text), &state);
  return used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2) ? -1 : wide;
}

TEST(Utf8CharacterTypeTest, UnderTheCLocaleTheThreadReadsUtf8WhileItLives) {
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  EXPECT_EQ(FirstCharacter("\xC3\xA9"), -1);
  {
    Utf8CharacterType utf8;
    EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
    EXPECT_EQ(FirstCharacter("\xC3\xA9"), 0xE9);
    // The process locale itself is not changed.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  }
  EXPECT_STRNE(nl_langinfo(CODESET), "UTF-8");
  EXPECT_EQ(FirstCharacter("\xC3\xA9"), -1);
}

}  // namespace
}  // namespace orv
