// TestEnv: the fault-injecting environment of the tests. It forwards to the real
// environment (POSIX or Windows) and changes what a test asks for:
//  - a fixed clock (advanced by every sleep, so stamps move as in a real run);
//  - sleeps that return at once (their total is recorded);
//  - console output captured (not printed), beeps counted;
//  - ExitProcess throws ProcessExit;
//  - deletes, renames, copies, free-space and network answers that can be made to fail,
//    copies that are spoilt after they were written, and a hook that acts between a copy
//    and its rename;
//  - folder listings and entry details that fail;
//  - stop signals that arrive when a test says (the process's own are never caught).
// While it lives it is installed as Env::Current(); the destructor restores the default.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/env_wrapper.h"
#include "platform/error.h"

namespace orv {

// Thrown by the test environment's ExitProcess in place of ending the process. It
// belongs to no error hierarchy, so no handler of the programs takes it for an error.
class ProcessExit {
 public:
  explicit ProcessExit(int code) : code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

class TestEnv : public EnvWrapper {
 public:
  TestEnv();
  ~TestEnv() override;
  TestEnv(const TestEnv&) = delete;
  TestEnv& operator=(const TestEnv&) = delete;

  // Fixes the clock at the given local date and time.
  void SetLocalTime(int year, int month, int day, int hour, int minute, int second,
                    int millisecond = 0);
  std::optional<std::chrono::system_clock::time_point> fixed_clock;
  std::optional<LocaleInfo> locale;

  // Recorded effects.
  std::string console;
  std::string console_error;  // what went to standard error
  bool standard_output_terminal = false;
  int beeps = 0;
  int64_t slept_ms = 0;
  // Whether sleeps pass for real (off: they return at once).
  bool real_sleeps = false;

  // Injected faults and answers.
  std::set<std::string> failing_deletes;  // paths whose deletion fails (DeleteUnusedFile too)
  std::set<std::string> failing_renames;  // targets that cannot be replaced
  std::optional<int64_t> free_bytes;      // answer of every free-space query
  std::optional<bool> network;            // answer of every network test
  std::optional<bool> removable;          // answer of every removable-drive test
  // Entries (by the full path the trust walk names them by) that ChangeableByOthers and
  // ReadableByOthers answer as the administrators' alone, whatever the system says: Wine keeps
  // neither the owner nor the access list a test gives a place (MakeAdministratorsOnly).
  std::set<std::string> administrators_only;
#ifndef _WIN32
  // The file system table UnmountedVolumeOf reads instead of the system's; the mounts
  // in force are the real ones.
  std::optional<std::string> fstab_file;
#endif
  // A copy writes this many bytes into its new file and then fails ("No space left on
  // device"), removing that file as a failed copy does.
  std::optional<int64_t> copy_fails_after;
  // A copy succeeds, and then the byte at this position of its target is changed, as by
  // a disk or a network that spoils what it was given.
  std::optional<int64_t> copy_corrupts_at;
  // Called with both names before every rename (checked or not) is passed on: what
  // another process does between a copy and the rename that puts it in place.
  std::function<void(const std::string& from, const std::string& to)> before_rename;
  std::optional<std::string> executable_path;
  // Paths that cannot be opened ("Permission denied"); for an open below a folder
  // handle, the folder's path joined with the relative path.
  std::set<std::string> failing_opens;
  // Answers the blank-medium prompt (true for OK); unset, every prompt is cancelled.
  std::function<bool(const std::string& caption, const std::string& text)> medium_prompt;
  int medium_prompts = 0;
  std::set<std::string> failing_writes;  // files whose atomic rewrite fails (either kind)
  std::optional<bool> elevated;          // answer of IsElevated
  // How often each path was read whole (ReadFile).
  std::map<std::string, int> whole_reads;
  // Lines written to the system log, "<program>: <line>" (not passed on).
  std::vector<std::string> system_log;
  // Environment variables as GetEnvVar answers them (others come from the real one).
  std::map<std::string, std::string> env_vars;
  // Home folders as HomeFolderOfUser answers them, by user id (others: the real ones).
  std::map<int64_t, std::string> home_folders;
  // When set, RunProcess starts nothing and answers this exit code; a negative value
  // plays a program that cannot be started.
  std::optional<int> process_exit_code;
  // What that program wrote to its standard error, handed to a caller who asks for it.
  std::string process_error_output;
  std::vector<std::vector<std::string>> processes;  // every RunProcess command line
  std::vector<std::string> loaded_libraries;        // every LoadSharedLibrary name
  std::optional<bool> scheduler_running;            // answer of IsSchedulerRunning
#ifndef _WIN32
  // Where ScheduleDailyTask writes the cron file and makes the run's working folder, and
  // ReadDailyTask reads it back, instead of the system's places; unset, the task reaches
  // the system.
  struct CronPlaces {
    std::string cron_folder;
    std::string run_folder;
  };
  std::optional<CronPlaces> cron_places;
#endif
  // The stop signal the run has caught ("SIGTERM"); empty for none.
  std::string stop_signal;
  // Called as each copy starts, before any byte is copied (a test advances the clock or
  // sends a stop signal there, as if the copy took long).
  std::function<void()> on_copy;
  // Files whose name (without its folder) begins with prefix cannot be opened, or once
  // open fail every seek, read or write that the fault names, as on a failing disk.
  struct FileFault {
    std::string prefix;
    bool opens = false;
    bool seeks = false;
    bool reads = false;
    bool writes = false;
  };
  std::vector<FileFault> file_faults;
  // Files whose name (without its folder) begins with prefix lie on a small medium: a
  // write stops short where the file would grow beyond bytes ("No space left on device"),
  // and each file opened anew lies on a blank medium of that size.
  struct SmallMedium {
    std::string prefix;
    int64_t bytes = 0;
  };
  std::optional<SmallMedium> small_medium;
  std::optional<std::string> temp_folder;  // answer of TempFolder
  // Folders (by the path they were reached by) whose listing fails ("Permission denied").
  std::set<std::string> failing_listings;
  // Entries (folder path joined with the name) whose details cannot be read, in listings
  // and when asked for alone ("Input/output error").
  std::set<std::string> failing_entries;

