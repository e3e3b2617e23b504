// Env: everything the system needs from the operating system, behind one interface.
//
// Code above platform/ never calls POSIX (or Win32) directly; it asks Env::Current().
// The real programs use the POSIX implementation; tests install a forwarding wrapper
// (platform/test_env.h) that overrides a few calls to inject faults or fix the clock.
//
// Member names avoid those that <windows.h> defines as macros (DeleteFile, CreateDirectory,
// LoadLibrary, SetCurrentDirectory), so that the Windows implementation can include it.
//
// Paths are 8-bit text passed through unchanged (UTF-8 on Linux). Failures of file
// operations are returned as false with the system's reason text in *reason when the
// caller passes one; the layers above decide which of them are errors.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/daily_task.h"

namespace orv {

// The encodings text is converted between: UTF-8, which the program holds text in, and
// the system's two code pages for names that older programs read (on Linux, where no
// such setting exists, those of a Western European Windows: CP437 and CP1252).
enum class TextEncoding { kUtf8, kOemCodePage, kAnsiCodePage };

// How an attempt to start this program again with administrator rights ended.
enum class ElevationOutcome {
  kStarted,     // the elevated copy ran, and has ended
  kDeclined,    // the administrator dismissed the prompt, or was not authorized
  kNoAgent,     // nothing in this session could ask for the password
  kNotStarted,  // the system's elevation could not be started or reach its service
};

// A broken-down local date and time, with milliseconds.
struct LocalTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// Texts of the user's locale that dates and numbers are rendered with. Where the
// locale defines none (the C locale of a scheduled job) the English conventions hold.
struct LocaleInfo {
  std::vector<std::string> short_months;  // 12 names, "Jan".."Dec"
  std::vector<std::string> long_months;   // 12 names, "January".."December"
  std::string time_separator = ":";
  std::string decimal_separator = ".";
  std::string thousands_separator = ",";

  // The English conventions: "Jan".."Dec", "January".."December", ":", "." and ",".
  static LocaleInfo English() {
    return LocaleInfo{
        {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
        {"January", "February", "March", "April", "May", "June", "July", "August", "September",
         "October", "November", "December"}};
  }
};

// How the trust walk relies on an entry it judges.
enum class ReliedOn {
  kEntry,        // the entry itself, or the folder it is named in: nothing there may change
  kFolderAbove,  // a folder further up: only the entries that stand in it are relied on
};

// The attribute word of a directory entry, as the zip format and the file searches
// know it. On POSIX it is synthesised from the entry's mode and name.
enum FileAttribute : uint32_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

// What a directory entry is.
enum class FileKind {
  kRegular,
  kFolder,
  kLink,  // a symbolic link (or, from a call that follows links, one that leads nowhere)
  kNamedPipe,
  kSocket,
  kCharacterDevice,
  kBlockDevice,
  kOther,
};

// The kind in words, as messages name it: "named pipe", "socket", "character device"...
const char* FileKindName(FileKind kind);
// Why an entry of that kind is neither read nor archived: "not a regular file (<kind>)".
std::string NotRegularFileReason(FileKind kind);

struct FileInfo {
  std::string name;         // the entry's name as found on disk (no folder)
  uint32_t attributes = 0;  // FileAttribute bits
  int64_t size = 0;         // bytes; 0 for folders
  int64_t modified = 0;     // last-write time, seconds since the Unix epoch
  bool is_symlink = false;  // the entry itself is a symbolic link
  // What attributes, size and time describe: the link's target for the calls that follow
  // a final link, the link itself (kLink) for those that do not.
  FileKind kind = FileKind::kRegular;
  std::string identity;      // device and inode, in the form File::Identity() gives them
  int64_t owner = -1;        // numeric user id of the owner of what the details describe
  uint32_t permissions = 0;  // its permission bits, as the octal 07777 of POSIX modes
  // Where the system names accounts and their rights by security identifiers (Windows):
  // the owner's ("S-1-5-32-544") and the access control list in the system's text form
  // ("D:P(A;;FA;;;SY)..."). Empty elsewhere, and where they could not be read.
  std::string owner_sid;
  std::string access_list;
};

// An open folder. Entries below it are reached relative to it, so that neither the
// length of their path nor a folder on the way swapped for a link changes what is reached.
class Folder {
 public:
  virtual ~Folder() = default;
  // The path the folder was reached by, for messages.
  virtual const std::string& Path() const = 0;
};

// An entry of a folder whose details could not be read.
struct EntryFailure {
  std::string name;
  std::string reason;
};

// An open file. Reads and writes return the number of bytes moved; a short count
// means an error or the end of the file.
class File {
 public:
  virtual ~File() = default;
  virtual size_t Read(void* buffer, size_t count) = 0;
  virtual size_t Write(const void* buffer, size_t count) = 0;
  virtual bool Seek(int64_t position) = 0;
  virtual int64_t Position() = 0;
  virtual int64_t Size() = 0;
  virtual bool Truncate(int64_t size) = 0;
  // The device and inode (or the platform's equivalent) that identify the file.
  virtual std::string Identity() = 0;
  // The system's reason for the last read or write that moved fewer bytes than asked.
  virtual std::string LastError() = 0;
  // Gives the open file a further name, path, reached through this descriptor and not
  // through any name the file has: only where nothing (a link neither) stands under
  // path. False with the reason otherwise, and when path lies on another volume.
  virtual bool LinkAs(const std::string& path, std::string* reason = nullptr) = 0;
};

// An exclusive lock, held until the object is destroyed (or the process ends).
class FileLock {
 public:
  virtual ~FileLock() = default;
};

enum class OpenMode {
  kRead,       // existing file, reading only
  kReadWrite,  // existing file, reading and writing
  kCreate,     // create or truncate, reading and writing
  kCreateNew,  // create, readable by its owner alone; fails when anything (a link among
               // them) stands under the name
};

class Env {
 public:
  virtual ~Env() = default;

