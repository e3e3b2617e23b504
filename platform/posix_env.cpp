// The POSIX implementation of Env.
#include "platform/posix_env.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <iconv.h>
#include <langinfo.h>
#include <limits.h>
#include <locale.h>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "platform/file_system_kind.h"
#include "platform/path.h"
#include "platform/text.h"

namespace orv {
namespace {

std::string ErrnoText(int error) {
  return std::strerror(error);
}

void SetReason(std::string* reason, int error) {
  if (reason) *reason = ErrnoText(error);
}

bool WriteAll(int fd, const char* data, size_t count) {
  while (count > 0) {
    ssize_t n = ::write(fd, data, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

std::string IdentityOf(const struct stat& st) {
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

class PosixFile : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }

  size_t Read(void* buffer, size_t count) override {
    size_t done = 0;
    char* out = static_cast<char*>(buffer);
    while (done < count) {
      ssize_t n = ::read(fd_, out + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) last_error_ = std::strerror(errno);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  }

  size_t Write(const void* buffer, size_t count) override {
    size_t done = 0;
    const char* in = static_cast<const char*>(buffer);
    while (done < count) {
      ssize_t n = ::write(fd_, in + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) last_error_ = std::strerror(errno);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  }

  bool Seek(int64_t position) override {
    return position >= 0 && ::lseek(fd_, position, SEEK_SET) == position;
  }
  int64_t Position() override { return ::lseek(fd_, 0, SEEK_CUR); }
  int64_t Size() override {
    struct stat st;
    return ::fstat(fd_, &st) == 0 ? st.st_size : -1;
  }
  bool Truncate(int64_t size) override { return ::ftruncate(fd_, size) == 0; }
  std::string Identity() override {
    struct stat st;
    return ::fstat(fd_, &st) == 0 ? IdentityOf(st) : std::string();
  }
  std::string LastError() override { return last_error_; }
  bool LinkAs(const std::string& path, std::string* reason) override {
    if (::linkat(fd_, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
    // Naming a descriptor directly takes a privilege; through its entry in /proc the
    // same file gets the name without it.
    if (errno == ENOENT || errno == EPERM) {
      const std::string self = "/proc/self/fd/" + std::to_string(fd_);
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    }
    if (reason) *reason = std::strerror(errno);
    return false;
  }

 private:
  int fd_;
  std::string last_error_;
};

uint32_t AttributesOf(const std::string& name, const struct stat& st) {
  uint32_t attributes = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
  if (!name.empty() && name[0] == '.') attributes |= kAttrHidden;
  return attributes;
}

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kFolder;
  if (S_ISLNK(mode)) return FileKind::kLink;
  if (S_ISFIFO(mode)) return FileKind::kNamedPipe;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  if (S_ISCHR(mode)) return FileKind::kCharacterDevice;
  if (S_ISBLK(mode)) return FileKind::kBlockDevice;
  return FileKind::kOther;
}

// Describes an entry by st (what it is or leads to) and lst (the entry itself).
void DescribeEntry(const std::string& name, const struct stat& lst, const struct stat& st,
                   FileInfo* info) {
  info->is_symlink = S_ISLNK(lst.st_mode);
  info->name = name;
  info->attributes = AttributesOf(name, st);
  info->size = S_ISDIR(st.st_mode) ? 0 : st.st_size;
  info->modified = st.st_mtime;
  info->kind = KindOf(st.st_mode);
  info->identity = IdentityOf(st);
  info->owner = static_cast<int64_t>(st.st_uid);
  info->permissions = st.st_mode & 07777;
}

bool FillInfo(const std::string& path, const std::string& name, FileInfo* info) {
  struct stat lst;
  if (::lstat(path.c_str(), &lst) != 0) return false;
  struct stat st = lst;
  if (S_ISLNK(lst.st_mode) && ::stat(path.c_str(), &st) != 0) st = lst;  // dangling link
  DescribeEntry(name, lst, st, info);
  return true;
}

class PosixFolder : public Folder {
 public:
  PosixFolder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFolder() override { ::close(fd_); }
  const std::string& Path() const override { return path_; }
  int fd() const { return fd_; }

 private:
  int fd_;
  std::string path_;
};

int FdOf(Folder& folder) {
  return static_cast<PosixFolder&>(folder).fd();
}

// Opening flags that never wait (on a named pipe or a device) and never make a
// terminal the controlling one.
constexpr int kNoWaitFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Opens the folder at relative below the folder fd, one name at a time without
// following links. Returns the new descriptor, or -1 with errno set.
int OpenFolderBelow(int fd, const std::string& relative) {
  int current = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | kNoWaitFlags);
  size_t at = 0;
  while (current >= 0 && at < relative.size()) {
    size_t end = relative.find('/', at);
    if (end == std::string::npos) end = relative.size();
    std::string name = relative.substr(at, end - at);
    at = end + 1;
    if (name.empty()) continue;
    int next = ::openat(current, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | kNoWaitFlags);
    int error = errno;
    ::close(current);
    errno = error;
    current = next;
  }
  return current;
}

// Opens the folder that holds the entry at relative below folder and gives the entry's
// name. Returns the descriptor, or -1 with errno set.
int OpenParentOf(Folder& folder, const std::string& relative, std::string* name) {
  *name = FileNameOf(relative);
  if (name->empty()) {
    errno = ENOENT;
    return -1;
  }
  return OpenFolderBelow(FdOf(folder), FolderPartOf(relative));
}

// A single name: no separator, not "." or "..", so that it names an entry of the folder.
bool IsOneName(const std::string& name, std::string* reason) {
  if (!name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos) {
    return true;
  }
  SetReason(reason, EINVAL);
  return false;
}

void SortByUpperCasedName(std::vector<FileInfo>* entries) {
  std::stable_sort(entries->begin(), entries->end(), [](const FileInfo& a, const FileInfo& b) {
    std::string ua = UpperAscii(a.name), ub = UpperAscii(b.name);
    return ua != ub ? ua < ub : a.name < b.name;
  });
}

// Month names and separators of the user's locale, read once.
LocaleInfo ReadLocale() {
  LocaleInfo info = LocaleInfo::English();
  const char* current = ::setlocale(LC_ALL, "");
  bool english = current == nullptr || std::strcmp(current, "C") == 0 ||
                 std::strcmp(current, "POSIX") == 0 || std::strncmp(current, "C.", 2) == 0;
  if (!english) {
    for (int i = 0; i < 12; ++i) {
      info.short_months[i] = ::nl_langinfo(static_cast<nl_item>(ABMON_1 + i));
      info.long_months[i] = ::nl_langinfo(static_cast<nl_item>(MON_1 + i));
    }
    // The time separator is the first character of the time format that is not part
    // of a conversion.
    std::string format = ::nl_langinfo(T_FMT);
    for (size_t i = 0; i < format.size(); ++i) {
      if (format[i] == '%') {
        ++i;
        continue;
      }
      info.time_separator = std::string(1, format[i]);
      break;
    }
    const struct lconv* conv = ::localeconv();
    if (conv->decimal_point && *conv->decimal_point) info.decimal_separator = conv->decimal_point;
    info.thousands_separator = conv->thousands_sep ? conv->thousands_sep : "";
  }
  ::setlocale(LC_ALL, "C");
  return info;
}

}  // namespace

std::string PosixEnv::ExecutablePath() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return std::string();
  return std::string(buffer, static_cast<size_t>(n));
}

std::string PosixEnv::CurrentDirectory() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof(buffer)) ? std::string(buffer) : std::string();
}

bool PosixEnv::ChangeCurrentFolder(const std::string& path, std::string* reason) {
  if (::chdir(path.c_str()) == 0) return true;
  SetReason(reason, errno);
  return false;
}

namespace {

// A stop is looked for this often during a sleep.
constexpr int kSleepSliceMs = 50;

void SleepSlice(int milliseconds) {
  struct timespec ts;
  ts.tv_sec = milliseconds / 1000;
  ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// The first stop signal caught; 0 while none.
std::atomic<int> g_stop_signal{0};

sigset_t StopSignals() {
  sigset_t set;
  ::sigemptyset(&set);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaddset(&set, signal);
  return set;
}

}  // namespace

void PosixEnv::SleepMs(int milliseconds) {
  Env* current = Env::Current();
  while (milliseconds > 0 && !current->StopRequested()) {
    const int slice = std::min(milliseconds, kSleepSliceMs);
    SleepSlice(slice);
    milliseconds -= slice;
  }
}

void PosixEnv::CatchStopSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Blocked signals reach no handler, whoever installed it; threads started later
    // (the client library's among them) inherit the mask, so only the watcher, which
    // waits for them, ever takes one.
    const sigset_t set = StopSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
      for (;;) {
        int caught = 0;
        if (::sigwait(&set, &caught) != 0) continue;
        int none = 0;
        g_stop_signal.compare_exchange_strong(none, caught);
      }
    }).detach();
  });
}

