#include "fbaccess/client_library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "platform/env_wrapper.h"
#include "platform/error.h"
#include "platform/test_env.h"

namespace orv {
namespace {

// Records every load and refuses the names it is told to.
class LoadRecorder : public EnvWrapper {
 public:
  LoadRecorder() : EnvWrapper(Env::Default()) { Env::SetCurrent(this); }
  ~LoadRecorder() override { Env::SetCurrent(nullptr); }
  void* LoadSharedLibrary(const std::string& name, std::string* reason = nullptr) override {
    loads.push_back(name);
    if (refused.count(name)) return nullptr;
    return EnvWrapper::LoadSharedLibrary(name, reason);
  }
  std::vector<std::string> loads;
  std::set<std::string> refused;
};

TEST(ClientLibraryTest, EmptyNameFallsBackToTheFirebirdName) {
  LoadRecorder env;
  env.refused = {kDefaultClientLibrary};
  TFBClientLibraryList list;
  TFBClientLibrary& library = list.Acquire("  ");
  EXPECT_EQ(library.Name(), "libfbclient.so.2");
  EXPECT_EQ(env.loads, (std::vector<std::string>{"libgds.so.0", "libfbclient.so.2"}));
  EXPECT_EQ(list.Names(), std::vector<std::string>{"libfbclient.so.2"});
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
    EXPECT_EQ(e.Message(), "Cannot load client DLL: libgds.so.0");
  }
  EXPECT_TRUE(list.Names().empty());
  // Nothing was listed, so the next attempt loads again.
  env.refused.clear();
  env.loads.clear();
  list.Acquire("libfbclient.so.2");
  EXPECT_EQ(env.loads, std::vector<std::string>{"libfbclient.so.2"});
}

TEST(ClientLibraryTest, OneLoadPerNameIgnoringCaseAndBlanks) {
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

TEST(ClientLibraryTest, MissingLibraryNamesIt) {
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
TEST(ClientLibraryTest, ALibraryOthersCouldChangeIsNeverLoaded) {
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

TEST(ClientLibraryTest, MissingEntryPointRaisesWhenCalled) {
  // The C library loads but exports no client function: loading succeeds, calls fail.
  TFBClientLibraryList list;
  TFBClientLibrary& library = list.Acquire("libc.so.6");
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

TEST(ClientLibraryTest, FirebirdLibraryBindsEveryEntryPoint) {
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
