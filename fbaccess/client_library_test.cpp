#include "fbaccess/client_library.h"

#include <gtest/gtest.h>

#include <set>

#include "fbaccess/client_library_test_support.h"
#include "platform/env.h"
#include "platform/env_wrapper.h"
#include "platform/error.h"

namespace orv {
namespace {

// The platform's default names are tried in their order; the first that loads is the
// library's name.
TEST(ClientLibraryTest, EmptyNameFallsBackToTheFirebirdName) {
  LoadRecorder env;
  env.refused = {kDefaultClientLibrary};
  env.present = {kFirebirdClientLibrary};
  TFBClientLibraryList list;
  TFBClientLibrary& library = list.Acquire("  ");
  EXPECT_EQ(library.Name(), kFirebirdClientLibrary);
  EXPECT_EQ(env.loads, (std::vector<std::string>{kDefaultClientLibrary, kFirebirdClientLibrary}));
  EXPECT_EQ(list.Names(), std::vector<std::string>{kFirebirdClientLibrary});
}

TEST(ClientLibraryTest, NeitherDefaultLoadsNamesTheFirst) {
  LoadRecorder env;
  env.refused = {kDefaultClientLibrary, kFirebirdClientLibrary};
  TFBClientLibraryList list;
  try {
    list.Acquire("");
    FAIL() << "loaded without a library";
  } catch (const Error& e) {
    EXPECT_STREQ(e.TypeName(), "Exception");
    EXPECT_EQ(e.Message(), std::string("Cannot load client DLL: ") + kDefaultClientLibrary);
  }
  EXPECT_TRUE(list.Names().empty());
  // Nothing was listed, so the next attempt loads again.
  env.refused.clear();
  env.present = {kFirebirdClientLibrary};
  env.loads.clear();
  list.Acquire(kFirebirdClientLibrary);
  EXPECT_EQ(env.loads, std::vector<std::string>{kFirebirdClientLibrary});
}

// A name without a folder is left to the system's loader, which finds nothing here.
TEST(ClientLibraryTest, AMissingLibraryIsNamedAsGiven) {
  LoadRecorder env;
  TFBClientLibraryList list;
  try {
    list.Acquire(" orv-missing-client-library ");
    FAIL() << "loaded a missing library";
  } catch (const Error& e) {
    EXPECT_STREQ(e.TypeName(), "Exception");
    EXPECT_EQ(e.Message(), "Cannot load client DLL: orv-missing-client-library");
  }
  EXPECT_TRUE(list.Names().empty());
}

TEST(ClientLibraryTest, MissingEntryPointRaisesWhenCalled) {
  // A library that exports no client function: loading succeeds, calls fail.
  LoadRecorder env;
  env.present = {"exports-nothing"};
  TFBClientLibraryList list;
  TFBClientLibrary& library = list.Acquire("exports-nothing");
  ISC_STATUS_ARRAY status{};
  isc_db_handle handle = 0;
  try {
    library.isc_attach_database(status, 1, "x", &handle, 0, nullptr);
    FAIL() << "called a missing entry point";
  } catch (const Error& e) {
    EXPECT_STREQ(e.TypeName(), "Exception");
    EXPECT_EQ(e.Message(), "GDS function is not linked");
  }
  EXPECT_EQ(library.fb_interpret, nullptr);
  EXPECT_THROW(library.isc_sqlcode(status), Error);
}

}  // namespace
}  // namespace orv