  // The environment in force: the POSIX one unless a test installed another.
  static Env* Current();
  // Installs env (not owned) as the current one; nullptr restores the default.
  static void SetCurrent(Env* env);
  static Env* Default();

  // --- Process -------------------------------------------------------------
  // Full path of the running executable.
  virtual std::string ExecutablePath() = 0;
  virtual std::string CurrentDirectory() = 0;
  virtual bool ChangeCurrentFolder(const std::string& path, std::string* reason = nullptr) = 0;
  // Sleeps; a sleep returns early once a stop is requested (StopRequested).
  virtual void SleepMs(int milliseconds) = 0;
  // A short audible signal; never a byte into standard output.
  virtual void Beep() = 0;
  // Writes text to standard output and flushes it at once.
  virtual void WriteToConsole(std::string_view text) = 0;
  // Writes text to standard error and flushes it at once.
  virtual void WriteConsoleError(std::string_view text) = 0;
  // The arguments the program was started with (argv[1] onwards), as UTF-8: on Windows read
  // from the wide command line, since argv holds them in the system's code page.
  virtual std::vector<std::string> ProgramArguments(int argc, const char* const* argv) = 0;
  // Whether standard output goes to a terminal (a console window), where a person watches
  // it, rather than to a file or a pipe.
  virtual bool StandardOutputIsTerminal() = 0;
  // Ends the process at once with the given code after flushing standard output.
  // Test environments throw ProcessExit instead.
  [[noreturn]] virtual void ExitProcess(int code) = 0;
  // This machine's host name.
  virtual std::string HostName() = 0;
  // The value of an environment variable; empty when unset.
  virtual std::string GetEnvVar(const std::string& name) = 0;
  // Whether the process runs with administrator rights (effective user id 0 on POSIX).
  virtual bool IsElevated() = 0;
  // The numeric id of the user the process acts as (its effective user id).
  virtual int64_t UserId() = 0;
  // From now on, files and folders the process creates are open to their owner alone
  // (a creation mask of 077), whatever a creating call asks for.
  virtual void MakeNewFilesPrivate() = 0;
  // Starts a program with the caller's environment and current folder (argv[0] is looked
  // up on PATH when it holds no separator), waits for it to end and gives its exit code
  // (128 + the signal number when a signal ended it). False with the reason when the
  // program cannot be started. With error_output, what the program writes to its
  // standard error still reaches this process's as it comes, and the first
  // kKeptErrorOutput bytes of it are kept in *error_output; what the program's own
  // children write there after it has ended is neither waited for nor kept.
  static constexpr size_t kKeptErrorOutput = 4096;
  virtual bool RunProcess(const std::vector<std::string>& argv, int* exit_code,
                          std::string* reason = nullptr, std::string* error_output = nullptr) = 0;
  // The home folder of the user with the given numeric id; empty when there is none.
  virtual std::string HomeFolderOfUser(int64_t uid) = 0;
  // The home folder of the user who started this process: the one an elevation tool
  // (pkexec, sudo) started it for, else its own.
  virtual std::string InvokingUserHome() = 0;
  // The account name of the user with the given numeric id; empty when there is none.
  virtual std::string UserName(int64_t uid) = 0;
  // Takes an exclusive lock on the file at path without waiting, creating the file
  // (readable by its owner alone) where nothing stands. Only a regular file of the
  // calling user's that no other account may open, reached without a final link, is
  // locked, so that no other account can hold the lock. nullptr with
  // the reason otherwise; *busy tells whether another process (or another lock of this
  // one) holds the lock.
  virtual std::unique_ptr<FileLock> LockFile(const std::string& path, bool* busy,
                                             std::string* reason = nullptr) = 0;
  // Writes one line to the system log under the given program name, as an error or as
  // information.
  virtual void WriteSystemLog(const std::string& program, const std::string& line, bool error) = 0;
  // Sets an environment variable of this process; programs it starts inherit it.
  virtual bool SetEnvVar(const std::string& name, const std::string& value) = 0;