std::string PosixEnv::CaughtStopSignal() {
  switch (g_stop_signal.load()) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return std::string();
  }
}

void PosixEnv::Beep() {
  if (::isatty(STDERR_FILENO)) WriteAll(STDERR_FILENO, "\a", 1);
}

void PosixEnv::WriteToConsole(std::string_view text) {
  // Nobody may be reading the console of an unattended run: a closed pipe must not end
  // the process (which would cut the run short), so the write just fails quietly.
  static std::once_flag ignore_broken_pipe;
  std::call_once(ignore_broken_pipe, [] { ::signal(SIGPIPE, SIG_IGN); });
  std::fflush(stdout);
  WriteAll(STDOUT_FILENO, text.data(), text.size());
}

void PosixEnv::WriteConsoleError(std::string_view text) {
  std::fflush(stderr);
  WriteAll(STDERR_FILENO, text.data(), text.size());
}

std::vector<std::string> PosixEnv::ProgramArguments(int argc, const char* const* argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

bool PosixEnv::StandardOutputIsTerminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

void PosixEnv::ExitProcess(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(code);
}

std::string PosixEnv::HostName() {
  char buffer[HOST_NAME_MAX + 1] = {};
  if (::gethostname(buffer, sizeof(buffer) - 1) != 0) return std::string();
  return buffer;
}

std::string PosixEnv::GetEnvVar(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? value : std::string();
}

bool PosixEnv::IsElevated() {
  return ::geteuid() == 0;
}

int64_t PosixEnv::UserId() {
  return static_cast<int64_t>(::geteuid());
}

void PosixEnv::MakeNewFilesPrivate() {
  ::umask(077);
}

namespace {

// How long a wait for a child's standard error lasts before the child is looked at again.
constexpr int kChildPollMs = 100;
// Reads of a finished child's standard error that its own children may still fill: what
// they write after that is left unread, so that they cannot hold the caller.
constexpr int kDrainReads = 16;

// Passes what arrives on fd (the read end of a child's standard error) on to this
// process's standard error, keeping its first Env::kKeptErrorOutput bytes in *kept,
// until the child pid has ended and been reaped (its status in *status). Returns false
// with errno set when the child cannot be waited for.
bool WaitRelayingErrors(pid_t pid, int fd, std::string* kept, int* status) {
  // Where this process's standard error leads nowhere (a pipe nobody reads), passing on
  // stops, and neither this process nor the child, whose pipe is still read, is ended.
  ::signal(SIGPIPE, SIG_IGN);
  bool passing_on = true;
  bool ended = false;
  bool open = true;
  int drained = 0;
  while (open && (!ended || drained < kDrainReads)) {
    struct pollfd ready = {fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, ended ? 0 : kChildPollMs);
    if (polled < 0 && errno != EINTR) return false;
    if (polled > 0) {
      char buffer[4096];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        if (passing_on) passing_on = WriteAll(STDERR_FILENO, buffer, static_cast<size_t>(n));
        const size_t room = Env::kKeptErrorOutput - std::min(kept->size(), Env::kKeptErrorOutput);
        kept->append(buffer, std::min(room, static_cast<size_t>(n)));
      } else if (n == 0 || errno != EINTR) {
        open = false;
      }
    } else if (ended) {
      break;
    }
    if (ended) {
      ++drained;
    } else {
      const pid_t reaped = ::waitpid(pid, status, WNOHANG);
      if (reaped < 0 && errno != EINTR) return false;
      ended = reaped == pid;
    }
  }
  while (!ended) {
    if (::waitpid(pid, status, 0) == pid) break;
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

bool PosixEnv::RunProcess(const std::vector<std::string>& argv, int* exit_code, std::string* reason,
                          std::string* error_output) {
  if (argv.empty()) {
    SetReason(reason, EINVAL);
    return false;
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // The child's standard error, when it is to be read, is the write end of a pipe; the
  // read end stays with this process alone.
  int errors[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  if (error_output) {
    error_output->clear();
    if (::pipe2(errors, O_CLOEXEC) != 0) {
      SetReason(reason, errno);
      return false;
    }
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  }
  // The program starts with SIGPIPE's default action, whatever this process does with it.
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  sigset_t defaults;
  ::sigemptyset(&defaults);
  ::sigaddset(&defaults, SIGPIPE);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int error = ::posix_spawnp(&pid, args[0], error_output ? &actions : nullptr, &attributes,
                             args.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  if (error_output) {
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(errors[1]);
  }
  int status = 0;
  bool waited = false;
  if (error == 0) {
    if (error_output) {
      waited = WaitRelayingErrors(pid, errors[0], error_output, &status);
    } else {
      pid_t reaped = 0;
      do {
        reaped = ::waitpid(pid, &status, 0);
      } while (reaped < 0 && errno == EINTR);
      waited = reaped == pid;
    }
    if (!waited) error = errno;
  }
  if (error_output) ::close(errors[0]);
  if (error != 0) {
    SetReason(reason, error);
    return false;
  }
  *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

std::string PosixEnv::HomeFolderOfUser(int64_t uid) {
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      !found || !found->pw_dir) {
    return std::string();
  }
  return found->pw_dir;
}

namespace {

// The user pkexec or sudo started this process for; none when it was started directly.
// Read through the environment in force, so that a test may play either.
std::optional<int64_t> InvokingUserId() {
  Env* env = Env::Current();
  for (const char* name : {"PKEXEC_UID", "SUDO_UID"}) {
    const std::string value = env->GetEnvVar(name);
    if (value.empty() || value.size() > 10 ||
        value.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    return std::stoll(value);
  }
  return std::nullopt;
}

}  // namespace

std::string PosixEnv::InvokingUserHome() {
  Env* env = Env::Current();
  const std::optional<int64_t> user = InvokingUserId();
  return user ? env->HomeFolderOfUser(*user) : env->GetEnvVar("HOME");
}

std::string PosixEnv::UserName(int64_t uid) {
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      !found || !found->pw_name) {
    return std::string();
  }
  return found->pw_name;
}

std::chrono::system_clock::time_point PosixEnv::Clock() {
  return std::chrono::system_clock::now();
}

LocalTime PosixEnv::ToLocalTime(std::chrono::system_clock::time_point when) {
  auto since_epoch = when.time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  time_t seconds = static_cast<time_t>(ms / 1000);
  int millis = static_cast<int>(ms % 1000);
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  struct tm parts;
  ::localtime_r(&seconds, &parts);
  LocalTime local;
  local.year = parts.tm_year + 1900;
  local.month = parts.tm_mon + 1;
  local.day = parts.tm_mday;
  local.hour = parts.tm_hour;
  local.minute = parts.tm_min;
  local.second = parts.tm_sec;
  local.millisecond = millis;
  return local;
}

LocaleInfo PosixEnv::Locale() {
  static std::once_flag once;
  static LocaleInfo info;
  std::call_once(once, [] { info = ReadLocale(); });
  return info;
}

bool PosixEnv::FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool PosixEnv::DirectoryExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {
// A read-only file can be neither deleted nor replaced, as on the system the programs
// were first made for (where even an administrator must clear the flag first); the
// retention and the destination copy rely on it. Root would otherwise bypass it.
bool IsReadOnlyFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}
}  // namespace

bool PosixEnv::RemoveFile(const std::string& path, std::string* reason) {
  if (IsReadOnlyFile(path)) {
    SetReason(reason, EACCES);
    return false;
  }
  if (::unlink(path.c_str()) == 0) return true;
  SetReason(reason, errno);
  return false;
}

bool PosixEnv::RenameFile(const std::string& from, const std::string& to, std::string* reason) {
  if (IsReadOnlyFile(to)) {
    SetReason(reason, EACCES);
    return false;
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  SetReason(reason, errno);
  return false;
}

namespace {

// Whether the entry at path, looked at without following a link, is the regular file
// with the given identity.
bool IsRegularFileWithIdentity(const std::string& path, const std::string& identity) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && IdentityOf(st) == identity;
}

constexpr char kOtherFileReason[] = "another file stands under the name in its place";

}  // namespace

bool PosixEnv::RenameFileIfSame(const std::string& from, const std::string& to,
                                const std::string& identity, std::string* reason) {
  if (IsReadOnlyFile(to)) {
    SetReason(reason, EACCES);
    return false;
  }
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
    if (IsRegularFileWithIdentity(to, identity)) {
      ::unlink(from.c_str());
      return true;
    }
    ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE);
    if (reason) *reason = kOtherFileReason;
    return false;
  }
  // Nothing to exchange with, or a file system that cannot exchange: a plain rename,
  // with the checks as near to it as they can be.
  const int error = errno;
  if (error != ENOENT && error != EINVAL) {
    SetReason(reason, error);
    return false;
  }
  if (!IsRegularFileWithIdentity(from, identity)) {
    if (reason) *reason = kOtherFileReason;
    return false;
  }
  const int flags = error == ENOENT ? RENAME_NOREPLACE : 0;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) != 0) {
    SetReason(reason, errno);
    return false;
  }
  if (IsRegularFileWithIdentity(to, identity)) return true;
  if (reason) *reason = kOtherFileReason;
  return false;
}

bool PosixEnv::MakeFolder(const std::string& path, std::string* reason) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  SetReason(reason, errno);
  return false;
}

