// The client library as Linux loads it: real libraries of the system, and the file
// modes that decide whether root may load one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "fbaccess/client_library.h"
#include "fbaccess/client_library_test_support.h"
#include "platform/env_wrapper.h"
#include "platform/error.h"
#include "platform/test_env.h"

namespace orv {
namespace {

TEST(ClientLibraryPosixTest, DefaultNamesAreTheLinuxLibraries) {
  EXPECT_STREQ(kDefaultClientLibrary, "libgds.so.0");
  EXPECT_STREQ(kFirebirdClientLibrary, "libfbclient.so.2");
}

TEST(ClientLibraryPosixTest, OneLoadPerNameIgnoringCaseAndBlanks) {
  LoadRecorder env;
  TFBClientLibraryList list;
  const std::string path = "/usr/lib/x86_64-linux-gnu/libfbclient.so.2";
  TFBClientLibrary& first = list.Acquire("  " + path + " ");
  TFBClientLibrary& second = list.Acquire("/USR/LIB/X86_64-LINUX-GNU/LIBFBCLIENT.SO.2");
  // An empty name takes whatever was loaded first.
  TFBClientLibrary& any = list.Acquire("");
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(&first, &any);
  EXPECT_EQ(first.Name(), path);
  EXPECT_EQ(env.loads.size(), 1u);
}

TEST(ClientLibraryPosixTest, MissingLibraryNamesIt) {
  TFBClientLibraryList list;
  try {
    list.Acquire(" /nonexistent/libfbclient.so.2 ");
    FAIL() << "loaded a missing library";
  } catch (const Error& e) {
    EXPECT_EQ(e.Message(), "Cannot load client DLL: /nonexistent/libfbclient.so.2");
  }
  EXPECT_TRUE(list.Names().empty());
}

// A library runs its code as soon as it is loaded: one that someone other than root
// could have changed or put there is refused before the loader sees it.
TEST(ClientLibraryPosixTest, ALibraryOthersCouldChangeIsNeverLoaded) {
  LoadRecorder env;
  TempFolder folder;
  const std::string path = folder / "libfbclient.so.2";
  std::filesystem::copy_file("/usr/lib/x86_64-linux-gnu/libfbclient.so.2", path);
  ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
  TFBClientLibraryList list;
  try {
    list.Acquire(path);
    FAIL() << "loaded a library from a folder everyone may write";
  } catch (const Error& e) {
    EXPECT_STREQ(e.TypeName(), "Exception");
    EXPECT_EQ(e.Message(), "Unsafe permissions: " + folder.path() + " (root, 0777).");
  }
  EXPECT_TRUE(env.loads.empty());
  EXPECT_TRUE(list.Names().empty());

  // The same file in a folder of root's alone loads.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  EXPECT_EQ(list.Acquire(path).Name(), path);
  EXPECT_EQ(env.loads, std::vector<std::string>{path});
}

TEST(ClientLibraryPosixTest, TheCLibraryLoadsAndItsMissingEntryPointsRaise) {
  TFBClientLibraryList list;
  TFBClientLibrary& library = list.Acquire("libc.so.6");
  ISC_STATUS_ARRAY status{};
  isc_db_handle handle = 0;
  EXPECT_THROW(library.isc_attach_database(status, 1, "x", &handle, 0, nullptr), Error);
  EXPECT_EQ(library.fb_interpret, nullptr);
}

TEST(ClientLibraryPosixTest, FirebirdLibraryBindsEveryEntryPoint) {
  TFBClientLibraryList list;
  TFBClientLibrary& library = list.Acquire(kFirebirdClientLibrary);
  ISC_STATUS_ARRAY status{};
  status[0] = 1;
  status[1] = 335544344;  // isc_io_error: a real client library answers with its sqlcode
  status[2] = 0;
  EXPECT_NO_THROW(library.isc_sqlcode(status));
  EXPECT_NE(library.fb_interpret, nullptr);
}

}  // namespace
}  // namespace orv