  // --- Services ----------------------------------------------------------------
  // Whether the service that starts daily tasks runs on this machine.
  virtual bool IsSchedulerRunning() = 0;
  // Registers task with the system, run as the administrator from a working folder of
  // its own, replacing an earlier task of the same name. Needs administrator rights.
  // False with the reason, in words an administrator can act on, when the task is not in
  // place (no service runs to start it among them).
  virtual bool ScheduleDailyTask(const DailyTask& task, std::string* reason) = 0;
  // Reads back the daily task registered under name, as the system will run it: true
  // with *task set, or true with *task empty when no task of that name is registered.
  // False with the reason, in words an administrator can act on, when the system holds
  // something under that name that cannot be read or is not a daily task as
  // ScheduleDailyTask registers it.
  virtual bool ReadDailyTask(const std::string& name, std::optional<DailyTask>* task,
                             std::string* reason) = 0;
  // Starts this program again, without arguments, with administrator rights, which the
  // system asks the administrator for, and waits until that copy ends. Says whether the
  // copy ran, and if not, why.
  virtual ElevationOutcome StartElevatedCopy() = 0;
  // What to tell the administrator when StartElevatedCopy gave outcome (anything but
  // kStarted): that this program needs administrator rights, and how to start it with
  // them. The words are the system's own, since each system gives those rights its way.
  virtual std::string ElevationAdvice(ElevationOutcome outcome) = 0;

  // --- Stopping ----------------------------------------------------------------
  // Takes SIGTERM, SIGINT and SIGHUP from every handler, the process's own and any that a
  // loaded library installs: they stay blocked in the calling thread and in every thread
  // started after, and a watcher of the process records the first one that arrives. Call
  // it before the process starts any other thread and before a library is loaded.
  virtual void CatchStopSignals() = 0;
  // The name of the first stop signal caught ("SIGTERM"); empty while none has come.
  virtual std::string CaughtStopSignal() = 0;
  // The moment after which the process must stop waiting for anything.
  void SetDeadline(std::chrono::system_clock::time_point deadline) { deadline_ = deadline; }
  bool DeadlinePassed() { return deadline_ && Clock() >= *deadline_; }
  // A stop signal came or the deadline passed: waits and long loops give up, and the
  // work in progress ends as failed.
  bool StopRequested() { return !CaughtStopSignal().empty() || DeadlinePassed(); }