namespace {

// Makes sure the open descriptor fd is a regular file (described in *described when
// given) and lets later reads and writes on it wait again. Closes fd and gives false with
// the reason otherwise.
bool KeepIfRegular(int fd, std::string* reason, struct stat* described = nullptr) {
  struct stat own;
  struct stat& st = described ? *described : own;
  if (::fstat(fd, &st) != 0) {
    SetReason(reason, errno);
    ::close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    if (reason) *reason = NotRegularFileReason(KindOf(st.st_mode));
    ::close(fd);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return true;
}

// Reads everything from fd into contents; errno is set on failure.
bool ReadAll(int fd, std::string* contents) {
  contents->clear();
  // The whole file is taken at once, so a large one is not copied while it grows.
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) contents->reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    contents->append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

bool PosixEnv::ReadFile(const std::string& path, std::string* contents, std::string* reason) {
  // A named pipe put under the name would hold the open, and the process, for good.
  int fd = ::open(path.c_str(), O_RDONLY | kNoWaitFlags);
  if (fd < 0) {
    SetReason(reason, errno);
    return false;
  }
  if (!KeepIfRegular(fd, reason)) return false;
  const bool ok = ReadAll(fd, contents);
  if (!ok) SetReason(reason, errno);
  ::close(fd);
  return ok;
}

namespace {

// A new file beside path under an unpredictable name, created only where nothing (a link
// neither) stands, with the given mode less the creation mask. Returns the descriptor,
// or -1 with errno set.
int CreateBeside(const std::string& path, mode_t mode, std::string* temp) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = path + ".tmp";
    for (int i = 0; i < 6; ++i) *temp += kLetters[random() % (sizeof kLetters - 1)];
    int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Replaces the entry at path (whatever it is) with a new regular file holding contents.
bool ReplaceEntry(const std::string& path, std::string_view contents, std::string* reason) {
  // Keep the permissions of the regular file being replaced when it is the caller's own;
  // a new file gets the usual ones. A link's own mode says nothing, and another account's
  // file (put there by whoever may write the folder) must not choose who may read ours.
  struct stat st;
  const bool keep_mode =
      ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
  std::string temp;
  int fd = CreateBeside(path, 0644, &temp);
  if (fd < 0) {
    SetReason(reason, errno);
    return false;
  }
  bool ok = (!keep_mode || ::fchmod(fd, st.st_mode & 07777) == 0) &&
            WriteAll(fd, contents.data(), contents.size()) && ::fsync(fd) == 0;
  int error = errno;
  ok = (::close(fd) == 0) && ok;
  // rename replaces the entry under the name, a link itself, never what it leads to.
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
  if (ok) error = errno;
  ::unlink(temp.c_str());
  SetReason(reason, error);
  return false;
}

// The file a chain of symbolic links ends at (path itself when it is no link), also when
// that file does not exist yet. A relative link is read against its own folder.
bool FinalTarget(const std::string& path, std::string* target, int* error) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = current;
      return true;
    }
    std::vector<char> buffer(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size());
    if (n < 0) {
      *error = errno;
      return false;
    }
    std::string link(buffer.data(), static_cast<size_t>(n));
    current = !link.empty() && link[0] == '/' ? link : FolderPartOf(current) + link;
  }
  *error = ELOOP;
  return false;
}

}  // namespace

