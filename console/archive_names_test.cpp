#include "console/archive_names.h"

#include <gtest/gtest.h>

#include "platform/env.h"

namespace orv {
namespace {

// Exactly the names the destination copy makes belong to a scheme: the working archive's
// leftovers, partial copies and names that only look alike do not.
TEST(ArchiveNamesTest, RecognisesExactlyTheNamesTheCopyMakes) {
  EXPECT_EQ(FixedArchiveName(), "ORV3BAK.ZIP");
  EXPECT_EQ(NumberedArchiveName(12), "ORV3BAK12.ZIP");
  EXPECT_EQ(DatedArchiveName("20261213_0200"), "ORV3BAK_20261213_0200.ZIP");
  const std::optional<NamingScheme> none;
  const std::optional<NamingScheme> lower = kCaseSensitiveFileNames ? none : NamingScheme::kDated;
  const struct {
    std::string name;
    std::optional<NamingScheme> scheme;
  } cases[] = {
      {"ORV3BAK.ZIP", NamingScheme::kFixed},
      {"ORV3BAK1.ZIP", NamingScheme::kNumbered},
      {"ORV3BAK365.ZIP", NamingScheme::kNumbered},
      {"ORV3BAK_20261213_0200.ZIP", NamingScheme::kDated},
      {"orv3bak_20261213_0200.zip", lower},
      {"ORV3BAK0.ZIP", none},
      {"ORV3BAK01.ZIP", none},
      {"ORV3BAK_TEMP.ZIP", none},
      {"ORV3BAK_2026121_0200.ZIP", none},
      {"ORV3BAK_20261213-0200.ZIP", none},
      {"ORV3BAK_20261213_0200.ZIP.tmp", none},
      {".ORV3BAK-copy-a1b2c3.tmp", none},
      {"ORV3BAK1234567890.ZIP", none},
      {"ORV3BAK", none},
      {"notes.txt", none},
  };
  for (const auto& c : cases) EXPECT_EQ(SchemeOfArchiveName(c.name), c.scheme) << c.name;
}

}  // namespace
}  // namespace orv