  // --- Time and locale -----------------------------------------------------
  virtual std::chrono::system_clock::time_point Clock() = 0;
  virtual LocalTime ToLocalTime(std::chrono::system_clock::time_point when) = 0;
  LocalTime Now() { return ToLocalTime(Clock()); }
  virtual LocaleInfo Locale() = 0;

  // --- Files and folders ---------------------------------------------------
  // True for an existing entry that is not a folder.
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool DirectoryExists(const std::string& path) = 0;
  virtual bool RemoveFile(const std::string& path, std::string* reason = nullptr) = 0;
  // Renames from over to, replacing an existing file atomically.
  virtual bool RenameFile(const std::string& from, const std::string& to,
                          std::string* reason = nullptr) = 0;
  // Renames from over to, but only when from names the regular file with the given
  // identity (File::Identity): where the system allows, the two names are exchanged in
  // one step, what arrived under to is checked, and the exchange is undone (to is then as
  // it was) when it is another file; the previous file under to, now under from, is
  // deleted after a good exchange. Elsewhere from is checked just before a plain rename
  // and to just after it. False with the reason otherwise.
  virtual bool RenameFileIfSame(const std::string& from, const std::string& to,
                                const std::string& identity, std::string* reason = nullptr) = 0;
  virtual bool MakeFolder(const std::string& path, std::string* reason = nullptr) = 0;
  // Reads a whole regular file; the open never waits, and anything else is refused with
  // NotRegularFileReason as the reason.
  virtual bool ReadFile(const std::string& path, std::string* contents,
                        std::string* reason = nullptr) = 0;
  // Replaces the file's content atomically: a new temporary file, created beside the name
  // where nothing stood, is written, flushed to disk and renamed over the name itself.
  // Whatever stood under the name (a link among them) is replaced, never written
  // through. The new file keeps the permissions of a regular file of the caller's that it
  // replaces; otherwise it gets the usual ones (0644 less the creation mask).
  virtual bool WriteFileAtomic(const std::string& path, std::string_view contents,
                               std::string* reason = nullptr) = 0;
  // As WriteFileAtomic, but when path is a symbolic link (or a chain of them) the file it
  // ends at is replaced and the link stays as it is: for a file that an administrator
  // chose to keep elsewhere, in folders only root may write.
  virtual bool WriteFileAtomicThroughLinks(const std::string& path, std::string_view contents,
                                           std::string* reason = nullptr) = 0;
  // Attributes, size and time of a path (following a final symbolic link; is_symlink
  // tells whether the path itself is one). name is the last component of path.
  virtual bool GetFileInfo(const std::string& path, FileInfo* info) = 0;
  // Every entry of a folder except "." and "..", sorted by upper-cased name so that
  // listings are the same from run to run.
  virtual bool ListDirectory(const std::string& folder, std::vector<FileInfo>* entries,
                             std::string* reason = nullptr) = 0;
  // Opens a file by path. A final symbolic link is never followed: the open fails. The
  // open never waits, and only a regular file is opened: anything else (a named pipe put
  // under the name) is refused with NotRegularFileReason as the reason.
  virtual std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode,
                                         std::string* reason = nullptr) = 0;