bool PosixEnv::WriteFileAtomic(const std::string& path, std::string_view contents,
                               std::string* reason) {
  return ReplaceEntry(path, contents, reason);
}

bool PosixEnv::WriteFileAtomicThroughLinks(const std::string& given_path, std::string_view contents,
                                           std::string* reason) {
  std::string path;
  int link_error = 0;
  if (!FinalTarget(given_path, &path, &link_error)) {
    SetReason(reason, link_error);
    return false;
  }
  return ReplaceEntry(path, contents, reason);
}

bool PosixEnv::GetFileInfo(const std::string& path, FileInfo* info) {
  return FillInfo(path, FileNameOf(path), info);
}

bool PosixEnv::ListDirectory(const std::string& folder, std::vector<FileInfo>* entries,
                             std::string* reason) {
  entries->clear();
  std::string base = folder.empty() ? std::string(".") : folder;
  DIR* dir = ::opendir(base.c_str());
  if (!dir) {
    SetReason(reason, errno);
    return false;
  }
  while (struct dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    FileInfo info;
    if (FillInfo(JoinPath(base, name), name, &info)) entries->push_back(std::move(info));
  }
  ::closedir(dir);
  SortByUpperCasedName(entries);
  return true;
}

std::unique_ptr<Folder> PosixEnv::OpenFolder(const std::string& path, std::string* reason) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | kNoWaitFlags);
  if (fd < 0) {
    SetReason(reason, errno);
    return nullptr;
  }
  return std::make_unique<PosixFolder>(fd, path);
}

std::unique_ptr<Folder> PosixEnv::OpenFolderAt(Folder& folder, const std::string& relative,
                                               std::string* reason) {
  int fd = OpenFolderBelow(FdOf(folder), relative);
  if (fd < 0) {
    SetReason(reason, errno);
    return nullptr;
  }
  return std::make_unique<PosixFolder>(
      fd, relative.empty() ? folder.Path() : JoinPath(folder.Path(), relative));
}

