// The installed layout under attack. Each test installs both programs with
// "cmake --install" into a temporary prefix and then acts as the Firebird server's
// account would: it tries to take the program folder over, and it points root's nightly
// run at a library of its own that leaves a mark when it is loaded. The real console
// program, run as root from the installed folder, must refuse every unsafe layout before
// it loads anything.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "console/test_support.h"
#include "fbaccess/fb_test_server.h"
#include "platform/env.h"
#include "platform/test_env.h"

namespace orv {
namespace {

constexpr char kServerAccount[] = "firebird";
constexpr char kConsole[] = "ORV_RoveRurare_Console";
constexpr char kSetup[] = "ORV_RezoravOvudedUzide";
constexpr char kSettings[] = "ORV_ConsoleBackup.ini";

// Runs a shell command as the server's account.
CommandResult AsServer(const std::string& command) {
  return RunCommand(std::string("setpriv --reuid=") + kServerAccount + " --regid=" +
                    kServerAccount + " --init-groups -- /bin/sh -c " + ShellQuote(command));
}

struct Details {
  std::string owner;
  std::string group;
  std::string mode;
};

Details DetailsOf(const std::string& path) {
  const CommandResult stat = RunCommand("stat -c '%U %G %a' " + ShellQuote(path));
  EXPECT_EQ(stat.exit_code, 0) << stat.output;
  std::istringstream fields(stat.output);
  Details details;
  fields >> details.owner >> details.group >> details.mode;
  return details;
}

// The programs installed into a temporary prefix that every account can reach, as
// /opt is reached, with a settings file as the setup window leaves it: root's, 0600.
class InstalledLayout {
 public:
  InstalledLayout() : prefix_(top_ / "orv3") {
    EXPECT_TRUE(Env::Default()->SetPermissions(top_.path(), 0755));
    const CommandResult install =
        RunCommand(std::string(ORV_CMAKE_COMMAND) + " --install " + ShellQuote(ORV_BUILD_DIR) +
                   " --prefix " + ShellQuote(prefix_));
    EXPECT_EQ(install.exit_code, 0) << install.output;
    ConsoleSettings settings = CompleteConsoleSettings(kSampleDatabaseFile, destination_.path());
    settings["ClientLibrary"] = "libfbclient.so.2";
    EXPECT_TRUE(Env::Default()->WriteFileAtomic(SettingsFile(), ConsoleSettingsText(settings)));
    EXPECT_TRUE(Env::Default()->SetPermissions(SettingsFile(), 0600));
  }

  const std::string& prefix() const { return prefix_; }
  std::string operator/(const std::string& name) const { return prefix_ + "/" + name; }
  std::string SettingsFile() const { return *this / kSettings; }

  // Rewrites the settings file's "ClientLibrary" line in place, as root or as the server's
  // account (whose write must succeed, since it is the attack).
  void NameClientLibrary(const std::string& library, bool as_server) const {
    const std::string file = ShellQuote(SettingsFile());
    const std::string rewrite = "t=$(mktemp) && sed 's|^ClientLibrary=.*|ClientLibrary=" + library +
                                "\\r|' " + file + " >\"$t\" && cat \"$t\" >" + file +
                                " && rm \"$t\"";
    const CommandResult rewritten = as_server ? AsServer(rewrite) : RunCommand(rewrite);
    EXPECT_EQ(rewritten.exit_code, 0) << rewritten.output;
  }

  // Runs the installed console program as root from a folder of its own and returns the
  // lines of its log, with the stamps removed.
  std::vector<std::string> Run(const std::string& environment = "") const {
    const CommandResult run =
        RunCommand("cd " + ShellQuote(current_.path()) + " && " + environment + " " +
                   ShellQuote(*this / kConsole) + " </dev/null >/dev/null");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    std::vector<std::string> log;
    for (const std::string& line : ReadCrLfLines(current_ / "ORV_Backup.log")) {
      log.push_back(Unstamped(line));
    }
    return log;
  }

 private:
  TempFolder top_;
  std::string prefix_;
  TempFolder destination_;
  TempFolder current_;
};

// A copy of the marker library in a folder of its own, with the owner and modes given.
class MarkerLibrary {
 public:
  MarkerLibrary(const std::string& owner, const std::string& folder_mode,
                const std::string& name = "libmarker.so")
      : path_(folder_ / name) {
    const CommandResult placed =
        RunCommand("chmod " + folder_mode + " " + ShellQuote(folder_.path()) + " && chown " +
                   owner + " " + ShellQuote(folder_.path()) + " && cp " +
                   ShellQuote(ORV_MARKER_LIBRARY) + " " + ShellQuote(path_) + " && chmod 0755 " +
                   ShellQuote(path_) + " && chown " + owner + " " + ShellQuote(path_));
    EXPECT_EQ(placed.exit_code, 0) << placed.output;
  }
  const std::string& path() const { return path_; }
  const std::string& folder() const { return folder_.path(); }
  bool Loaded() const { return Env::Default()->FileExists(path_ + ".loaded"); }