  // --- Folder handles --------------------------------------------------------
  // The calls below name entries relative to an open folder and follow no symbolic link
  // below it. A relative path is one or more names joined by the separator.
  // Opens a folder by path (links on the way are followed).
  virtual std::unique_ptr<Folder> OpenFolder(const std::string& path,
                                             std::string* reason = nullptr) = 0;
  // Opens the folder at relative below folder; an empty relative opens folder again.
  virtual std::unique_ptr<Folder> OpenFolderAt(Folder& folder, const std::string& relative,
                                               std::string* reason = nullptr) = 0;
  // Every entry of the folder except "." and "..", sorted as ListDirectory sorts them
  // and described without following links. Entries whose details cannot be read go to
  // *failures instead. False when the folder cannot be listed at all.
  virtual bool ListFolder(Folder& folder, std::vector<FileInfo>* entries,
                          std::vector<EntryFailure>* failures, std::string* reason = nullptr) = 0;
  // The entry at relative below folder (folder itself when relative is empty),
  // described without following it.
  virtual bool GetFileInfoAt(Folder& folder, const std::string& relative, FileInfo* info,
                             std::string* reason = nullptr) = 0;
  // The absolute path, free of links, that the entry name of folder leads to (folder's
  // own when name is empty).
  virtual bool ResolvePathAt(Folder& folder, const std::string& name, std::string* resolved,
                             std::string* reason = nullptr) = 0;
  // Opens the regular file at relative below folder for reading. Nothing else is opened
  // (a final link neither), and the open never waits: an entry that turns out not to be
  // a regular file is refused with NotRegularFileReason as the reason.
  virtual std::unique_ptr<File> OpenFileAt(Folder& folder, const std::string& relative,
                                           std::string* reason = nullptr) = 0;
  // Makes a new regular file named name (one name, no separator) in folder, readable and
  // writable by its owner alone, only where nothing (a link neither) stands under the
  // name, and gives it open for reading and writing; nullptr with the reason otherwise.
  virtual std::unique_ptr<File> CreateFileAt(Folder& folder, const std::string& name,
                                             std::string* reason = nullptr) = 0;
  // Makes the folder name (one name) in folder, for its owner alone, only where nothing
  // stands under the name, and opens it; nullptr with the reason otherwise.
  virtual std::unique_ptr<Folder> MakeFolderAt(Folder& folder, const std::string& name,
                                               std::string* reason = nullptr) = 0;
  // Removes the entry name (one name) of folder: a file or a link itself (never what it
  // leads to), or a folder when it is empty.
  virtual bool RemoveEntryAt(Folder& folder, const std::string& name,
                             std::string* reason = nullptr) = 0;
  // Copies a file into a new file made as CreateTempFile makes one, through the same
  // descriptor, and flushes it to disk. Gives the copy, open, and its path in *path;
  // nullptr with the reason when the copy fails, and then no new file is left behind. A
  // copy in progress gives up, as failed, once a stop is requested.
  virtual std::unique_ptr<File> CopyToTempFile(const std::string& from, const std::string& folder,
                                               const std::string& prefix, std::string* path,
                                               std::string* reason = nullptr) = 0;
  // Gives the regular file at path the permissions of the entry that model describes
  // (as GetFileInfo gave it), so that a file made to stand in for another keeps who may
  // read and write it. A final link is not followed and anything but a regular file is
  // refused with NotRegularFileReason as the reason.
  virtual bool GivePermissionsOf(const FileInfo& model, const std::string& path,
                                 std::string* reason = nullptr) = 0;
  // Bytes available to the calling user on the volume holding path.
  virtual bool FreeBytes(const std::string& path, int64_t* bytes) = 0;
  // True when path lies on a network file system.
  virtual bool IsNetworkPath(const std::string& path) = 0;
  // True when path lies on a removable medium.
  virtual bool IsRemovableDrive(const std::string& path) = 0;
  // The folder that path is, or lies below, where a volume should be mounted and is not
  // (a disk that is not plugged in, a share that is not mounted): what is written there
  // lands on the system disk instead. Empty when path's volume is in place.
  virtual std::string UnmountedVolumeOf(const std::string& path) = 0;
  // Asks the operator to put a blank medium into the drive: true for OK, false for
  // Cancel. An unattended process has nobody to ask and answers Cancel.
  virtual bool AskForMedium(const std::string& caption, const std::string& text) = 0;
  // path made absolute against the current directory (no symbolic links resolved).
  virtual std::string FullPath(const std::string& path) = 0;
  // The system's folder for temporary files, with no trailing separator.
  virtual std::string TempFolder() = 0;
  // Creates a new empty file with an unpredictable name "<prefix>XXXXXX.tmp" in folder,
  // readable and writable by its owner alone, only where nothing (a link neither) stands
  // under the name. Gives it open for reading and writing, and its full path in *path;
  // nullptr with the reason on failure. The file is marked in use for as long as it is
  // open (by this process or one it forgets to close it in), which DeleteUnusedFile
  // respects; CopyToTempFile's copy is marked so too.
  virtual std::unique_ptr<File> CreateTempFile(const std::string& folder, const std::string& prefix,
                                               std::string* path,
                                               std::string* reason = nullptr) = 0;
  // Deletes the regular file at path (a link there neither followed nor deleted) unless
  // a temporary file of CreateTempFile's that some process still has open is there:
  // false then with *in_use set. False with the reason when the file cannot be deleted.
  virtual bool DeleteUnusedFile(const std::string& path, bool* in_use,
                                std::string* reason = nullptr) = 0;
  // Reads the file at relative below folder, reaching each name below folder without
  // following a link and never waiting on what it opens. Folders on the way and the
  // file itself that are missing are made first, readable by their owner alone, and
  // given to the user who started this process (InvokingUserHome's) through their open
  // descriptors, so that nothing is handed over by a name that may have changed. The
  // file read must be a regular file of that user's. False with the reason otherwise.
  virtual bool ReadOrCreateFileBelow(const std::string& folder, const std::string& relative,
                                     std::string* contents, std::string* reason = nullptr) = 0;
  // Reads the text values names (in that order; a missing value reads as empty) that the
  // application product of company keeps in the group group of the system's per-user
  // registry for the user this process runs as: the key
  // HKEY_CURRENT_USER\Software\<company>\<product>, opened with full access and made
  // (empty) when missing, and its subkey group, which is only read. False with the reason
  // when the key cannot be opened or a value is not text. Where applications keep their
  // per-user settings in files instead (kApplicationSettingsInRegistry false: POSIX, whose
  // file the setup window reads with ReadOrCreateFileBelow) there is no such registry, and
  // the answer is false with kNoRegistry as the reason.
  virtual bool ReadApplicationRegistry(const std::string& company, const std::string& product,
                                       const std::string& group,
                                       const std::vector<std::string>& names,
                                       std::vector<std::string>* values,
                                       std::string* reason = nullptr) = 0;
  // Gives a file or folder to the user with the given numeric id and that user's
  // primary group.
  virtual bool ChangeOwner(const std::string& path, int64_t uid, std::string* reason = nullptr) = 0;
  // Sets the permission bits of a file or folder (the octal 07777 of POSIX modes).
  virtual bool SetPermissions(const std::string& path, uint32_t permissions,
                              std::string* reason = nullptr) = 0;