bool PosixEnv::ListFolder(Folder& folder, std::vector<FileInfo>* entries,
                          std::vector<EntryFailure>* failures, std::string* reason) {
  entries->clear();
  failures->clear();
  // The listing gets a descriptor of its own, since closing the listing closes it.
  int fd = ::openat(FdOf(folder), ".", O_RDONLY | O_DIRECTORY | kNoWaitFlags);
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (!dir) {
    SetReason(reason, errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  for (;;) {
    errno = 0;
    struct dirent* entry = ::readdir(dir);
    if (!entry) break;
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat lst;
    if (::fstatat(fd, name.c_str(), &lst, AT_SYMLINK_NOFOLLOW) != 0) {
      failures->push_back({name, ErrnoText(errno)});
      continue;
    }
    FileInfo info;
    DescribeEntry(name, lst, lst, &info);
    entries->push_back(std::move(info));
  }
  int error = errno;
  ::closedir(dir);
  if (error != 0) {
    SetReason(reason, error);
    return false;
  }
  SortByUpperCasedName(entries);
  return true;
}

bool PosixEnv::GetFileInfoAt(Folder& folder, const std::string& relative, FileInfo* info,
                             std::string* reason) {
  struct stat lst;
  if (relative.empty()) {
    if (::fstat(FdOf(folder), &lst) != 0) {
      SetReason(reason, errno);
      return false;
    }
    DescribeEntry(FileNameOf(folder.Path()), lst, lst, info);
    return true;
  }
  std::string name;
  int parent = OpenParentOf(folder, relative, &name);
  bool ok = parent >= 0 && ::fstatat(parent, name.c_str(), &lst, AT_SYMLINK_NOFOLLOW) == 0;
  int error = errno;
  if (parent >= 0) ::close(parent);
  if (!ok) {
    SetReason(reason, error);
    return false;
  }
  DescribeEntry(name, lst, lst, info);
  return true;
}

bool PosixEnv::ResolvePathAt(Folder& folder, const std::string& name, std::string* resolved,
                             std::string* reason) {
  // The system's link to the open folder stands for its path, however long.
  std::string through = "/proc/self/fd/" + std::to_string(FdOf(folder));
  if (!name.empty()) through = JoinPath(through, name);
  char* real = ::realpath(through.c_str(), nullptr);
  if (!real) {
    SetReason(reason, errno);
    return false;
  }
  *resolved = real;
  std::free(real);
  return true;
}

std::unique_ptr<File> PosixEnv::OpenFileAt(Folder& folder, const std::string& relative,
                                           std::string* reason) {
  std::string name;
  int parent = OpenParentOf(folder, relative, &name);
  if (parent < 0) {
    SetReason(reason, errno);
    return nullptr;
  }
  // Whatever is not a regular file is not even opened (a device may act on an open);
  // one swapped in after this look is caught after the open, which cannot wait.
  struct stat st;
  if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    SetReason(reason, errno);
    ::close(parent);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    if (reason) *reason = NotRegularFileReason(KindOf(st.st_mode));
    ::close(parent);
    return nullptr;
  }
  int fd = ::openat(parent, name.c_str(), O_RDONLY | O_NOFOLLOW | kNoWaitFlags);
  int error = errno;
  ::close(parent);
  if (fd < 0) {
    SetReason(reason, error);
    return nullptr;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = errno;
    ::close(fd);
    if (!S_ISREG(st.st_mode)) {
      if (reason) *reason = NotRegularFileReason(KindOf(st.st_mode));
    } else {
      SetReason(reason, error);
    }
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd);
}

std::unique_ptr<File> PosixEnv::CreateFileAt(Folder& folder, const std::string& name,
                                             std::string* reason) {
  if (!IsOneName(name, reason)) return nullptr;
  const int fd = ::openat(FdOf(folder), name.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | kNoWaitFlags, 0600);
  if (fd < 0) {
    SetReason(reason, errno);
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd);
}

std::unique_ptr<Folder> PosixEnv::MakeFolderAt(Folder& folder, const std::string& name,
                                               std::string* reason) {
  if (!IsOneName(name, reason)) return nullptr;
  if (::mkdirat(FdOf(folder), name.c_str(), 0700) != 0) {
    SetReason(reason, errno);
    return nullptr;
  }
  return OpenFolderAt(folder, name, reason);
}

bool PosixEnv::RemoveEntryAt(Folder& folder, const std::string& name, std::string* reason) {
  if (!IsOneName(name, reason)) return false;
  struct stat st;
  if (::fstatat(FdOf(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      ::unlinkat(FdOf(folder), name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0) {
    SetReason(reason, errno);
    return false;
  }
  return true;
}

std::unique_ptr<File> PosixEnv::OpenFile(const std::string& path, OpenMode mode,
                                         std::string* reason) {
  // The files opened by name are the run's own, in folders others may write to: a link
  // put under such a name would aim the open at a file of its maker's choice.
  int flags = O_CLOEXEC | O_NOFOLLOW;
  switch (mode) {
    case OpenMode::kRead:
      flags |= O_RDONLY;
      break;
    case OpenMode::kReadWrite:
      flags |= O_RDWR;
      break;
    case OpenMode::kCreate:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
    case OpenMode::kCreateNew:
      flags |= O_RDWR | O_CREAT | O_EXCL;
      break;
  }
  // What is made is made for its owner alone: the run's archives and log hold the
  // database. A named pipe put under the name would hold the open for good, so the open
  // never waits and only a regular file is kept.
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) {
    SetReason(reason, errno);
    return nullptr;
  }
  if (!KeepIfRegular(fd, reason)) return nullptr;
  return std::make_unique<PosixFile>(fd);
}

namespace {
// Creates "<prefix>XXXXXX.tmp" in folder as CreateTempFile promises. Returns the
// descriptor, or -1 with errno set.
int MakeTempFile(const std::string& folder, const std::string& prefix, std::string* path) {
  std::string name = JoinPath(folder, prefix + "XXXXXX.tmp");
  // mkostemps creates with O_EXCL and mode 0600: a link under the name is never followed.
  int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
  if (fd < 0) return fd;
  *path = name;
  // The lock marks the file as in use for as long as any process holds it open, so that
  // a later run's clean-up never takes it for a leftover. A file system without locks
  // leaves the file unmarked.
  ::flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}

// Copies everything from in to out and flushes out to disk; errno is set on failure.
bool CopyContents(int in, int out) {
  std::vector<char> buffer(1 << 20);
  Env* current = Env::Current();
  for (;;) {
    // A copy to a slow network share may take hours: it gives up between pieces once
    // the run must stop.
    if (current->StopRequested()) {
      errno = ECANCELED;
      return false;
    }
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    if (!WriteAll(out, buffer.data(), static_cast<size_t>(n))) return false;
  }
  return ::fsync(out) == 0;
}
}  // namespace

std::unique_ptr<File> PosixEnv::CopyToTempFile(const std::string& from, const std::string& folder,
                                               const std::string& prefix, std::string* path,
                                               std::string* reason) {
  // The source is read only when it is a regular file reached without a final link.
  int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | kNoWaitFlags);
  struct stat st;
  if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    int error = errno;
    struct stat lst;
    if (::lstat(from.c_str(), &lst) == 0 && !S_ISREG(lst.st_mode)) {
      if (reason) *reason = NotRegularFileReason(KindOf(lst.st_mode));
    } else {
      SetReason(reason, error);
    }
    if (in >= 0) ::close(in);
    return nullptr;
  }
  std::string name;
  int out = MakeTempFile(folder, prefix, &name);
  if (out < 0) {
    SetReason(reason, errno);
    ::close(in);
    return nullptr;
  }
  bool ok = CopyContents(in, out);
  int error = errno;
  ::close(in);
  if (!ok) {
    ::close(out);
    ::unlink(name.c_str());
    SetReason(reason, error);
    return nullptr;
  }
  *path = name;
  return std::make_unique<PosixFile>(out);
}

namespace {

// Sets the permission bits of the regular file at path, following no final link.
bool SetRegularFileMode(const std::string& path, mode_t mode, std::string* reason) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    SetReason(reason, errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    if (reason) *reason = NotRegularFileReason(KindOf(st.st_mode));
    return false;
  }
  // The look above and the open below may see different entries: the open follows no
  // link and cannot wait, and what it opened is looked at again.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | kNoWaitFlags);
  if (fd < 0) {
    SetReason(reason, errno);
    return false;
  }
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fchmod(fd, mode) == 0;
  int error = errno;
  ::close(fd);
  if (ok) return true;
  if (!S_ISREG(st.st_mode)) {
    if (reason) *reason = NotRegularFileReason(KindOf(st.st_mode));
  } else {
    SetReason(reason, error);
  }
  return false;
}

}  // namespace

