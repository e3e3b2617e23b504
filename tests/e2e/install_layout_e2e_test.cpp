// The installed layout under attack. Each test installs both programs with
// "cmake --install" into a temporary prefix and then acts as the Firebird server's
// account would: it tries to take the program folder over, and it points root's nightly
// run at a library of its own that leaves a mark when it is loaded. The real console
// program, run as root from the installed folder, must refuse every unsafe layout before
// it loads anything. The install itself must refuse a prefix below a folder that another
// account could change, and must change nothing through the links that the server's
// account left in the folder of an earlier install, even while it keeps planting them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "console/test_support_posix.h"
#include "fbaccess/fb_test_server.h"
#include "platform/env.h"
#include "platform/test_env.h"
#include "settings/backup_settings.h"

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

bool operator==(const Details& a, const Details& b) {
  return a.owner == b.owner && a.group == b.group && a.mode == b.mode;
}

std::ostream& operator<<(std::ostream& out, const Details& d) {
  return out << d.owner << ":" << d.group << " " << d.mode;
}

// The text with every run of blanks and line ends made one blank, as CMake wraps the
// messages it prints.
std::string OneLine(const std::string& text) {
  std::istringstream words(text);
  std::string line, word;
  while (words >> word) line += (line.empty() ? "" : " ") + word;
  return line;
}

// Installs both programs with "cmake --install" into prefix.
CommandResult Install(const std::string& prefix) {
  return RunCommand("timeout 120 " + std::string(ORV_CMAKE_COMMAND) + " --install " +
                    ShellQuote(ORV_BUILD_DIR) + " --prefix " + ShellQuote(prefix));
}

// Where the installed layouts go: root's, 0755, like every folder above it, as /opt is.
// The install refuses a program folder below a folder that another account may change,
// as everyone may change /tmp.
constexpr char kInstallBase[] = "/var/lib/orv3-tests";

