// Helpers of the settings file's tests, shared by the tests that run everywhere and those
// that need Linux's mounts.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "settings/settings_file.h"

namespace orv {

inline constexpr char kTestSection[] = "Console Backup";

// Joins lines with CR LF after each, as the programs write them.
inline std::string CrLf(std::initializer_list<std::string> lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// Expects the exact failure message of an unwritable settings file.
inline void ExpectUnwritable(SettingsFile& settings) {
  try {
    settings.WriteNumber(kTestSection, "Backup Number", 9);
    ADD_FAILURE() << "the write did not fail";
  } catch (const EIniFileException& e) {
    EXPECT_STREQ(e.TypeName(), "EIniFileException");
    EXPECT_EQ(e.Message(), "Unable to write to " + settings.Path());
  }
}

}  // namespace orv