bool PosixEnv::GivePermissionsOf(const FileInfo& model, const std::string& path,
                                 std::string* reason) {
  return SetRegularFileMode(path, static_cast<mode_t>(model.permissions & 07777), reason);
}

bool PosixEnv::FreeBytes(const std::string& path, int64_t* bytes) {
  struct statvfs st;
  if (::statvfs(path.c_str(), &st) != 0) return false;
  *bytes = static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
  return true;
}

bool PosixEnv::IsNetworkPath(const std::string& path) {
  struct statfs fs;
  struct stat st;
  if (::statfs(path.c_str(), &fs) != 0 || ::stat(path.c_str(), &st) != 0) return false;
  std::string mountinfo;
  ReadFile("/proc/self/mountinfo", &mountinfo, nullptr);
  return IsNetworkFileSystem(static_cast<unsigned long>(fs.f_type),
                             MountTypeOf(mountinfo, major(st.st_dev), minor(st.st_dev)));
}

bool PosixEnv::IsRemovableDrive(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  // /sys/dev/block/MAJOR:MINOR names the partition; its parent (or itself, for a whole
  // disk) carries the "removable" flag.
  std::string base =
      "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
  for (const char* candidate : {"/removable", "/../removable"}) {
    std::ifstream in(base + candidate);
    char flag = '0';
    if (in >> flag) return flag == '1';
  }
  return false;
}

namespace {

// flock on the lock file's own descriptor: the lock goes with the descriptor when the
// process ends, however it ends.
class PosixFileLock : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}
  ~PosixFileLock() override { ::close(fd_); }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<FileLock> PosixEnv::LockFile(const std::string& path, bool* busy,
                                             std::string* reason) {
  *busy = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | kNoWaitFlags, 0600);
  if (fd < 0) {
    SetReason(reason, errno);
    return nullptr;
  }
  struct stat st;
  if (!KeepIfRegular(fd, reason, &st)) return nullptr;
  // A file that another account made, or may open, would let that account hold the lock.
  // It is refused, not mended: it may be a second name of some other file.
  if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    if (reason) *reason = "the lock file is not this account's own";
    ::close(fd);
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *busy = errno == EWOULDBLOCK;
    SetReason(reason, errno);
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixFileLock>(fd);
}

void PosixEnv::WriteSystemLog(const std::string& program, const std::string& line, bool error) {
  static std::string identity;
  identity = program;  // openlog keeps the pointer
  ::openlog(identity.c_str(), LOG_PID, LOG_USER);
  ::syslog(error ? LOG_ERR : LOG_INFO, "%s", line.c_str());
  ::closelog();
}

std::string PosixEnv::FullPath(const std::string& path) {
  return PathFrom(CurrentDirectory(), path);
}

std::string PosixEnv::TempFolder() {
  std::string folder = GetEnvVar("TMPDIR");
  if (folder.empty() || !DirectoryExists(folder)) folder = "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::unique_ptr<File> PosixEnv::CreateTempFile(const std::string& folder, const std::string& prefix,
                                               std::string* path, std::string* reason) {
  int fd = MakeTempFile(folder, prefix, path);
  if (fd < 0) {
    SetReason(reason, errno);
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd);
}