  // --- What the trust rules ask of files, in their own words ------------------
  // Makes the folder at path for the database server's account to write its files in:
  // the folder is made where nothing stands, and its owner and the server's account may
  // read and write there, nobody else (the owner alone where the system has no account
  // of the server's). False with the reason when it cannot be made or opened to its owner.
  virtual bool MakeFolderForServer(const std::string& path, std::string* reason = nullptr) = 0;
  // Closes the regular file at path (a final link not followed, anything else refused
  // with NotRegularFileReason) to everyone but its owner, who keeps reading and writing,
  // and the readers it shares the file with: nobody else may write it.
  virtual bool CloseFileToOthers(const std::string& path, std::string* reason = nullptr) = 0;
  // Lets the database server's account read the regular file at path (a final link not
  // followed, anything else refused with NotRegularFileReason), which its owner keeps
  // reading and writing; nobody else may read or change it. For a file of the owner's
  // that the server is to read from the folder MakeFolderForServer made.
  virtual bool ShareFileWithServer(const std::string& path, std::string* reason = nullptr) = 0;
  // Makes the file at path (the one its links end at, as WriteFileAtomicThroughLinks
  // writes it) readable and writable by its owner alone.
  virtual bool MakeFilePrivate(const std::string& path, std::string* reason = nullptr) = 0;
  // Whether the entry that info describes belongs to the account this process acts as.
  virtual bool IsOwnEntry(const FileInfo& info) = 0;
  // Whether an account other than the system's administrators may change the entry at
  // path, which would let it put its own file or code in the place of what the
  // administrators rely on: empty when none may, otherwise "<owner>, <what is wrong>"
  // ("root, 0775" on POSIX: the owner's name or number and the permission bits;
  // "BUILTIN\Users, may be changed by BUILTIN\Users" on Windows). On Windows the account
  // this process acts as counts as an administrator: it is the one that runs what the
  // entry holds (SYSTEM at night). With kFolderAbove, a right that only adds new entries
  // to a folder does not count where the system lets no one who adds entries replace or
  // remove those standing (Windows); on POSIX whoever may add entries may also rename the
  // ones there. A final link is followed on POSIX; on Windows the entry itself is judged,
  // a reparse point not followed (the trust walk names entries by their paths free of
  // links). An entry that cannot be looked at is not relied on either ("unknown, ...").
  virtual std::string ChangeableByOthers(const std::string& path, ReliedOn how) = 0;
  // Whether an account other than the system's administrators may read or change the
  // file at path, which holds a secret of theirs: empty when none may, otherwise
  // "<owner>, <what is wrong>" as ChangeableByOthers words it. On POSIX the file must be
  // root's with the permissions 0600 or 0400 ("root, 0640" otherwise); on Windows its
  // owner and every account its list gives any right must be the administrators' (or
  // the account this process acts as). A final link is followed on POSIX. A file that
  // cannot be looked at is not relied on either ("unknown, ...").
  virtual std::string ReadableByOthers(const std::string& path) = 0;