 private:
  TempFolder folder_;
  std::string path_;
};

TEST(InstalledLayoutTest, TheServerAccountCannotTakeTheProgramFolderOver) {
  InstalledLayout layout;
  ASSERT_EQ(RunCommand(std::string("getent passwd ") + kServerAccount).exit_code, 0);

  struct Expected {
    std::string name;
    std::string owner, group, mode;
  };
  const Expected modes[] = {
      {"", "root", "root", "755"},
      {kSetup, "root", "root", "755"},
      {kConsole, "root", "root", "700"},
      {kSettings, "root", "root", "600"},
      {"backup", "root", kServerAccount, "770"},
  };
  for (const Expected& e : modes) {
    SCOPED_TRACE(e.name);
    const Details details = DetailsOf(layout / e.name);
    EXPECT_EQ(details.owner, e.owner);
    EXPECT_EQ(details.group, e.group);
    EXPECT_EQ(details.mode, e.mode);
  }
  // Neither program makes the loader search its own folder.
  for (const char* program : {kConsole, kSetup}) {
    const CommandResult dynamic = RunCommand("readelf -d " + ShellQuote(layout / program));
    EXPECT_EQ(dynamic.exit_code, 0) << dynamic.output;
    EXPECT_EQ(dynamic.output.find("PATH"), std::string::npos) << program << dynamic.output;
  }

  // The server's account reaches the layout: its own folder takes its file.
  const CommandResult own =
      AsServer("echo backup > " + ShellQuote(layout / "backup/ORVBackup.fbk"));
  EXPECT_EQ(own.exit_code, 0) << own.output;

  const std::string console_before = FileContents(layout / kConsole);
  const std::string settings_before = FileContents(layout.SettingsFile());
  const std::vector<std::string> entries_before = EntryNames(layout.prefix());
  const std::string console = ShellQuote(layout / kConsole);
  const std::string settings = ShellQuote(layout.SettingsFile());
  const std::pair<const char*, std::string> attacks[] = {
      {"read the console program and its password", "cat " + console + " >/dev/null"},
      {"move the console program aside", "mv " + console + " " + ShellQuote(layout / "old")},
      {"write over the console program", "cp /bin/sh " + console},
      {"replace the console program", "cp /bin/sh " + ShellQuote(layout / "new") + " && mv " +
                                          ShellQuote(layout / "new") + " " + console},
      {"rewrite the client library line",
       "printf 'ClientLibrary=/tmp/libmine.so\\r\\n' >> " + settings},
      {"replace the settings file", "printf '[Console Backup]\\r\\n' > " +
                                        ShellQuote(layout / "new") + " && mv " +
                                        ShellQuote(layout / "new") + " " + settings},
      {"read the settings file", "cat " + settings + " >/dev/null"},
      {"put a client library beside the programs",
       "cp /bin/sh " + ShellQuote(layout / "libfbclient.so.2")},
      {"move the backup folder aside",
       "mv " + ShellQuote(layout / "backup") + " " + ShellQuote(layout / "mine")},
  };
  for (const auto& [name, command] : attacks) {
    SCOPED_TRACE(name);
    const CommandResult attack = AsServer(command);
    EXPECT_NE(attack.exit_code, 0) << attack.output;
    EXPECT_NE(attack.output.find("Permission denied"), std::string::npos) << attack.output;
  }
  EXPECT_EQ(FileContents(layout / kConsole), console_before);
  EXPECT_EQ(FileContents(layout.SettingsFile()), settings_before);
  EXPECT_EQ(EntryNames(layout.prefix()), entries_before);
}

// Unsafe layouts, each prepared by root as a careless installation might leave it and
// then used by the server's account to aim root at its own library. Every run must end
// with the place named and never load the library. The last case is the same library
// laid out safely: the run loads it, so the mark shows what a refusal prevents.
TEST(InstalledLayoutTest, UnsafeLayoutsAreRefusedAndTheLibraryNeverRuns) {
  struct Case {
    const char* name;
    // Prepares the layout and the library; gives the place the run must name (empty for
    // the safe case) and the environment the run starts with.
    std::function<std::string(const InstalledLayout&, const MarkerLibrary&, std::string*)> attack;
    std::string library_owner;
    std::string library_folder_mode;
    std::string library_name = "libmarker.so";
  };
  const Case cases[] = {
      {"settings file its group may write",
       [](const InstalledLayout& layout, const MarkerLibrary& library, std::string*) {
         RunCommand("chgrp firebird " + ShellQuote(layout.SettingsFile()) + " && chmod 0660 " +
                    ShellQuote(layout.SettingsFile()));
         layout.NameClientLibrary(library.path(), true);
         return layout.SettingsFile() + " (root, 0660)";
       },
       kServerAccount, "0755"},
      {"settings file of the server's account",
       [](const InstalledLayout& layout, const MarkerLibrary& library, std::string*) {
         RunCommand("chown firebird " + ShellQuote(layout.SettingsFile()));
         layout.NameClientLibrary(library.path(), true);
         return layout.SettingsFile() + " (firebird, 0600)";
       },
       kServerAccount, "0755"},
      {"client library of the server's account",
       [](const InstalledLayout& layout, const MarkerLibrary& library, std::string*) {
         layout.NameClientLibrary(library.path(), false);
         return library.path() + " (firebird, 0755)";
       },
       kServerAccount, "0755"},
      {"client library in a folder the server's account may write",
       [](const InstalledLayout& layout, const MarkerLibrary& library, std::string*) {
         RunCommand("chgrp firebird " + ShellQuote(library.folder()));
         layout.NameClientLibrary(library.path(), false);
         return library.folder() + " (root, 0775)";
       },
       "root", "0775"},
      {"program folder as earlier installs left it, with a library put beside the programs",
       [](const InstalledLayout& layout, const MarkerLibrary& library, std::string*) {
         RunCommand("chgrp firebird " + ShellQuote(layout.prefix()) + " && chmod 0775 " +
                    ShellQuote(layout.prefix()));
         const CommandResult put = AsServer("cp " + ShellQuote(library.path()) + " " +
                                            ShellQuote(layout / "libfbclient.so.2"));
         EXPECT_EQ(put.exit_code, 0) << put.output;
         layout.NameClientLibrary(layout / "libfbclient.so.2", false);
         return layout.prefix() + " (root, 0775)";
       },
       kServerAccount, "0755"},
      {"library name looked up first in a folder of the server's account",
       [](const InstalledLayout&, const MarkerLibrary& library, std::string* environment) {
         *environment = "LD_LIBRARY_PATH=" + ShellQuote(library.folder());
         return library.path() + " (firebird, 0755)";
       },
       kServerAccount, "0755", "libfbclient.so.2"},
      {"the same library, root's in a folder of root's",
       [](const InstalledLayout& layout, const MarkerLibrary& library, std::string*) {
         layout.NameClientLibrary(library.path(), false);
         return std::string();
       },
       "root", "0755"},
  };

  struct Outcome {
    std::string place;
    std::vector<std::string> log;
    bool loaded = false;
  };
  std::vector<Outcome> outcomes(std::size(cases));
  {
    // Each run lasts its countdown: the cases run side by side, each in its own prefix.
    std::vector<std::thread> runs;
    for (size_t i = 0; i < std::size(cases); ++i) {
      runs.emplace_back([&, i] {
        const Case& c = cases[i];
        InstalledLayout layout;
        MarkerLibrary library(c.library_owner, c.library_folder_mode, c.library_name);
        std::string environment;
        outcomes[i].place = c.attack(layout, library, &environment);
        outcomes[i].log = layout.Run(environment);
        outcomes[i].loaded = library.Loaded();
      });
    }
    for (std::thread& run : runs) run.join();
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const Outcome& outcome = outcomes[i];
    ASSERT_GE(outcome.log.size(), 2u);
    if (outcome.place.empty()) {
      EXPECT_TRUE(outcome.loaded);
      EXPECT_TRUE(Contains(outcome.log,
                           "### Could not connect to database: Exception: GDS "
                           "function is not linked"))
          << ::testing::PrintToString(outcome.log);
      continue;
    }
    EXPECT_FALSE(outcome.loaded);
    EXPECT_EQ(outcome.log.back(),
              "### Abnormal Termination. Unsafe permissions: " + outcome.place + ".");
    EXPECT_EQ(outcome.log[outcome.log.size() - 2], kNoConnectionNoticeLine);
  }
}

}  // namespace
}  // namespace orv
