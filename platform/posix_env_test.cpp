#include "platform/posix_env.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "platform/error.h"
#include "platform/path.h"
#include "platform/test_attacker.h"
#include "platform/test_env.h"
#include "platform/test_mount.h"

namespace orv {
namespace {

TEST(PosixEnvTest, WriteFileAtomicReplacesContentAndLeavesNoTemporary) {
  TempFolder dir;
  Env* env = Env::Default();
  std::string file = dir / "settings.ini";
  ASSERT_TRUE(env->WriteFileAtomic(file, "first"));
  ::chmod(file.c_str(), 0600);
  ASSERT_TRUE(env->WriteFileAtomic(file, "second\r\n"));
  std::string contents;
  ASSERT_TRUE(env->ReadFile(file, &contents));
  EXPECT_EQ(contents, "second\r\n");
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the replaced file keeps its permissions";
  std::vector<FileInfo> entries;
  ASSERT_TRUE(env->ListDirectory(dir.path(), &entries));
  ASSERT_EQ(entries.size(), 1u);
}

TEST(PosixEnvTest, WriteFileAtomicThroughLinksReplacesTheirFinalTarget) {
  struct Case {
    const char* name;
    const char* link;    // the link's own name, below the folder
    const char* points;  // what it points at (relative to the link's folder, or absolute)
    const char* target;  // the file it ends at, below the folder
    bool target_exists;
  } cases[] = {
      {"absolute", "conf/settings.ini", "", "real/settings.ini", true},
      {"relative", "conf/settings.ini", "../real/settings.ini", "real/settings.ini", true},
      {"chain", "conf/settings.ini", "other.ini", "conf/other.ini", true},
      {"dangling", "conf/settings.ini", "../real/new.ini", "real/new.ini", false},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    std::filesystem::create_directories(dir / "conf");
    std::filesystem::create_directories(dir / "real");
    std::string target = dir / c.target;
    if (c.target_exists) {
      dir.Write(c.target, "old");
      ::chmod(target.c_str(), 0640);
    }
    std::string points = *c.points ? std::string(c.points) : target;
    std::string link = dir / c.link;
    if (std::string(c.name) == "chain") {
      // settings.ini -> middle.ini -> other.ini
      std::filesystem::create_symlink("middle.ini", link);
      std::filesystem::create_symlink(points, dir / "conf/middle.ini");
    } else {
      std::filesystem::create_symlink(points, link);
    }
    ASSERT_TRUE(Env::Default()->WriteFileAtomicThroughLinks(link, "new")) << c.name;
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.name;
    EXPECT_EQ(FileContents(link), "new") << c.name;
    EXPECT_EQ(FileContents(target), "new") << c.name;
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_mode & 0777, c.target_exists ? 0640u : 0644u) << c.name;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
      EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << c.name;

    // The plain rewrite puts a file of its own in the link's place and leaves what the
    // link led to as it was.
    ASSERT_TRUE(Env::Default()->WriteFileAtomic(link, "replaced")) << c.name;
    EXPECT_FALSE(std::filesystem::is_symlink(link)) << c.name;
    EXPECT_EQ(FileContents(link), "replaced") << c.name;
    EXPECT_EQ(FileContents(target), "new") << c.name;
    ASSERT_EQ(::lstat(link.c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_mode & 0777, 0644u) << c.name;
  }
}

// A file made new is its owner's alone, and a link standing under its name, even one
// that leads nowhere, is neither followed nor replaced.
TEST(PosixEnvTest, ANewFileIsTheOwnersAloneAndNeverMadeThroughALink) {
  TempFolder dir;
  auto created = Env::Default()->OpenFile(dir / "new.log", OpenMode::kCreateNew);
  ASSERT_TRUE(created);
  struct stat st;
  ASSERT_EQ(::stat((dir / "new.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "planted.log").c_str()), 0);
  std::string reason;
  EXPECT_FALSE(Env::Default()->OpenFile(dir / "planted.log", OpenMode::kCreateNew, &reason));
  EXPECT_EQ(reason, "File exists");
  EXPECT_FALSE(Env::Default()->FileExists(dir / "elsewhere"));

  // No open by name goes through a final link: a file it leads to is neither read,
  // written nor truncated.
  const std::string target = dir.Write("target.zip", "root's file");
  ASSERT_EQ(::symlink(target.c_str(), (dir / "link.zip").c_str()), 0);
  for (OpenMode mode : {OpenMode::kRead, OpenMode::kReadWrite, OpenMode::kCreate}) {
    EXPECT_FALSE(Env::Default()->OpenFile(dir / "link.zip", mode, &reason));
    EXPECT_EQ(reason, "Too many levels of symbolic links");
  }
  EXPECT_EQ(FileContents(target), "root's file");
}

// Entries made below a folder handle are new, their owner's alone, never made through a
// link, and named by one name only; removing one removes a link itself.
TEST(PosixEnvTest, EntriesMadeBelowAFolderHandleAreNewAndPrivate) {
  TempFolder dir;
  Env* env = Env::Default();
  std::unique_ptr<Folder> folder = env->OpenFolder(dir.path());
  ASSERT_TRUE(folder);
  std::unique_ptr<Folder> made = env->MakeFolderAt(*folder, "sub");
  ASSERT_TRUE(made);
  std::unique_ptr<File> file = env->CreateFileAt(*made, "a.txt");
  ASSERT_TRUE(file);
  ASSERT_EQ(file->Write("abc", 3), 3u);
  file.reset();
  EXPECT_EQ(FileContents(dir / "sub/a.txt"), "abc");
  struct stat st;
  ASSERT_EQ(::stat((dir / "sub").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((dir / "sub/a.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string target = dir.Write("target.txt", "kept");
  ASSERT_EQ(::symlink(target.c_str(), (dir / "link").c_str()), 0);
  std::string reason;
  EXPECT_FALSE(env->CreateFileAt(*folder, "link", &reason));
  EXPECT_EQ(reason, "File exists");
  EXPECT_FALSE(env->CreateFileAt(*made, "a.txt", &reason));
  EXPECT_FALSE(env->MakeFolderAt(*folder, "sub", &reason));
  for (const std::string name : {"", ".", "..", "sub/b.txt"}) {
    EXPECT_FALSE(env->CreateFileAt(*folder, name, &reason)) << name;
    EXPECT_FALSE(env->MakeFolderAt(*folder, name, &reason)) << name;
  }
  // Shared with the server: its group may read, nobody else anything; a link is refused.
  ASSERT_TRUE(env->ShareFileWithServer(dir / "sub/a.txt", &reason)) << reason;
  ASSERT_EQ(::stat((dir / "sub/a.txt").c_str(), &st), 0);
  const struct group* server = ::getgrnam("firebird");
  EXPECT_EQ(st.st_mode & 0777, server ? 0640u : 0600u);
  if (server) {
    EXPECT_EQ(st.st_gid, server->gr_gid);
  }
  EXPECT_FALSE(env->ShareFileWithServer(dir / "link", &reason));
  EXPECT_TRUE(env->RemoveEntryAt(*folder, "link", &reason)) << reason;
  EXPECT_EQ(FileContents(target), "kept");
  EXPECT_FALSE(env->RemoveEntryAt(*folder, "sub", &reason));  // not empty
  EXPECT_TRUE(env->RemoveEntryAt(*made, "a.txt", &reason)) << reason;
  EXPECT_TRUE(env->RemoveEntryAt(*folder, "sub", &reason)) << reason;
  EXPECT_FALSE(env->DirectoryExists(dir / "sub"));
}

// A named pipe put under a name the run opens (another account may rename one over the
// backup file or the copy) is refused at once: an open that waited for a writer would
// hold the run past every limit.
TEST(PosixEnvTest, NoOpenByNameWaitsOnANamedPipe) {
  TempFolder dir;
  const std::string pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
  auto reasons = std::make_shared<std::promise<std::vector<std::string>>>();
  std::future<std::vector<std::string>> done = reasons->get_future();
  std::thread([pipe, reasons] {
    Env* env = Env::Default();
    std::vector<std::string> found;
    for (OpenMode mode : {OpenMode::kRead, OpenMode::kReadWrite, OpenMode::kCreate}) {
      std::string reason;
      found.push_back(env->OpenFile(pipe, mode, &reason) ? "opened" : reason);
    }
    std::string reason;
    std::string contents;
    found.push_back(env->ReadFile(pipe, &contents, &reason) ? "read" : reason);
    bool busy = false;
    found.push_back(env->LockFile(pipe, &busy, &reason) ? "locked" : reason);
    found.push_back(env->DeleteUnusedFile(pipe, &busy, &reason) ? "deleted" : reason);
    reasons->set_value(found);
  }).detach();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready)
      << "an open waited on the named pipe";
  EXPECT_EQ(done.get(), std::vector<std::string>(6, "not a regular file (named pipe)"));
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

// The run's lock is a file only its own account can open: nobody else can take it and
// keep the nightly runs from starting.
TEST(PosixEnvTest, TheLockFileIsTheCallersAloneAndHeldOnce) {
  TempFolder dir;
  ::chmod(dir.path().c_str(), 0755);
  Env* env = Env::Default();
  const std::string path = dir / "run.lock";
  bool busy = true;
  std::string reason;
  std::unique_ptr<FileLock> lock = env->LockFile(path, &busy, &reason);
  ASSERT_TRUE(lock) << reason;
  EXPECT_FALSE(busy);
  struct stat st;
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_FALSE(env->LockFile(path, &busy, &reason));
  EXPECT_TRUE(busy);
  EXPECT_NE(AsNobody("flock -n " + Quoted(path) + " true"), 0) << "nobody opened the lock file";
  lock.reset();
  EXPECT_TRUE(env->LockFile(path, &busy, &reason)) << reason;

  // A file of another account's, or one that others may open, is no lock of ours.
  for (int step = 0; step < 2; ++step) {
    const std::string planted = dir.Write("planted" + std::to_string(step) + ".lock", "");
    if (step == 0) {
      ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(planted.c_str(), step == 0 ? 0600 : 0644), 0);
    EXPECT_FALSE(env->LockFile(planted, &busy, &reason));
    EXPECT_FALSE(busy);
    EXPECT_EQ(reason, "the lock file is not this account's own");
  }
  ASSERT_EQ(::symlink(path.c_str(), (dir / "link.lock").c_str()), 0);
  EXPECT_FALSE(env->LockFile(dir / "link.lock", &busy, &reason));
  EXPECT_EQ(reason, "Too many levels of symbolic links");
}

// A temporary file stays in use while any process has it open: a clean-up that looks for
// the leftovers of killed runs leaves it alone, and removes it once it is closed.
TEST(PosixEnvTest, TemporaryFilesInUseAreNoLeftovers) {
  TempFolder dir;
  Env* env = Env::Default();
  std::string path;
  std::unique_ptr<File> live = env->CreateTempFile(dir.path(), "VMS", &path);
  ASSERT_TRUE(live);
  bool in_use = false;
  std::string reason;
  EXPECT_FALSE(env->DeleteUnusedFile(path, &in_use, &reason));
  EXPECT_TRUE(in_use);
  EXPECT_TRUE(env->FileExists(path));
  live.reset();
  EXPECT_TRUE(env->DeleteUnusedFile(path, &in_use, &reason)) << reason;
  EXPECT_FALSE(env->FileExists(path));

  const std::string target = dir.Write("target", "kept");
  ASSERT_EQ(::symlink(target.c_str(), (dir / "VMSlink00.tmp").c_str()), 0);
  EXPECT_FALSE(env->DeleteUnusedFile(dir / "VMSlink00.tmp", &in_use, &reason));
  EXPECT_FALSE(in_use);
  EXPECT_EQ(FileContents(target), "kept");
}

TEST(PosixEnvTest, WriteFileAtomicIntoMissingFolderFails) {
  TempFolder dir;
  std::string reason;
  EXPECT_FALSE(Env::Default()->WriteFileAtomic(dir / "missing/x.ini", "x", &reason));
  EXPECT_FALSE(reason.empty());
}

TEST(PosixEnvTest, ListingIsSortedByUpperCasedNameWithAttributes) {
  TempFolder dir;
  dir.Write("b.txt", "12345");
  dir.Write("A.txt", "1");
  dir.Write(".hidden", "");
  dir.Write("sub/inner", "");
  std::string ro = dir.Write("c-readonly", "");
  ::chmod(ro.c_str(), 0444);
  std::vector<FileInfo> entries;
  ASSERT_TRUE(Env::Default()->ListDirectory(dir.path(), &entries));
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "A.txt", "b.txt", "c-readonly", "sub"}));
  EXPECT_EQ(entries[0].attributes, kAttrArchive | kAttrHidden);
  EXPECT_EQ(entries[2].size, 5);
  EXPECT_EQ(entries[3].attributes, kAttrArchive | kAttrReadOnly);
  EXPECT_EQ(entries[4].attributes, kAttrDirectory);
}

TEST(PosixEnvTest, ReadOnlyFileCanBeNeitherDeletedNorReplaced) {
  TempFolder dir;
  std::string target = dir.Write("old.zip", "old");
  std::string source = dir.Write("new.zip", "new");
  ::chmod(target.c_str(), 0444);
  Env* env = Env::Default();
  std::string reason;
  EXPECT_FALSE(env->RemoveFile(target, &reason));
  EXPECT_EQ(reason, "Permission denied");
  EXPECT_FALSE(env->RenameFile(source, target));
  std::string contents;
  ASSERT_TRUE(env->ReadFile(target, &contents));
  EXPECT_EQ(contents, "old");
}

// The permission bits of a path, read without following a final link.
mode_t ModeOf(const std::string& path) {
  struct stat st = {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// A temporary file and a copy are new files of their own under names nobody can guess,
// for their owner alone, whatever creation mask the process has; the copy is read
// through no link, and a copy that fails leaves nothing behind.
TEST(PosixEnvTest, TempFilesAndCopiesAreNewPrivateFilesUnderUnpredictableNames) {
  TempFolder dir;
  Env* env = Env::Default();
  const mode_t saved_mask = ::umask(0);
  std::string first, second;
  auto made = env->CreateTempFile(dir.path(), "VMS", &first);
  ASSERT_TRUE(made);
  ASSERT_TRUE(env->CreateTempFile(dir.path(), "VMS", &second));
  EXPECT_NE(first, second);
  for (const std::string& path : {first, second}) {
    EXPECT_EQ(FolderPartOf(path), dir.path() + "/");
    EXPECT_TRUE(FileNameOf(path).starts_with("VMS") && path.ends_with(".tmp")) << path;
    EXPECT_EQ(FileNameOf(path).size(), std::string("VMS123456.tmp").size()) << path;
    EXPECT_EQ(ModeOf(path), 0600u) << path;
  }
  ASSERT_EQ(made->Write("swap", 4), 4u);
  EXPECT_EQ(FileContents(first), "swap") << "the file is given open";

  const std::string archive = dir.Write("archive.zip", RandomBytes(3 << 20, 7));
  std::string copy_path;
  auto copy = env->CopyToTempFile(archive, dir.path(), ".copy-", &copy_path);
  ::umask(saved_mask);
  ASSERT_TRUE(copy);
  EXPECT_TRUE(FileNameOf(copy_path).starts_with(".copy-") && copy_path.ends_with(".tmp"));
  EXPECT_EQ(ModeOf(copy_path), 0600u);
  EXPECT_EQ(FileContents(copy_path), FileContents(archive));
  FileInfo info;
  ASSERT_TRUE(env->GetFileInfo(copy_path, &info));
  EXPECT_EQ(copy->Identity(), info.identity) << "the copy is given open";

  const std::string link = dir / "link.zip";
  std::filesystem::create_symlink(archive, link);
  std::string reason;
  EXPECT_FALSE(env->CopyToTempFile(link, dir.path(), ".copy-", &copy_path, &reason));
  EXPECT_EQ(reason, "not a regular file (symbolic link)");

  TempFolder small;
  std::unique_ptr<TestMount> volume = TestMount::Tmpfs(small.path(), 1 << 20, &reason);
  if (!volume) GTEST_SKIP() << "cannot mount a small volume: " << reason;
  EXPECT_FALSE(env->CopyToTempFile(archive, small.path(), ".copy-", &copy_path, &reason));
  EXPECT_EQ(reason, "No space left on device");
  EXPECT_EQ(EntryNames(small.path()), std::vector<std::string>{}) << "the partial copy is removed";
}

// A file's permissions are given only to a regular file reached through no final link.
TEST(PosixEnvTest, GivePermissionsOfChangesRegularFilesAndRefusesLinks) {
  TempFolder dir;
  Env* env = Env::Default();
  const std::string file = dir.Write("backup.fbk", "data");
  ::chmod(file.c_str(), 0644);
  const std::string link = dir / "link.fbk";
  std::filesystem::create_symlink(file, link);
  const std::string dangling = dir / "dangling.fbk";
  std::filesystem::create_symlink(dir / "nowhere", dangling);
  ::mkfifo((dir / "pipe.fbk").c_str(), 0644);
  struct Case {
    std::string path;
    bool changed;
    std::string reason;
  } cases[] = {
      {link, false, "not a regular file (symbolic link)"},
      {dangling, false, "not a regular file (symbolic link)"},
      {dir / "pipe.fbk", false, "not a regular file (named pipe)"},
      {dir / "missing.fbk", false, "No such file or directory"},
      {file, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string reason;
    FileInfo model;
    model.permissions = 0640;
    EXPECT_EQ(env->GivePermissionsOf(model, c.path, &reason), c.changed);
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(ModeOf(file), c.changed ? 0640u : 0644u);
  }
  EXPECT_FALSE(env->FileExists(dir / "nowhere")) << "nothing is created through a link";
}

// Once asked, the process creates every file and folder for its owner alone, whatever
// the creating call asks for. The creation mask is the process's, so a child takes it.
TEST(PosixEnvTest, NewFilesArePrivateOnceAsked) {
  TempFolder dir;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Env* env = Env::Default();
    env->MakeNewFilesPrivate();
    bool ok = env->MakeFolder(dir / "folder") &&
              env->OpenFile(dir / "created", OpenMode::kCreate) != nullptr;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ModeOf(dir / "folder"), 0700u);
  EXPECT_EQ(ModeOf(dir / "created"), 0600u);
}

TEST(PosixEnvTest, ConvertsBetweenCodePages) {
  std::string out;
  ASSERT_TRUE(Env::Default()->ConvertText("\xC3\xA9", TextEncoding::kUtf8,
                                          TextEncoding::kOemCodePage, &out));
  EXPECT_EQ(out, "\x82");
  ASSERT_TRUE(Env::Default()->ConvertText("\xC3\xA9", TextEncoding::kUtf8,
                                          TextEncoding::kAnsiCodePage, &out));
  EXPECT_EQ(out, "\xE9");
  EXPECT_FALSE(Env::Default()->ConvertText("\xE2\x82\xAC", TextEncoding::kUtf8,
                                           TextEncoding::kOemCodePage, &out))
      << "the euro sign has no CP437 form";
}

TEST(PosixEnvTest, FileAndFolderExistence) {
  TempFolder dir;
  std::string file = dir.Write("f", "");
  Env* env = Env::Default();
  EXPECT_TRUE(env->FileExists(file));
  EXPECT_FALSE(env->DirectoryExists(file));
  EXPECT_TRUE(env->DirectoryExists(dir.path()));
  EXPECT_FALSE(env->FileExists(dir.path()));
  EXPECT_FALSE(env->FileExists(dir / "none"));
}

TEST(PosixEnvTest, ConsoleWriteToAClosedPipeDoesNotEndTheProcess) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  int saved = ::dup(STDOUT_FILENO);
  ::dup2(fds[1], STDOUT_FILENO);
  Env::Default()->WriteToConsole("nobody reads this\r\n");
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(fds[1]);
  SUCCEED() << "the process is still alive after writing into a pipe without a reader";
}

TEST(TestEnvTest, FixedClockAdvancesWithSleepsAndExitThrows) {
  TestEnv env;
  env.SetLocalTime(2024, 3, 5, 14, 5, 9, 42);
  EXPECT_EQ(Env::Current(), &env);
  env.SleepMs(1000);
  LocalTime t = Env::Current()->Now();
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.hour, 14);
  EXPECT_EQ(t.second, 10);
  EXPECT_EQ(t.millisecond, 42);
  EXPECT_EQ(env.slept_ms, 1000);
  EXPECT_THROW(Env::Current()->ExitProcess(0), ProcessExit);
}

TEST(TestEnvTest, InjectedFaults) {
  TempFolder dir;
  TestEnv env;
  std::string file = dir.Write("f", "0123456789");
  env.failing_deletes.insert(file);
  std::string reason;
  EXPECT_FALSE(env.RemoveFile(file, &reason));
  EXPECT_TRUE(env.FileExists(file));
  env.copy_fails_after = 4;
  std::string copy;
  EXPECT_FALSE(env.CopyToTempFile(file, dir.path(), ".copy-", &copy, &reason));
  EXPECT_EQ(reason, "No space left on device");
  EXPECT_EQ(EntryNames(dir.path()), std::vector<std::string>{"f"});
  std::vector<std::string> renamed;
  env.before_rename = [&](const std::string& from, const std::string& to) { renamed = {from, to}; };
  EXPECT_TRUE(env.RenameFile(file, dir / "g"));
  EXPECT_EQ(renamed, (std::vector<std::string>{file, dir / "g"}));
}

TEST(PosixEnvTest, CLocaleFallsBackToEnglish) {
  // The test runs without a locale of its own (CTest's environment), so the English
  // names and separators hold unless LANG names a real locale.
  LocaleInfo info = Env::Default()->Locale();
  ASSERT_EQ(info.short_months.size(), 12u);
  ASSERT_EQ(info.long_months.size(), 12u);
  if (Env::Default()->GetEnvVar("LANG").empty() && Env::Default()->GetEnvVar("LC_ALL").empty()) {
    EXPECT_EQ(info.short_months[2], "Mar");
    EXPECT_EQ(info.long_months[2], "March");
    EXPECT_EQ(info.time_separator, ":");
    EXPECT_EQ(info.decimal_separator, ".");
    EXPECT_EQ(info.thousands_separator, ",");
  }
}

TEST(PosixEnvTest, RunProcessGivesExitCodeAndReportsMissingPrograms) {
  Env* env = Env::Default();
  int code = -1;
  ASSERT_TRUE(env->RunProcess({"sh", "-c", "exit 3"}, &code));
  EXPECT_EQ(code, 3);
  ASSERT_TRUE(env->RunProcess({"sh", "-c", "kill -9 $$"}, &code));
  EXPECT_EQ(code, 128 + 9);
  std::string reason;
  EXPECT_FALSE(env->RunProcess({"/nonexistent/orv-no-such-program"}, &code, &reason));
  EXPECT_FALSE(reason.empty());
}

// Runs command through RunProcess with its standard error kept, while this process's own
// standard error goes to the file at passed_on.
bool RunKeepingErrors(const std::string& command, const std::string& passed_on, int* code,
                      std::string* kept) {
  const int file = ::open(passed_on.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int saved = ::dup(STDERR_FILENO);
  EXPECT_GE(file, 0);
  EXPECT_GE(saved, 0);
  ::dup2(file, STDERR_FILENO);
  const bool ran = Env::Default()->RunProcess({"sh", "-c", command}, code, nullptr, kept);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  ::close(file);
  return ran;
}

TEST(PosixEnvTest, RunProcessKeepsTheStartOfTheErrorOutputAndPassesAllOfItOn) {
  TempFolder dir;
  const std::string passed_on = dir / "stderr";
  int code = -1;
  std::string kept = "earlier";
  ASSERT_TRUE(RunKeepingErrors("echo out; echo said >&2; exit 4", passed_on, &code, &kept));
  EXPECT_EQ(code, 4);
  EXPECT_EQ(kept, "said\n");
  EXPECT_EQ(FileContents(passed_on), "said\n");

  // More than is kept: the start is kept, the whole reaches this process's error output.
  const size_t total = Env::kKeptErrorOutput + 1000;
  ASSERT_TRUE(RunKeepingErrors("head -c " + std::to_string(total) + " /dev/zero | tr '\\0' x >&2",
                               passed_on, &code, &kept));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(kept, std::string(Env::kKeptErrorOutput, 'x'));
  EXPECT_EQ(FileContents(passed_on), std::string(total, 'x'));

  std::string reason;
  kept = "earlier";
  EXPECT_FALSE(
      Env::Default()->RunProcess({"/nonexistent/orv-no-such-program"}, &code, &reason, &kept));
  EXPECT_EQ(reason, "No such file or directory");
  EXPECT_EQ(kept, "");
}

TEST(PosixEnvTest, RunProcessDoesNotWaitForChildrenThatKeepItsErrorOutputOpen) {
  // The program leaves a child behind that holds its standard error for a minute.
  TempFolder dir;
  const std::string pid_file = dir / "pid";
  int code = -1;
  std::string kept;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(RunKeepingErrors("sleep 60 & echo $! > '" + pid_file + "'; echo left >&2; exit 5",
                               dir / "stderr", &code, &kept));
  const auto waited = std::chrono::steady_clock::now() - start;
  std::string pid = FileContents(pid_file);
  while (!pid.empty() && pid.back() == '\n') pid.pop_back();
  int killed = -1;
  Env::Default()->RunProcess({"kill", pid}, &killed);
  EXPECT_LT(waited, std::chrono::seconds(10));
  EXPECT_EQ(code, 5);
  EXPECT_EQ(kept, "left\n");
}

TEST(PosixEnvTest, RunProcessOutlivesAnErrorOutputThatLeadsNowhere) {
  // This process's standard error is a pipe that nobody reads, and SIGPIPE would end it.
  int broken[2];
  ASSERT_EQ(::pipe(broken), 0);
  ::close(broken[0]);
  const int saved = ::dup(STDERR_FILENO);
  ASSERT_GE(saved, 0);
  ::signal(SIGPIPE, SIG_DFL);
  ::dup2(broken[1], STDERR_FILENO);
  int code = -1;
  std::string kept;
  const bool ran = Env::Default()->RunProcess(
      {"sh", "-c", "echo first >&2; sleep 0.2; echo second >&2; exit 6"}, &code, nullptr, &kept);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  ::close(broken[1]);
  ASSERT_TRUE(ran);
  // The child wrote on and ended by itself; what it wrote is kept all the same.
  EXPECT_EQ(code, 6);
  EXPECT_EQ(kept, "first\nsecond\n");

  // Its children start with SIGPIPE's default action, though this process ignores it now:
  // yes ends quietly when head stops reading, instead of complaining of a broken pipe.
  ASSERT_TRUE(Env::Default()->RunProcess({"sh", "-c", "yes | head -c 1 >/dev/null"}, &code, nullptr,
                                         &kept));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(kept, "");
}

TEST(PosixEnvTest, HomeFolderOfUserFromTheUserDatabase) {
  EXPECT_EQ(Env::Default()->HomeFolderOfUser(0), "/root");
  EXPECT_EQ(Env::Default()->HomeFolderOfUser(987654321), "");
}

TEST(PosixEnvTest, ChangeOwnerGivesAFileToAUserAndItsGroup) {
  TempFolder dir;
  std::string file = dir.Write("f", "x");
  // The "nobody" account exists on every Debian system; the tests run as root.
  ASSERT_TRUE(Env::Default()->ChangeOwner(file, 65534));
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  FileInfo info;
  ASSERT_TRUE(Env::Default()->GetFileInfo(file, &info));
  EXPECT_EQ(info.owner, 65534);
  std::string reason;
  EXPECT_FALSE(Env::Default()->ChangeOwner(file, 987654321, &reason));
  EXPECT_FALSE(Env::Default()->ChangeOwner(dir / "missing", 0, &reason));
  EXPECT_FALSE(reason.empty());
}

}  // namespace
}  // namespace orv