  // --- Code pages ----------------------------------------------------------
  // Converts text between encodings. False when a character has no counterpart in the
  // target encoding.
  virtual bool ConvertText(std::string_view text, TextEncoding from, TextEncoding to,
                           std::string* result) = 0;
  // Like ConvertText, but a character missing from the target encoding may be replaced by
  // one similar-looking character of it; false when some character has no such stand-in.
  virtual bool ConvertTextBestFit(std::string_view text, TextEncoding from, TextEncoding to,
                                  std::string* result) = 0;

  // --- Dynamic libraries ---------------------------------------------------
  // Loads a shared library by name or path; nullptr with the reason on failure.
  virtual void* LoadSharedLibrary(const std::string& name, std::string* reason = nullptr) = 0;
  // The address of an exported symbol; nullptr when the library does not export it.
  virtual void* LibrarySymbol(void* library, const std::string& name) = 0;

 private:
  std::optional<std::chrono::system_clock::time_point> deadline_;
};

// The separator between folders of a path on this platform; whether a path may begin
// with a drive letter and a colon ("C:"), which makes it absolute; whether names that
// differ only in letter case name different files; the file names of the Firebird client
// library that LoadSharedLibrary is given when the settings name none, in the order
// they are tried; whether applications keep each user's settings in the system's
// registry (ReadApplicationRegistry) rather than in files of the user's home; what ends
// the file name of a program.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline constexpr bool kDriveLetters = true;
inline constexpr bool kCaseSensitiveFileNames = false;
inline constexpr char kFirstClientLibraryFile[] = "gds32.dll";
inline constexpr char kSecondClientLibraryFile[] = "fbclient.dll";
inline constexpr bool kApplicationSettingsInRegistry = true;
inline constexpr char kProgramFileSuffix[] = ".exe";
#else
inline constexpr char kPathSeparator = '/';
inline constexpr bool kDriveLetters = false;
inline constexpr bool kCaseSensitiveFileNames = true;
inline constexpr char kFirstClientLibraryFile[] = "libgds.so.0";
inline constexpr char kSecondClientLibraryFile[] = "libfbclient.so.2";
inline constexpr bool kApplicationSettingsInRegistry = false;
inline constexpr char kProgramFileSuffix[] = "";
#endif

// The reason ReadApplicationRegistry gives where applications keep no per-user registry.
inline constexpr char kNoRegistry[] = "this system keeps no per-user registry";

}  // namespace orv