  std::string ExecutablePath() override;
  std::string HomeFolderOfUser(int64_t uid) override {
    auto found = home_folders.find(uid);
    return found != home_folders.end() ? found->second : EnvWrapper::HomeFolderOfUser(uid);
  }
  void SleepMs(int milliseconds) override;
  void Beep() override {
    ++beeps;
  }
  void CatchStopSignals() override {}
  std::string CaughtStopSignal() override {
    return stop_signal;
  }
  void WriteToConsole(std::string_view text) override {
    console.append(text);
  }
  void WriteConsoleError(std::string_view text) override {
    console_error.append(text);
  }
  // Standard output is captured: a terminal only when a test says so.
  bool StandardOutputIsTerminal() override {
    return standard_output_terminal;
  }
  [[noreturn]] void ExitProcess(int code) override {
    throw ProcessExit(code);
  }
  std::chrono::system_clock::time_point Clock() override;
  LocaleInfo Locale() override;
  bool RemoveFile(const std::string& path, std::string* reason = nullptr) override;
  bool DeleteUnusedFile(const std::string& path, bool* in_use,
                        std::string* reason = nullptr) override;
  bool RenameFile(const std::string& from, const std::string& to,
                  std::string* reason = nullptr) override;
  bool RenameFileIfSame(const std::string& from, const std::string& to, const std::string& identity,
                        std::string* reason = nullptr) override;
  std::unique_ptr<File> CopyToTempFile(const std::string& from, const std::string& folder,
                                       const std::string& prefix, std::string* path,
                                       std::string* reason = nullptr) override;
  // A new temporary file is subject to file_faults as an opened one is; one that cannot
  // be opened is not left behind.
  std::unique_ptr<File> CreateTempFile(const std::string& folder, const std::string& prefix,
                                       std::string* path, std::string* reason = nullptr) override;
  bool FreeBytes(const std::string& path, int64_t* bytes) override;
  bool IsNetworkPath(const std::string& path) override;
  bool IsRemovableDrive(const std::string& path) override;
  std::string ChangeableByOthers(const std::string& path, ReliedOn how) override {
    return administrators_only.count(path) ? std::string()
                                           : EnvWrapper::ChangeableByOthers(path, how);
  }
  std::string ReadableByOthers(const std::string& path) override {
    return administrators_only.count(path) ? std::string() : EnvWrapper::ReadableByOthers(path);
  }
#ifndef _WIN32
  std::string UnmountedVolumeOf(const std::string& path) override;
#endif
  std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode,
                                 std::string* reason = nullptr) override;
  bool AskForMedium(const std::string& caption, const std::string& text) override;
  std::unique_ptr<File> OpenFileAt(Folder& folder, const std::string& relative,
                                   std::string* reason = nullptr) override;
  bool ListFolder(Folder& folder, std::vector<FileInfo>* entries,
                  std::vector<EntryFailure>* failures, std::string* reason = nullptr) override;
  bool GetFileInfoAt(Folder& folder, const std::string& relative, FileInfo* info,
                     std::string* reason = nullptr) override;
  bool WriteFileAtomic(const std::string& path, std::string_view contents,
                       std::string* reason = nullptr) override;
  bool WriteFileAtomicThroughLinks(const std::string& path, std::string_view contents,
                                   std::string* reason = nullptr) override;
  bool ReadFile(const std::string& path, std::string* contents,
                std::string* reason = nullptr) override;
  std::string TempFolder() override {
    return temp_folder ? *temp_folder : EnvWrapper::TempFolder();
  }
  bool IsElevated() override {
    return elevated ? *elevated : EnvWrapper::IsElevated();
  }
  void WriteSystemLog(const std::string& program, const std::string& line, bool) override {
    system_log.push_back(program + ": " + line);
  }
  std::string GetEnvVar(const std::string& name) override;
  // Sets the variable in env_vars only: the test process's own environment stays as it is.
  bool SetEnvVar(const std::string& name, const std::string& value) override {
    env_vars[name] = value;
    return true;
  }
  bool IsSchedulerRunning() override {
    return scheduler_running ? *scheduler_running : EnvWrapper::IsSchedulerRunning();
  }
#ifndef _WIN32
  bool ScheduleDailyTask(const DailyTask& task, std::string* reason) override;
  bool ReadDailyTask(const std::string& name, std::optional<DailyTask>* task,
                     std::string* reason) override;
  // Elevation through pkexec, started through this environment's RunProcess, and its
  // advice for this environment's executable path.
  ElevationOutcome StartElevatedCopy() override;
  std::string ElevationAdvice(ElevationOutcome outcome) override;
#endif
  bool RunProcess(const std::vector<std::string>& argv, int* exit_code,
                  std::string* reason = nullptr, std::string* error_output = nullptr) override;
  void* LoadSharedLibrary(const std::string& name, std::string* reason = nullptr) override {
    loaded_libraries.push_back(name);
    return EnvWrapper::LoadSharedLibrary(name, reason);
  }

