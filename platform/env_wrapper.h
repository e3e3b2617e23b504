// EnvWrapper: an Env that forwards every call to another one. Tests derive from it and
// override the few calls they want to change.
#pragma once

#include "platform/compiler.h"
#include "platform/env.h"

namespace orv {

class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* target) : target_(target) {}
  Env* target() const { return target_; }

  std::string ExecutablePath() override { return target_->ExecutablePath(); }
  std::string CurrentDirectory() override { return target_->CurrentDirectory(); }
  bool ChangeCurrentFolder(const std::string& path, std::string* reason = nullptr) override {
    return target_->ChangeCurrentFolder(path, reason);
  }
  void SleepMs(int milliseconds) override { target_->SleepMs(milliseconds); }
  void Beep() override { target_->Beep(); }
  void CatchStopSignals() override { target_->CatchStopSignals(); }
  std::string CaughtStopSignal() override { return target_->CaughtStopSignal(); }
  void WriteToConsole(std::string_view text) override { target_->WriteToConsole(text); }
  void WriteConsoleError(std::string_view text) override { target_->WriteConsoleError(text); }
  bool StandardOutputIsTerminal() override { return target_->StandardOutputIsTerminal(); }
  std::vector<std::string> ProgramArguments(int argc, const char* const* argv) override {
    return target_->ProgramArguments(argc, argv);
  }
  [[noreturn]] void ExitProcess(int code) override {
    target_->ExitProcess(code);
    ORV_UNREACHABLE();
  }
  std::string HostName() override { return target_->HostName(); }
  std::string GetEnvVar(const std::string& name) override { return target_->GetEnvVar(name); }
  bool IsElevated() override { return target_->IsElevated(); }
  int64_t UserId() override { return target_->UserId(); }
  void MakeNewFilesPrivate() override { target_->MakeNewFilesPrivate(); }
  bool RunProcess(const std::vector<std::string>& argv, int* exit_code,
                  std::string* reason = nullptr, std::string* error_output = nullptr) override {
    return target_->RunProcess(argv, exit_code, reason, error_output);
  }
  std::string HomeFolderOfUser(int64_t uid) override { return target_->HomeFolderOfUser(uid); }
  std::string InvokingUserHome() override { return target_->InvokingUserHome(); }
  std::string UserName(int64_t uid) override { return target_->UserName(uid); }
  std::unique_ptr<FileLock> LockFile(const std::string& path, bool* busy,
                                     std::string* reason = nullptr) override {
    return target_->LockFile(path, busy, reason);
  }
  void WriteSystemLog(const std::string& program, const std::string& line, bool error) override {
    target_->WriteSystemLog(program, line, error);
  }
  bool SetEnvVar(const std::string& name, const std::string& value) override {
    return target_->SetEnvVar(name, value);
  }
  bool IsSchedulerRunning() override { return target_->IsSchedulerRunning(); }
  bool ScheduleDailyTask(const DailyTask& task, std::string* reason) override {
    return target_->ScheduleDailyTask(task, reason);
  }
  bool ReadDailyTask(const std::string& name, std::optional<DailyTask>* task,
                     std::string* reason) override {
    return target_->ReadDailyTask(name, task, reason);
  }
  ElevationOutcome StartElevatedCopy() override { return target_->StartElevatedCopy(); }
  std::string ElevationAdvice(ElevationOutcome outcome) override {
    return target_->ElevationAdvice(outcome);
  }
  std::chrono::system_clock::time_point Clock() override { return target_->Clock(); }
  LocalTime ToLocalTime(std::chrono::system_clock::time_point when) override {
    return target_->ToLocalTime(when);
  }
  LocaleInfo Locale() override { return target_->Locale(); }
  bool FileExists(const std::string& path) override { return target_->FileExists(path); }
  bool DirectoryExists(const std::string& path) override { return target_->DirectoryExists(path); }
  bool RemoveFile(const std::string& path, std::string* reason = nullptr) override {
    return target_->RemoveFile(path, reason);
  }
  bool RenameFile(const std::string& from, const std::string& to,
                  std::string* reason = nullptr) override {
    return target_->RenameFile(from, to, reason);
  }
  bool RenameFileIfSame(const std::string& from, const std::string& to, const std::string& identity,
                        std::string* reason = nullptr) override {
    return target_->RenameFileIfSame(from, to, identity, reason);
  }
  bool MakeFolder(const std::string& path, std::string* reason = nullptr) override {
    return target_->MakeFolder(path, reason);
  }
  bool ReadFile(const std::string& path, std::string* contents,
                std::string* reason = nullptr) override {
    return target_->ReadFile(path, contents, reason);
  }
  bool WriteFileAtomic(const std::string& path, std::string_view contents,
                       std::string* reason = nullptr) override {
    return target_->WriteFileAtomic(path, contents, reason);
  }
  bool WriteFileAtomicThroughLinks(const std::string& path, std::string_view contents,
                                   std::string* reason = nullptr) override {
    return target_->WriteFileAtomicThroughLinks(path, contents, reason);
  }
  bool GetFileInfo(const std::string& path, FileInfo* info) override {
    return target_->GetFileInfo(path, info);
  }
  bool ListDirectory(const std::string& folder, std::vector<FileInfo>* entries,
                     std::string* reason = nullptr) override {
    return target_->ListDirectory(folder, entries, reason);
  }
  std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode,
                                 std::string* reason = nullptr) override {
    return target_->OpenFile(path, mode, reason);
  }
  std::unique_ptr<Folder> OpenFolder(const std::string& path,
                                     std::string* reason = nullptr) override {
    return target_->OpenFolder(path, reason);
  }
  std::unique_ptr<Folder> OpenFolderAt(Folder& folder, const std::string& relative,
                                       std::string* reason = nullptr) override {
    return target_->OpenFolderAt(folder, relative, reason);
  }
  bool ListFolder(Folder& folder, std::vector<FileInfo>* entries,
                  std::vector<EntryFailure>* failures, std::string* reason = nullptr) override {
    return target_->ListFolder(folder, entries, failures, reason);
  }
  bool GetFileInfoAt(Folder& folder, const std::string& relative, FileInfo* info,
                     std::string* reason = nullptr) override {
    return target_->GetFileInfoAt(folder, relative, info, reason);
  }
  bool ResolvePathAt(Folder& folder, const std::string& name, std::string* resolved,
                     std::string* reason = nullptr) override {
    return target_->ResolvePathAt(folder, name, resolved, reason);
  }
  std::unique_ptr<File> OpenFileAt(Folder& folder, const std::string& relative,
                                   std::string* reason = nullptr) override {
    return target_->OpenFileAt(folder, relative, reason);
  }
  std::unique_ptr<File> CreateFileAt(Folder& folder, const std::string& name,
                                     std::string* reason = nullptr) override {
    return target_->CreateFileAt(folder, name, reason);
  }
  std::unique_ptr<Folder> MakeFolderAt(Folder& folder, const std::string& name,
                                       std::string* reason = nullptr) override {
    return target_->MakeFolderAt(folder, name, reason);
  }
  bool RemoveEntryAt(Folder& folder, const std::string& name,
                     std::string* reason = nullptr) override {
    return target_->RemoveEntryAt(folder, name, reason);
  }
  std::unique_ptr<File> CopyToTempFile(const std::string& from, const std::string& folder,
                                       const std::string& prefix, std::string* path,
                                       std::string* reason = nullptr) override {
    return target_->CopyToTempFile(from, folder, prefix, path, reason);
  }
  bool GivePermissionsOf(const FileInfo& model, const std::string& path,
                         std::string* reason = nullptr) override {
    return target_->GivePermissionsOf(model, path, reason);
  }
  bool FreeBytes(const std::string& path, int64_t* bytes) override {
    return target_->FreeBytes(path, bytes);
  }
  bool IsNetworkPath(const std::string& path) override { return target_->IsNetworkPath(path); }
  bool IsRemovableDrive(const std::string& path) override {
    return target_->IsRemovableDrive(path);
  }
  std::string UnmountedVolumeOf(const std::string& path) override {
    return target_->UnmountedVolumeOf(path);
  }
  bool AskForMedium(const std::string& caption, const std::string& text) override {
    return target_->AskForMedium(caption, text);
  }
  std::string FullPath(const std::string& path) override { return target_->FullPath(path); }
  std::string TempFolder() override { return target_->TempFolder(); }
  std::unique_ptr<File> CreateTempFile(const std::string& folder, const std::string& prefix,
                                       std::string* path, std::string* reason = nullptr) override {
    return target_->CreateTempFile(folder, prefix, path, reason);
  }
  bool DeleteUnusedFile(const std::string& path, bool* in_use,
                        std::string* reason = nullptr) override {
    return target_->DeleteUnusedFile(path, in_use, reason);
  }
  bool ReadApplicationRegistry(const std::string& company, const std::string& product,
                               const std::string& group, const std::vector<std::string>& names,
                               std::vector<std::string>* values,
                               std::string* reason = nullptr) override {
    return target_->ReadApplicationRegistry(company, product, group, names, values, reason);
  }
  bool ReadOrCreateFileBelow(const std::string& folder, const std::string& relative,
                             std::string* contents, std::string* reason = nullptr) override {
    return target_->ReadOrCreateFileBelow(folder, relative, contents, reason);
  }
  bool MakeFolderForServer(const std::string& path, std::string* reason = nullptr) override {
    return target_->MakeFolderForServer(path, reason);
  }
  bool ShareFileWithServer(const std::string& path, std::string* reason = nullptr) override {
    return target_->ShareFileWithServer(path, reason);
  }
  bool CloseFileToOthers(const std::string& path, std::string* reason = nullptr) override {
    return target_->CloseFileToOthers(path, reason);
  }
  bool MakeFilePrivate(const std::string& path, std::string* reason = nullptr) override {
    return target_->MakeFilePrivate(path, reason);
  }
  bool IsOwnEntry(const FileInfo& info) override { return target_->IsOwnEntry(info); }
  std::string ChangeableByOthers(const std::string& path, ReliedOn how) override {
    return target_->ChangeableByOthers(path, how);
  }
  std::string ReadableByOthers(const std::string& path) override {
    return target_->ReadableByOthers(path);
  }
  bool ChangeOwner(const std::string& path, int64_t uid, std::string* reason = nullptr) override {
    return target_->ChangeOwner(path, uid, reason);
  }
  bool SetPermissions(const std::string& path, uint32_t permissions,
                      std::string* reason = nullptr) override {
    return target_->SetPermissions(path, permissions, reason);
  }
  bool ConvertText(std::string_view text, TextEncoding from, TextEncoding to,
                   std::string* result) override {
    return target_->ConvertText(text, from, to, result);
  }
  bool ConvertTextBestFit(std::string_view text, TextEncoding from, TextEncoding to,
                          std::string* result) override {
    return target_->ConvertTextBestFit(text, from, to, result);
  }
  void* LoadSharedLibrary(const std::string& name, std::string* reason = nullptr) override {
    return target_->LoadSharedLibrary(name, reason);
  }
  void* LibrarySymbol(void* library, const std::string& name) override {
    return target_->LibrarySymbol(library, name);
  }

 private:
  Env* target_;
};

}  // namespace orv