// A fresh folder of root's, mode 0755, in kInstallBase, removed with its contents at the
// end.
class InstallTop {
 public:
  InstallTop() {
    const CommandResult base =
        RunCommand(std::string("install -d -o root -g root -m 0755 ") + kInstallBase);
    EXPECT_EQ(base.exit_code, 0) << base.output;
    std::string pattern = std::string(kInstallBase) + "/installXXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr) << pattern;
    path_ = made ? made : pattern;
    EXPECT_TRUE(Env::Default()->SetPermissions(path_, 0755));
  }
  ~InstallTop() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  InstallTop(const InstallTop&) = delete;
  InstallTop& operator=(const InstallTop&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The programs installed into a temporary prefix that every account can reach, as
// /opt is reached, with a settings file as the setup window leaves it: root's, 0600.
class InstalledLayout {
 public:
  InstalledLayout() : prefix_(top_ / "orv3") {
    const CommandResult install = Install(prefix_);
    EXPECT_EQ(install.exit_code, 0) << install.output;
    ConsoleSettings settings = CompleteConsoleSettings(kSampleDatabaseFile, destination_.path());
    settings[settings_key::kClientLibrary] = "libfbclient.so.2";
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
  InstallTop top_;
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

// What root keeps outside the layout, which no install may change through a link that
// the server's account plants: a folder of root's with a file in it, and a file of root's
// with the built console program's time, so that a link to it looks up to date.
class Victims {
 public:
  Victims() {
    const CommandResult made =
        RunCommand("mkdir -m 0755 " + ShellQuote(folder()) + " && echo kept >" +
                   ShellQuote(folder() + "/kept") + " && echo victim >" + ShellQuote(file()) +
                   " && chmod 0644 " + ShellQuote(file()) + " && touch -r " +
                   ShellQuote(ORV_CONSOLE_BINARY) + " " + ShellQuote(file()));
    EXPECT_EQ(made.exit_code, 0) << made.output;
  }
  std::string folder() const { return top_ / "folder"; }
  std::string file() const { return top_ / "file"; }

  void ExpectUnchanged() const {
    EXPECT_EQ(DetailsOf(folder()), (Details{"root", "root", "755"}));
    EXPECT_EQ(EntryNames(folder()), std::vector<std::string>{"kept"});
    EXPECT_EQ(DetailsOf(file()), (Details{"root", "root", "644"}));
    EXPECT_EQ(FileContents(file()), "victim\n");
  }

 private:
  OpenTempFolder top_;
};

// Leaves the program folder as earlier installs did: writable by the server's group.
void MakeEarlierLayout(const InstalledLayout& layout) {
  const CommandResult earlier =
      RunCommand("chgrp " + std::string(kServerAccount) + " " + ShellQuote(layout.prefix()) +
                 " && chmod 0770 " + ShellQuote(layout.prefix()));
  ASSERT_EQ(earlier.exit_code, 0) << earlier.output;
}

// The layout as the install makes it, of real files and folders (stat describes a link
// as mode 777), with the built console program in it.
void ExpectLaidOut(const InstalledLayout& layout) {
  EXPECT_EQ(DetailsOf(layout.prefix()), (Details{"root", "root", "755"}));
  EXPECT_EQ(DetailsOf(layout / kSetup), (Details{"root", "root", "755"}));
  EXPECT_EQ(DetailsOf(layout / kConsole), (Details{"root", "root", "700"}));
  EXPECT_EQ(DetailsOf(layout / "backup"), (Details{"root", kServerAccount, "770"}));
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(layout / "backup")));
  EXPECT_TRUE(FileContents(layout / kConsole) == FileContents(ORV_CONSOLE_BINARY))
      << "the installed console program is not the built one";
}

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

// The folder of an earlier install, writable by the server's group, after the server's
// account had its way in it: installed again, the layout is whole and root's, and nothing
// outside it changed through a link. What the install removed or left alone it says.
TEST(InstalledLayoutTest, InstallingOverAnEarlierLayoutChangesNothingThroughWhatTheServerLeft) {
  // What becomes of the settings file.
  enum Settings { kRootsAlone, kGone, kLeftAsItWas };
  struct Case {
    const char* name;
    // The server account's doing in the folder; gives the line the install must print.
    std::function<std::string(const InstalledLayout&, const Victims&)> attack;
    Settings settings;
  };
  const auto removed = [](const std::string& path) {
    return "orv3-backup: removed the link " + path + ", which pointed elsewhere";
  };
  const Case cases[] = {
      {"a link to a folder of root's in place of the backup folder",
       [&](const InstalledLayout& layout, const Victims& victims) {
         const CommandResult planted =
             AsServer("rmdir " + ShellQuote(layout / "backup") + " && ln -s " +
                      ShellQuote(victims.folder()) + " " + ShellQuote(layout / "backup"));
         EXPECT_EQ(planted.exit_code, 0) << planted.output;
         return removed(layout / "backup");
       },
       kRootsAlone},
      {"a link to a file of root's in place of the settings file",
       [&](const InstalledLayout& layout, const Victims& victims) {
         const CommandResult planted =
             AsServer("rm -f " + ShellQuote(layout.SettingsFile()) + " && ln -s " +
                      ShellQuote(victims.file()) + " " + ShellQuote(layout.SettingsFile()));
         EXPECT_EQ(planted.exit_code, 0) << planted.output;
         return removed(layout.SettingsFile());
       },
       kGone},
      {"a link in place of the console program to a file with the built program's time",
       [&](const InstalledLayout& layout, const Victims& victims) {
         const CommandResult planted =
             AsServer("rm -f " + ShellQuote(layout / kConsole) + " && ln -s " +
                      ShellQuote(victims.file()) + " " + ShellQuote(layout / kConsole));
         EXPECT_EQ(planted.exit_code, 0) << planted.output;
         return removed(layout / kConsole);
       },
       kRootsAlone},
      {"a program of the server's account with the built program's time",
       [&](const InstalledLayout& layout, const Victims&) {
         const std::string console = ShellQuote(layout / kConsole);
         const CommandResult planted =
             AsServer("rm -f " + console + " && cp /bin/true " + console + " && touch -r " +
                      ShellQuote(ORV_CONSOLE_BINARY) + " " + console);
         EXPECT_EQ(planted.exit_code, 0) << planted.output;
         return std::string();
       },
       kRootsAlone},
      {"a settings file of the server's account",
       [&](const InstalledLayout& layout, const Victims&) {
         const CommandResult planted =
             AsServer("rm -f " + ShellQuote(layout.SettingsFile()) +
                      " && printf '[Console Backup]\\r\\n' >" + ShellQuote(layout.SettingsFile()));
         EXPECT_EQ(planted.exit_code, 0) << planted.output;
         return "orv3-backup: left " + layout.SettingsFile() +
                " as it is (firebird's regular file): the console program runs only from a "
                "settings file of root's alone";
       },
       kLeftAsItWas},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstalledLayout layout;
    Victims victims;
    MakeEarlierLayout(layout);
    const std::string said = c.attack(layout, victims);
    const Details settings_before = DetailsOf(layout.SettingsFile());

    const CommandResult install = Install(layout.prefix());
    EXPECT_EQ(install.exit_code, 0) << install.output;
    EXPECT_NE(OneLine(install.output).find(said), std::string::npos) << install.output;
    victims.ExpectUnchanged();
    ExpectLaidOut(layout);
    switch (c.settings) {
      case kRootsAlone:
        EXPECT_EQ(DetailsOf(layout.SettingsFile()), (Details{"root", "root", "600"}));
        break;
      case kGone:
        EXPECT_FALSE(
            std::filesystem::exists(std::filesystem::symlink_status(layout.SettingsFile())));
        break;
      case kLeftAsItWas:
        EXPECT_EQ(DetailsOf(layout.SettingsFile()), settings_before);
        EXPECT_EQ(settings_before.owner, kServerAccount);
        break;
    }
  }
}

// The server's account keeps putting links in place of the backup folder and the
// settings file of an earlier install's folder while the install runs: whatever it sees,
// the install changes nothing through them. A few tries, each attack ending within 30 s.
TEST(InstalledLayoutTest, TheServerAccountRacingTheInstallChangesNothingThroughALink) {
  constexpr int kTries = 3;
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    SCOPED_TRACE("try " + std::to_string(attempt));
    InstalledLayout layout;
    Victims victims;
    OpenTempFolder signals;
    MakeEarlierLayout(layout);
    const std::string backup = ShellQuote(layout / "backup");
    const std::string settings = ShellQuote(layout.SettingsFile());
    const std::string loop = "while [ ! -e " + ShellQuote(signals / "stop") + " ]; do rm -rf " +
                             backup + "; ln -s " + ShellQuote(victims.folder()) + " " + backup +
                             "; rm -f " + settings + "; ln -s " + ShellQuote(victims.file()) + " " +
                             settings + "; done 2>/dev/null; exit 0";
    CommandResult attack;
    std::thread attacker([&] { attack = AsServer("timeout 30 sh -c " + ShellQuote(loop)); });
    // The install starts once both links stand (within 10 s).
    bool planted = false;
    for (int wait = 0; wait < 1000 && !planted; ++wait) {
      planted = std::filesystem::is_symlink(layout / "backup") &&
                std::filesystem::is_symlink(layout.SettingsFile());
      if (!planted) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const CommandResult install = Install(layout.prefix());
    Env::Default()->WriteFileAtomic(signals / "stop", "");
    attacker.join();
    EXPECT_TRUE(planted);
    EXPECT_EQ(attack.exit_code, 0) << "the attack ran into its time limit";
    EXPECT_EQ(install.exit_code, 0) << install.output;
    victims.ExpectUnchanged();
    ExpectLaidOut(layout);
    EXPECT_FALSE(std::filesystem::is_symlink(layout.SettingsFile()));
  }
}

// A prefix below a folder that an account other than root may change (it could swap the
// whole program folder) stops the install before anything is made, with the first such
// folder from the program folder up named, its owner and mode given. Folders reached
// through a link count where the link leads.
TEST(InstalledLayoutTest, AFolderAboveTheProgramFolderThatOthersMayChangeStopsTheInstall) {
  struct Folder {
    std::string path;   // below the top folder
    std::string owner;  // owner:group, or "link" to make a link to target
    std::string mode_or_target;
  };
  struct Case {
    const char* name;
    std::vector<Folder> folders;
    std::string prefix;  // below the top folder
    std::string place;   // the folder named, with owner and mode; empty when the install passes
  };
  const Case cases[] = {
      {"a user's home", {{"home", "nobody:nogroup", "0755"}}, "home/orv3", "home (nobody, 0755)"},
      {"a folder everyone may write to, sticky as /tmp",
       {{"shared", "root:root", "1777"}},
       "shared/orv3",
       "shared (root, 1777)"},
      {"a folder of root's that the server's group may write",
       {{"group", "root:firebird", "0775"}},
       "group/orv3",
       "group (root, 0775)"},
      {"a user's home further up, with missing folders below it",
       {{"home", "nobody:nogroup", "0755"}, {"home/apps", "root:root", "0755"}},
       "home/apps/opt/orv3",
       "home (nobody, 0755)"},
      {"the nearer of two",
       {{"home", "nobody:nogroup", "0755"}, {"home/shared", "root:root", "1777"}},
       "home/shared/orv3",
       "home/shared (root, 1777)"},
      {"a link of root's that leads below a user's home",
       {{"home", "nobody:nogroup", "0755"},
        {"home/apps", "root:root", "0755"},
        {"apps", "link", "home/apps"}},
       "apps/orv3",
       "home (nobody, 0755)"},
      {"root's alone all the way",
       {{"apps", "root:root", "0755"}, {"apps/opt", "root:root", "0755"}},
       "apps/opt/orv3",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallTop top;
    for (const Folder& f : c.folders) {
      const std::string path = ShellQuote(top / f.path);
      const CommandResult made =
          RunCommand(f.owner == "link" ? "ln -s " + ShellQuote(top / f.mode_or_target) + " " + path
                                       : "mkdir " + path + " && chown " + f.owner + " " + path +
                                             " && chmod " + f.mode_or_target + " " + path);
      ASSERT_EQ(made.exit_code, 0) << made.output;
    }
    const std::string prefix = top / c.prefix;

    const CommandResult install = Install(prefix);
    if (c.place.empty()) {
      EXPECT_EQ(install.exit_code, 0) << install.output;
      EXPECT_EQ(DetailsOf(prefix + "/" + kConsole), (Details{"root", "root", "700"}));
      continue;
    }
    EXPECT_NE(install.exit_code, 0) << install.output;
    EXPECT_NE(OneLine(install.output)
                  .find("orv3-backup: unsafe permissions: " + top.path() + "/" + c.place +
                        ": every folder from " + prefix +
                        " up to / must be root's and writable by nobody else."),
              std::string::npos)
        << install.output;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(prefix)))
        << "the install made the program folder";
  }
}

}  // namespace
}  // namespace orv