 private:
  // file, opened from path, failing or wrapped as file_faults say.
  std::unique_ptr<File> WithFaults(const std::string& path, std::unique_ptr<File> file,
                                   std::string* reason);
};

// A fresh temporary folder for one test, removed with its contents at the end. Run as
// root on POSIX, it lies in kRootTestFolder, so that a program run from it finds every
// folder above it root's and writable by nobody else, as a program folder must be; on
// Windows it lies in the system's temporary folder.
#ifndef _WIN32
inline constexpr char kRootTestFolder[] = "/var/lib/orv3-tests";
#endif
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& path() const { return path_; }
  // path() joined with a relative name.
  std::string operator/(const std::string& name) const;
  // Writes a file below the folder (creating its parent folders) and returns its path.
  std::string Write(const std::string& relative, std::string_view contents) const;
#ifndef _WIN32
  // Lets every account pass through the folder and read it, while only its owner may
  // change it, as an installed program folder is.
  void OpenToReaders() const;
#endif

 private:
  std::string path_;
};

// The whole contents of a file; a test failure when it cannot be read.
std::string FileContents(const std::string& path);

// The names of a folder's entries, in listing order.
std::vector<std::string> EntryNames(const std::string& folder);

// size bytes that do not compress, the same for the same seed.
std::string RandomBytes(size_t size, uint32_t seed);

}  // namespace orv