bool PosixEnv::DeleteUnusedFile(const std::string& path, bool* in_use, std::string* reason) {
  *in_use = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | kNoWaitFlags);
  if (fd < 0) {
    SetReason(reason, errno);
    return false;
  }
  struct stat open_st;
  if (!KeepIfRegular(fd, reason, &open_st)) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *in_use = errno == EWOULDBLOCK;
    SetReason(reason, errno);
    ::close(fd);
    return false;
  }
  // Only the file just found unused goes, not one put under its name since.
  struct stat named_st;
  bool same = ::lstat(path.c_str(), &named_st) == 0 && open_st.st_dev == named_st.st_dev &&
              open_st.st_ino == named_st.st_ino;
  bool ok = same && ::unlink(path.c_str()) == 0;
  int error = same ? errno : ENOENT;
  ::close(fd);
  if (!ok) SetReason(reason, error);
  return ok;
}

namespace {

// The numeric user and group ids of the user with the given id; false when there is none.
bool AccountOf(int64_t uid, uid_t* user, gid_t* group) {
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      !found) {
    return false;
  }
  *user = found->pw_uid;
  *group = found->pw_gid;
  return true;
}

// Opens the entry name of the folder fd as a folder without following a link, making it
// (for the owner alone, then handed to user and group) where nothing stands. Returns the
// descriptor, or -1 with errno set.
int OpenOrMakeFolderAt(int fd, const std::string& name, uid_t user, gid_t group) {
  const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | kNoWaitFlags;
  int folder = ::openat(fd, name.c_str(), flags);
  if (folder >= 0 || errno != ENOENT) return folder;
  if (::mkdirat(fd, name.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  // Whatever stands there now is opened without following it; a folder that someone put
  // in place of ours is theirs already.
  folder = ::openat(fd, name.c_str(), flags);
  if (folder >= 0 && ::fchown(folder, user, group) != 0) {
    int error = errno;
    ::close(folder);
    errno = error;
    return -1;
  }
  return folder;
}

}  // namespace

// Applications keep each user's settings in files of the user's home here.
bool PosixEnv::ReadApplicationRegistry(const std::string&, const std::string&, const std::string&,
                                       const std::vector<std::string>&,
                                       std::vector<std::string>* values, std::string* reason) {
  values->clear();
  if (reason) *reason = kNoRegistry;
  return false;
}

bool PosixEnv::ReadOrCreateFileBelow(const std::string& base, const std::string& relative,
                                     std::string* contents, std::string* reason) {
  const int64_t owner = InvokingUserId().value_or(static_cast<int64_t>(::geteuid()));
  uid_t user = 0;
  gid_t group = 0;
  if (!AccountOf(owner, &user, &group)) {
    if (reason) *reason = "no user " + std::to_string(owner);
    return false;
  }
  int folder = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | kNoWaitFlags);
  size_t at = 0;
  std::string name;
  for (;;) {
    if (folder < 0) {
      SetReason(reason, errno);
      return false;
    }
    const size_t end = relative.find(kPathSeparator, at);
    name = relative.substr(at, end == std::string::npos ? end : end - at);
    if (end == std::string::npos) break;
    at = end + 1;
    if (name.empty()) continue;
    int next = OpenOrMakeFolderAt(folder, name, user, group);
    int error = errno;
    ::close(folder);
    errno = error;
    folder = next;
  }
  int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    const bool given = ::fchown(fd, user, group) == 0;
    int error = errno;
    ::close(fd);
    ::close(folder);
    contents->clear();
    if (!given) SetReason(reason, error);
    return given;
  }
  fd = errno == EEXIST ? ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | kNoWaitFlags) : -1;
  int error = errno;
  ::close(folder);
  if (fd < 0) {
    SetReason(reason, error);
    return false;
  }
  struct stat st;
  if (!KeepIfRegular(fd, reason, &st)) return false;
  // Another account's file (a hard link to one among them) is not read on its behalf.
  if (st.st_uid != user) {
    if (reason) *reason = "the file belongs to another account";
    ::close(fd);
    return false;
  }
  const bool ok = ReadAll(fd, contents);
  if (!ok) SetReason(reason, errno);
  ::close(fd);
  return ok;
}

bool PosixEnv::ChangeOwner(const std::string& path, int64_t uid, std::string* reason) {
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      !found) {
    SetReason(reason, ENOENT);
    return false;
  }
  if (::chown(path.c_str(), found->pw_uid, found->pw_gid) == 0) return true;
  SetReason(reason, errno);
  return false;
}

bool PosixEnv::SetPermissions(const std::string& path, uint32_t permissions, std::string* reason) {
  if (::chmod(path.c_str(), static_cast<mode_t>(permissions & 07777)) == 0) return true;
  SetReason(reason, errno);
  return false;
}

namespace {

// The group of the Firebird server's account, which writes the nightly backup file.
constexpr char kServerGroup[] = "firebird";
// The server's folder: owner and group read, write and pass through; nobody else.
constexpr mode_t kServerFolderMode = 0770;
// A finished file the server made: its owner reads and writes, its group reads.
constexpr mode_t kClosedFileMode = 0640;
constexpr mode_t kPrivateFileMode = 0600;

// Gives a file or folder to the group of that name; false when the system has no such
// group or the change fails.
bool ChangeGroup(const std::string& path, const std::string& group) {
  struct group entry;
  struct group* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getgrnam_r(group.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
    return false;
  }
  return ::chown(path.c_str(), static_cast<uid_t>(-1), found->gr_gid) == 0;
}

}  // namespace

bool PosixEnv::MakeFolderForServer(const std::string& path, std::string* reason) {
  if (!MakeFolder(path, reason) || !SetPermissions(path, kServerFolderMode, reason)) {
    return false;
  }
  // On a system without the server's group the folder stays its owner's alone.
  ChangeGroup(path, kServerGroup);
  return true;
}

bool PosixEnv::CloseFileToOthers(const std::string& path, std::string* reason) {
  return SetRegularFileMode(path, kClosedFileMode, reason);
}

