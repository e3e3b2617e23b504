#include "console/leftovers.h"

#include <gtest/gtest.h>

#include "console/test_support.h"

namespace orv {
namespace {

TEST(LeftoversTest, TempFileNamesAreThePrefixSixLettersOrDigitsAndTmp) {
  struct Case {
    const char* name;
    bool matches;
  } cases[] = {
      {"VMSa1B2c3.tmp", true},   {"VMSa1B2c.tmp", false},   {"VMSa1B2c34.tmp", false},
      {"VMSa1-2c3.tmp", false},  {"VMSa1B2c3.TMP", false},  {"vmsa1B2c3.tmp", false},
      {"VMSa1B2c3.tmp~", false}, {"xVMSa1B2c3.tmp", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsTempFileName(c.name, "VMS"), c.matches) << c.name;
}

}  // namespace
}  // namespace orv
