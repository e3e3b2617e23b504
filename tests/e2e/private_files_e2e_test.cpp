// What a real run makes is closed to other local accounts, and the links and leftovers
// an unprivileged account ("nobody") plants in the folders it can write make root
// write nothing where that account chooses. A first run is killed with SIGKILL while it
// stages the archive; the second, complete run against the local Firebird server
// removes what the first left and nothing else.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/test_support_posix.h"
#include "fbaccess/fb_test_server.h"
#include "platform/env.h"
#include "platform/test_env.h"
#include "settings/backup_settings.h"
#include "tests/e2e/e2e_support.h"

namespace orv {
namespace {

struct Entry {
  bool regular = false;
  uid_t owner = 0;
  mode_t mode = 0;
};

Entry EntryAt(const std::string& path) {
  struct stat st = {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return {S_ISREG(st.st_mode), st.st_uid, st.st_mode & 07777};
}

uid_t UserIdOf(const char* name) {
  const struct passwd* entry = ::getpwnam(name);
  EXPECT_NE(entry, nullptr) << name;
  return entry ? entry->pw_uid : 0;
}

// TMPDIR for the programs started while it lives.
class TemporaryFolderVariable {
 public:
  explicit TemporaryFolderVariable(const std::string& folder) {
    if (const char* value = std::getenv("TMPDIR")) previous_ = value;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolderVariable() {
    if (previous_.empty()) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", previous_.c_str(), 1);
    }
  }

 private:
  std::string previous_;
};

TEST(PrivateFilesE2eTest, AKilledRunsLeftoversGoAndPlantedLinksAimNoWriteOfRoots) {
  DisposableDatabase db("full");
  ProgramFolder program;
  AttackerFolder current;
  AttackerFolder destination;
  TempFolder temp;  // the temporary folder, everyone's as /tmp is
  std::filesystem::permissions(temp.path(), std::filesystem::perms(01777));
  OpenTempFolder outside;
  const std::string passwd_copy = outside.Write("passwd-copy", "root:x:0:0:root:/root\n");
  const std::string secret = outside.Write("secret", "root's secret\n");
  ConsoleSettings settings = CompleteConsoleSettings(db.path(), destination.path());
  settings[settings_key::kDocMan] = "1";
  ASSERT_TRUE(
      Env::Default()->WriteFileAtomic(program / kSettingsFileName, ConsoleSettingsText(settings)));
  // Documents that do not compress: the staged archive outgrows memory and the staging
  // buffer's swap file appears in the temporary folder.
  WriteDocumentBeside(db.path(), "scans/page.bin", RandomBytes(24 << 20, 11));

  // The first run is killed as soon as its swap file exists.
  const std::string binary = InstallConsoleProgram(program.path());
  const CommandResult killed =
      RunCommand("exec 2>/dev/null; cd " + ShellQuote(current.path()) +
                 " && TMPDIR=" + ShellQuote(temp.path()) + " LC_ALL=C " + ShellQuote(binary) +
                 " >/dev/null 2>&1 </dev/null & pid=$!; " + "for i in $(seq 1 1200); do ls " +
                 ShellQuote(temp.path()) +
                 "/VMS*.tmp >/dev/null 2>&1 && break; sleep 0.05; done; kill -9 $pid; wait $pid; " +
                 "ls " + ShellQuote(temp.path()));
  const std::string swap_file = killed.output.substr(0, killed.output.find('\n'));
  ASSERT_TRUE(swap_file.starts_with("VMS") && swap_file.ends_with(".tmp")) << killed.output;
  ASSERT_EQ(EntryNames(temp.path()), std::vector<std::string>{swap_file});

  // nobody replaces the killed run's working files with links to files outside and plants
  // links and files of the names the run uses or removes.
  ASSERT_EQ(
      AsNobody("cd " + Quoted(current.path()) + " && rm -f ORV_Backup.log ORV3BAK.ZIP && ln -s " +
               Quoted(outside / "log-target") + " ORV_Backup.log && ln -s " + Quoted(passwd_copy) +
               " ORV3BAK.ZIP && cd " + Quoted(destination.path()) + " && ln -s " +
               Quoted(outside / "created-by-root") + " .ORV3BAK-copy.tmp && ln -s " +
               Quoted(passwd_copy) + " ORV3BAK1.ZIP && cd " + Quoted(temp.path()) +
               " && echo mine > VMSn0b0dy.tmp && ln -s " + Quoted(secret) + " VMSl1nk00.tmp"),
      0);

  ConsoleRun run;
  {
    TemporaryFolderVariable tmpdir(temp.path());
    run = RunConsoleProgram(program.path(), current.path());
  }

  ASSERT_TRUE(run.log_found);
  std::vector<std::string> log;
  for (const std::string& line : run.log) log.push_back(Unstamped(line));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Normal Program Termination.") << ::testing::PrintToString(log);
  EXPECT_TRUE(Contains(log, "Removed a leftover of an earlier run: " + (temp / swap_file) + "."))
      << ::testing::PrintToString(log);

  // Root wrote nothing outside, and the files the links led to are as they were.
  EXPECT_EQ(EntryNames(outside.path()), (std::vector<std::string>{"passwd-copy", "secret"}));
  EXPECT_EQ(FileContents(passwd_copy), "root:x:0:0:root:/root\n");
  EXPECT_EQ(FileContents(secret), "root's secret\n");
  // The killed run's swap file is gone; nobody's file and link stay.
  EXPECT_EQ(EntryNames(temp.path()), (std::vector<std::string>{"VMSl1nk00.tmp", "VMSn0b0dy.tmp"}));
  EXPECT_EQ(EntryNames(destination.path()),
            (std::vector<std::string>{".ORV3BAK-copy.tmp", "ORV3BAK1.ZIP"}));
  EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(destination / "ORV3BAK1.ZIP")).exit_code, 0);

  // Every file the run made is a regular file no other account can read: the log, the
  // working archive and the destination archive are root's alone, the backup file is
  // the server's and its group's.
  struct Made {
    std::string path;
    uid_t owner;
    mode_t mode;
  } made[] = {
      {current / "ORV_Backup.log", 0, 0600},
      {current / "ORV3BAK.ZIP", 0, 0600},
      {destination / "ORV3BAK1.ZIP", 0, 0600},
      {BackupFileOf(program.path()), UserIdOf("firebird"), 0640},
  };
  for (const Made& file : made) {
    SCOPED_TRACE(file.path);
    const Entry entry = EntryAt(file.path);
    EXPECT_TRUE(entry.regular);
    EXPECT_EQ(entry.owner, file.owner);
    EXPECT_EQ(entry.mode, file.mode);
    EXPECT_NE(AsNobody("cat " + Quoted(file.path) + " >/dev/null 2>&1"), 0);
  }
}

}  // namespace
}  // namespace orv