bool PosixEnv::ShareFileWithServer(const std::string& path, std::string* reason) {
  // The file goes to the server's group through a descriptor that follows no link; on a
  // system without that group the file stays its owner's alone.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | kNoWaitFlags);
  if (fd < 0) {
    SetReason(reason, errno);
    return false;
  }
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0;
  int error = errno;
  if (ok && !S_ISREG(st.st_mode)) {
    if (reason) *reason = NotRegularFileReason(KindOf(st.st_mode));
    ::close(fd);
    return false;
  }
  struct group entry;
  struct group* found = nullptr;
  std::vector<char> buffer(16384);
  if (ok && ::getgrnam_r(kServerGroup, &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found) {
    ok = ::fchown(fd, static_cast<uid_t>(-1), found->gr_gid) == 0;
    error = errno;
  }
  if (ok) {
    ok = ::fchmod(fd, found ? kClosedFileMode : kPrivateFileMode) == 0;
    error = errno;
  }
  ::close(fd);
  if (!ok) SetReason(reason, error);
  return ok;
}

bool PosixEnv::MakeFilePrivate(const std::string& path, std::string* reason) {
  return SetPermissions(path, kPrivateFileMode, reason);
}

bool PosixEnv::IsOwnEntry(const FileInfo& info) {
  return info.owner == UserId();
}

// Root's alone: owned by root, and neither its group nor others may write it.
namespace {

// "<owner>, <permissions>" of an entry: the owner's name or number, the bits in octal.
std::string OwnerAndMode(const FileInfo& info) {
  std::string owner = Env::Current()->UserName(info.owner);
  if (owner.empty()) owner = std::to_string(info.owner);
  char mode[16];
  std::snprintf(mode, sizeof(mode), "%04o", static_cast<unsigned>(info.permissions & 07777));
  return owner + ", " + mode;
}

}  // namespace

std::string PosixEnv::ChangeableByOthers(const std::string& path, ReliedOn) {
  FileInfo info;
  if (!Env::Current()->GetFileInfo(path, &info)) return "unknown, unknown";
  if (info.owner == 0 && (info.permissions & 0022) == 0) return std::string();
  return OwnerAndMode(info);
}

std::string PosixEnv::ReadableByOthers(const std::string& path) {
  FileInfo info;
  if (!Env::Current()->GetFileInfo(path, &info)) return "unknown, unknown";
  const uint32_t mode = info.permissions & 07777;
  if (info.owner == 0 && (mode == 0600 || mode == 0400)) return std::string();
  return OwnerAndMode(info);
}

namespace {

// The iconv name of an encoding.
const char* CharsetOf(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8:
      return "UTF-8";
    case TextEncoding::kOemCodePage:
      return "CP437";
    case TextEncoding::kAnsiCodePage:
      return "CP1252";
  }
  return "UTF-8";
}

// Converts text between character sets by their iconv names; false when a character has
// no exact counterpart.
bool ConvertByName(std::string_view text, const std::string& from_charset,
                   const std::string& to_charset, std::string* result) {
  iconv_t cd = ::iconv_open(to_charset.c_str(), from_charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  result->clear();
  std::string input(text);
  char* in = input.data();
  size_t in_left = input.size();
  char buffer[1024];
  bool ok = true;
  while (in_left > 0) {
    char* out = buffer;
    size_t out_left = sizeof(buffer);
    size_t n = ::iconv(cd, &in, &in_left, &out, &out_left);
    result->append(buffer, sizeof(buffer) - out_left);
    if (n == static_cast<size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
    if (n != static_cast<size_t>(-1) && n > 0) {
      ok = false;  // an irreversible (approximated) conversion
      break;
    }
  }
  ::iconv_close(cd);
  return ok;
}

}  // namespace

bool PosixEnv::ConvertText(std::string_view text, TextEncoding from, TextEncoding to,
                           std::string* result) {
  return ConvertByName(text, CharsetOf(from), CharsetOf(to), result);
}

bool PosixEnv::ConvertTextBestFit(std::string_view text, TextEncoding from, TextEncoding to,
                                  std::string* result) {
  if (ConvertText(text, from, to, result)) return true;
  if (from != TextEncoding::kUtf8) return false;
  const std::string from_charset = CharsetOf(from);
  const std::string to_charset = CharsetOf(to);
  // Character by character: an exact conversion, else the system's transliteration when
  // it gives one single character other than the "?" that stands for none.
  result->clear();
  size_t at = 0;
  while (at < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
    if (at + length > text.size()) return false;
    std::string_view one = text.substr(at, length);
    std::string converted;
    if (!ConvertByName(one, from_charset, to_charset, &converted)) {
      iconv_t cd = ::iconv_open((to_charset + "//TRANSLIT").c_str(), from_charset.c_str());
      if (cd == reinterpret_cast<iconv_t>(-1)) return false;
      std::string input(one);
      char* in = input.data();
      size_t in_left = input.size();
      char buffer[16];
      char* out = buffer;
      size_t out_left = sizeof(buffer);
      size_t n = ::iconv(cd, &in, &in_left, &out, &out_left);
      ::iconv_close(cd);
      size_t produced = sizeof(buffer) - out_left;
      if (n == static_cast<size_t>(-1) || produced != 1 || buffer[0] == '?') return false;
      converted.assign(buffer, 1);
    }
    result->append(converted);
    at += length;
  }
  return true;
}

bool PosixEnv::AskForMedium(const std::string&, const std::string&) {
  return false;
}

void* PosixEnv::LoadSharedLibrary(const std::string& name, std::string* reason) {
  void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle && reason) {
    const char* error = ::dlerror();
    *reason = error ? error : "cannot load library";
  }
  return handle;
}

void* PosixEnv::LibrarySymbol(void* library, const std::string& name) {
  return library ? ::dlsym(library, name.c_str()) : nullptr;
}

Env* Env::Default() {
  static PosixEnv env;
  return &env;
}

}  // namespace orv
