// Env on POSIX systems (Linux first): the real calls behind every Env operation.
#pragma once

#include "platform/env.h"

namespace orv {

class PosixEnv : public Env {
 public:
  std::string ExecutablePath() override;
  std::string CurrentDirectory() override;
  bool ChangeCurrentFolder(const std::string& path, std::string* reason) override;
  void SleepMs(int milliseconds) override;
  void Beep() override;
  void CatchStopSignals() override;
  std::string CaughtStopSignal() override;
  void WriteToConsole(std::string_view text) override;
  void WriteConsoleError(std::string_view text) override;
  bool StandardOutputIsTerminal() override;
  std::vector<std::string> ProgramArguments(int argc, const char* const* argv) override;
  [[noreturn]] void ExitProcess(int code) override;
  std::string HostName() override;
  std::string GetEnvVar(const std::string& name) override;
  bool IsElevated() override;
  int64_t UserId() override;
  void MakeNewFilesPrivate() override;
  bool RunProcess(const std::vector<std::string>& argv, int* exit_code, std::string* reason,
                  std::string* error_output) override;
  std::string HomeFolderOfUser(int64_t uid) override;
  std::string InvokingUserHome() override;
  std::string UserName(int64_t uid) override;
  std::unique_ptr<FileLock> LockFile(const std::string& path, bool* busy,
                                     std::string* reason) override;
  void WriteSystemLog(const std::string& program, const std::string& line, bool error) override;
  bool SetEnvVar(const std::string& name, const std::string& value) override;
  bool IsSchedulerRunning() override;
  bool ScheduleDailyTask(const DailyTask& task, std::string* reason) override;
  bool ReadDailyTask(const std::string& name, std::optional<DailyTask>* task,
                     std::string* reason) override;
  ElevationOutcome StartElevatedCopy() override;
  std::string ElevationAdvice(ElevationOutcome outcome) override;
  std::chrono::system_clock::time_point Clock() override;
  LocalTime ToLocalTime(std::chrono::system_clock::time_point when) override;
  LocaleInfo Locale() override;
  bool FileExists(const std::string& path) override;
  bool DirectoryExists(const std::string& path) override;
  bool RemoveFile(const std::string& path, std::string* reason) override;
  bool RenameFile(const std::string& from, const std::string& to, std::string* reason) override;
  bool RenameFileIfSame(const std::string& from, const std::string& to, const std::string& identity,
                        std::string* reason) override;
  bool MakeFolder(const std::string& path, std::string* reason) override;
  bool ReadFile(const std::string& path, std::string* contents, std::string* reason) override;
  bool WriteFileAtomic(const std::string& path, std::string_view contents,
                       std::string* reason) override;
  bool WriteFileAtomicThroughLinks(const std::string& path, std::string_view contents,
                                   std::string* reason) override;
  bool GetFileInfo(const std::string& path, FileInfo* info) override;
  bool ListDirectory(const std::string& folder, std::vector<FileInfo>* entries,
                     std::string* reason) override;
  std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode,
                                 std::string* reason) override;
  std::unique_ptr<Folder> OpenFolder(const std::string& path, std::string* reason) override;
  std::unique_ptr<Folder> OpenFolderAt(Folder& folder, const std::string& relative,
                                       std::string* reason) override;
  bool ListFolder(Folder& folder, std::vector<FileInfo>* entries,
                  std::vector<EntryFailure>* failures, std::string* reason) override;
  bool GetFileInfoAt(Folder& folder, const std::string& relative, FileInfo* info,
                     std::string* reason) override;
  bool ResolvePathAt(Folder& folder, const std::string& name, std::string* resolved,
                     std::string* reason) override;
  std::unique_ptr<File> OpenFileAt(Folder& folder, const std::string& relative,
                                   std::string* reason) override;
  std::unique_ptr<File> CreateFileAt(Folder& folder, const std::string& name,
                                     std::string* reason = nullptr) override;
  std::unique_ptr<Folder> MakeFolderAt(Folder& folder, const std::string& name,
                                       std::string* reason = nullptr) override;
  bool RemoveEntryAt(Folder& folder, const std::string& name,
                     std::string* reason = nullptr) override;
  std::unique_ptr<File> CopyToTempFile(const std::string& from, const std::string& folder,
                                       const std::string& prefix, std::string* path,
                                       std::string* reason) override;
  bool GivePermissionsOf(const FileInfo& model, const std::string& path,
                         std::string* reason) override;
  bool FreeBytes(const std::string& path, int64_t* bytes) override;
  bool IsNetworkPath(const std::string& path) override;
  bool IsRemovableDrive(const std::string& path) override;
  std::string UnmountedVolumeOf(const std::string& path) override;
  bool AskForMedium(const std::string& caption, const std::string& text) override;
  std::string FullPath(const std::string& path) override;
  std::string TempFolder() override;
  std::unique_ptr<File> CreateTempFile(const std::string& folder, const std::string& prefix,
                                       std::string* path, std::string* reason) override;
  bool DeleteUnusedFile(const std::string& path, bool* in_use, std::string* reason) override;
  bool ReadApplicationRegistry(const std::string& company, const std::string& product,
                               const std::string& group, const std::vector<std::string>& names,
                               std::vector<std::string>* values, std::string* reason) override;
  bool ReadOrCreateFileBelow(const std::string& folder, const std::string& relative,
                             std::string* contents, std::string* reason) override;
  bool MakeFolderForServer(const std::string& path, std::string* reason) override;
  bool ShareFileWithServer(const std::string& path, std::string* reason = nullptr) override;
  bool CloseFileToOthers(const std::string& path, std::string* reason) override;
  bool MakeFilePrivate(const std::string& path, std::string* reason) override;
  bool IsOwnEntry(const FileInfo& info) override;
  std::string ChangeableByOthers(const std::string& path, ReliedOn how) override;
  std::string ReadableByOthers(const std::string& path) override;
  bool ChangeOwner(const std::string& path, int64_t uid, std::string* reason) override;
  bool SetPermissions(const std::string& path, uint32_t permissions, std::string* reason) override;
  bool ConvertText(std::string_view text, TextEncoding from, TextEncoding to,
                   std::string* result) override;
  bool ConvertTextBestFit(std::string_view text, TextEncoding from, TextEncoding to,
                          std::string* result) override;
  void* LoadSharedLibrary(const std::string& name, std::string* reason) override;
  void* LibrarySymbol(void* library, const std::string& name) override;
};

}  // namespace orv
