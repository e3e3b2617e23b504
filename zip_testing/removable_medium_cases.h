// Cases of writing onto a removable medium that hold whatever plays the medium: TestEnv's
// small medium in both builds (zip_removable_test.cpp) and a real small file system on
// Linux (zip_removable_posix_test.cpp). Each takes the fixture's test folder, with the
// sources below "src", the archive's path and how the fixture writes onto its medium.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/test_env.h"
#include "zip/zipper.h"
#include "zip_testing/outside_readers.h"
#include "zip_testing/zip_test_support.h"

namespace orv {

// Writes the sources that match masks onto the medium with zipper.
using WriteOntoMedium = std::function<void(TZipper& zipper, const std::string& masks)>;

// An archive that fits is marked as one medium and read back whole.
inline void ExpectAnArchiveThatFitsIsMarkedAsOneMedium(TestEnv& env, const TempFolder& dir,
                                                       const std::string& archive,
                                                       const WriteOntoMedium& write) {
  std::string a = dir.Write(JoinPath("src", "a.txt"), std::string(10000, 'a'));
  std::string b = dir.Write(JoinPath("src", "b.bin"), RandomBytes(30000, 1));
  TZipper zipper;
  write(zipper, "a.txt;b.bin");
  EXPECT_EQ(env.medium_prompts, 0);
  std::string bytes = ReadAll(archive);
  EXPECT_EQ(bytes.substr(0, 4), "PK00");
  std::vector<WrittenEntry> entries = ReadEntries(archive);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].central.local_header_offset, 4u);
  EXPECT_EQ(CheckWithReaders(archive, {{"a.txt", a}, {"b.bin", b}}), "");
}

// Cancel on the prompt for a blank medium aborts the write.
inline void ExpectCancelOnTheBlankMediumPromptAbortsTheWrite(TestEnv& env, const TempFolder& dir,
                                                             const WriteOntoMedium& write) {
  dir.Write(JoinPath("src", "big.bin"), RandomBytes(400 * 1024, 2));
  std::string caption, text;
  env.medium_prompt = [&](const std::string& c, const std::string& t) {
    caption = c;
    text = t;
    return false;
  };
  TZipper zipper;
  try {
    write(zipper, "big.bin");
    ADD_FAILURE() << "the write went on without a medium";
  } catch (const EUserAbort& error) {
    EXPECT_EQ(error.Code(), 9);
    EXPECT_EQ(error.Message(), "Process aborted by user");
  }
  EXPECT_EQ(env.medium_prompts, 1);
  EXPECT_EQ(caption, "Insert floppy");
  EXPECT_EQ(text, "Insert a blank floppy disk");
  EXPECT_TRUE(zipper.Archive()->Changed());
}

}  // namespace orv
