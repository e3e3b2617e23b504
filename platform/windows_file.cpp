#include "platform/windows_file.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/windows_private_files.h"
#include "platform/windows_text.h"

namespace orv {
namespace {

// A null reason means the caller wants no text; every failure path below goes through here so that
// it stays optional.
void SetReason(std::string* reason, const std::string& text) {
  if (reason) *reason = text;
}

// The system call that names an open file, and the one that turns its status into a
// Win32 error code: ntdll's, which every Windows process has loaded, asked for by name so
// that the programs import nothing beyond the documented libraries.
struct LinkInformation {
  BOOLEAN replace_if_exists;
  HANDLE root_directory;
  ULONG name_length;
  // Only the first character of the name; the buffer built in LinkHandleAs runs past it, and
  // name_length gives the name's size in bytes with no terminator counted.
  WCHAR name[1];
};
// The information class passed as the last argument of the call, selecting the operation whose
// input has the LinkInformation layout.
constexpr int kFileLinkInformation = 11;
using SetInformationFile = LONG(WINAPI*)(HANDLE, void* status_block, void* information,
                                         ULONG length, int information_class);
using StatusToError = ULONG(WINAPI*)(LONG status);

// Gives the file open as handle the further name path, where nothing stands; the Win32
// error code of the outcome.
DWORD LinkHandleAs(HANDLE handle, const std::string& path) {
  // GetModuleHandleW looks up the already loaded module without taking a reference, so nothing has
  // to be freed.
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  auto set_information = ntdll ? reinterpret_cast<SetInformationFile>(reinterpret_cast<void*>(
                                     ::GetProcAddress(ntdll, "NtSetInformationFile")))
                               : nullptr;
  auto to_error = ntdll ? reinterpret_cast<StatusToError>(reinterpret_cast<void*>(
                              ::GetProcAddress(ntdll, "RtlNtStatusToDosError")))
                        : nullptr;
  // Without either entry point the operation is reported as unsupported rather than attempted.
  if (!set_information || !to_error) return ERROR_NOT_SUPPORTED;
  std::wstring wide;
  if (!WideFromUtf8(path, &wide)) return ERROR_NO_UNICODE_TRANSLATION;
  // With a zero-size buffer the call returns the size needed including the terminator: for
  // "C:\t\a.tmp" (10 characters) it returns 11, and the second call then writes 10.
  const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return ::GetLastError();
  std::wstring full(length, L'\0');
  const DWORD written = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  // Zero means failure, and a result not below the buffer's size means the name no longer fits in
  // it.
  if (written == 0 || written >= length) return ERROR_BAD_PATHNAME;
  full.resize(written);
  // The system's own form of the name: "\??\C:\..." or "\??\UNC\server\share\...".
  std::wstring native;
  if (full.rfind(L"\\\\?\\", 0) == 0) {
    native = L"\\??\\" + full.substr(4);
  } else if (full.rfind(L"\\\\", 0) == 0) {
    native = L"\\??\\UNC\\" + full.substr(2);
  } else {
    native = L"\\??\\" + full;
  }
  // name_length counts bytes, not characters: a native name of 20 characters gives 40.
  const size_t bytes = native.size() * sizeof(WCHAR);
  // The name[1] member already holds one WCHAR, so the buffer has that much room beyond the name.
  std::vector<char> buffer(sizeof(LinkInformation) + bytes);
  auto* information = reinterpret_cast<LinkInformation*>(buffer.data());
  // FALSE makes the call fail wherever something already has the name, leaving it untouched.
  information->replace_if_exists = FALSE;
  information->root_directory = nullptr;
  information->name_length = static_cast<ULONG>(bytes);
  std::memcpy(information->name, native.data(), bytes);
  // Two pointer-sized members, the shape of the status block the call fills; nothing reads it
  // afterwards.
  struct {
    void* status;
    ULONG_PTR information;
  } status_block = {};
  const LONG status = set_information(handle, &status_block, information,
                                      static_cast<ULONG>(buffer.size()), kFileLinkInformation);
  // Zero is success; any other status is mapped through ntdll to a Win32 code that
  // WindowsErrorReason can word.
  return status == 0 ? ERROR_SUCCESS : to_error(status);
}

class WindowsFile : public File {
 public:
  // Takes ownership of handle; the destructor closes it, and copying is deleted so there is only
  // ever one owner.
  explicit WindowsFile(HANDLE handle) : handle_(handle) {}
  ~WindowsFile() override { ::CloseHandle(handle_); }
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;

  size_t Read(void* buffer, size_t count) override {
    size_t done = 0;
    while (done < count) {
      // ReadFile takes a DWORD count, so transfers go in chunks of at most 1 GiB: a 3 GiB read
      // asks three times.
      const DWORD ask = static_cast<DWORD>(std::min<size_t>(count - done, kMaxTransfer));
      DWORD moved = 0;
      // On failure the bytes read so far are still returned, and the error code is kept for
      // LastError.
      if (!::ReadFile(handle_, static_cast<char*>(buffer) + done, ask, &moved, nullptr)) {
        last_error_ = ::GetLastError();
        break;
      }
      if (moved == 0) break;  // the end of the file
      done += moved;
    }
    return done;
  }

  size_t Write(const void* buffer, size_t count) override {
    size_t done = 0;
    while (done < count) {
      const DWORD ask = static_cast<DWORD>(std::min<size_t>(count - done, kMaxTransfer));
      DWORD moved = 0;
      if (!::WriteFile(handle_, static_cast<const char*>(buffer) + done, ask, &moved, nullptr)) {
        last_error_ = ::GetLastError();
        break;
      }
      // A write that moves nothing would otherwise repeat forever.
      if (moved == 0) break;
      done += moved;
    }
    return done;
  }

  bool Seek(int64_t position) override {
    LARGE_INTEGER to;
    to.QuadPart = position;
    // A negative position is refused before the system is asked, so Seek(-1) returns false without
    // moving.
    return position >= 0 && ::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN);
  }

  int64_t Position() override {
    LARGE_INTEGER zero, at;
    zero.QuadPart = 0;
    // Moving by zero from the current position leaves it in place and reports it; -1 on failure.
    if (!::SetFilePointerEx(handle_, zero, &at, FILE_CURRENT)) return -1;
    return at.QuadPart;
  }

  int64_t Size() override {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handle_, &size)) return -1;
    return size.QuadPart;
  }

  bool Truncate(int64_t size) override {
    FILE_END_OF_FILE_INFO end;
    end.EndOfFile.QuadPart = size;
    // A negative size is refused before the call; otherwise the file's end is moved to size.
    return size >= 0 && ::SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end);
  }

  // The volume's serial number and the file's index on it, which together name the file
  // as a device and an inode do.
  std::string Identity() override {
    BY_HANDLE_FILE_INFORMATION info;
    // An empty string means the identity could not be read.
    if (!::GetFileInformationByHandle(handle_, &info)) return std::string();
    char text[64];
    // The low index is padded to eight digits so high and low cannot run together: serial 0x1234,
    // high 0 and low 5 give "1234:000000005".
    std::snprintf(text, sizeof text, "%lx:%lx%08lx",
                  static_cast<unsigned long>(info.dwVolumeSerialNumber),
                  static_cast<unsigned long>(info.nFileIndexHigh),
                  static_cast<unsigned long>(info.nFileIndexLow));
    return text;
  }

  std::string LastError() override {
    // Empty until a read or write fails; after that, the text of the most recent failure, since
    // only failures set the code.
    return last_error_ == 0 ? std::string() : WindowsErrorReason(last_error_);
  }

  // Win32 makes a further name of a path only; the system's own call beneath it
  // (NtSetInformationFile with FileLinkInformation) makes it of the open handle, and
  // refuses a name where anything stands.
  bool LinkAs(const std::string& path, std::string* reason) override {
    DWORD error = LinkHandleAs(handle_, path);
    if (error == ERROR_SUCCESS) return true;
    SetReason(reason, WindowsErrorReason(error));
    return false;
  }

 private:
  // 1 GiB, well inside a DWORD's range.
  static constexpr size_t kMaxTransfer = 1u << 30;
  HANDLE handle_;
  // Zero (ERROR_SUCCESS) stands for no failure recorded.
  DWORD last_error_ = 0;
};

}  // namespace

namespace {

std::unique_ptr<File> Open(const std::string& path, OpenMode mode, bool follow_links,
                           std::string* reason) {
  std::wstring wide;
  if (!WideFromUtf8(path, &wide)) {
    SetReason(reason, WindowsErrorReason(ERROR_NO_UNICODE_TRANSLATION));
    return nullptr;
  }
  // Every mode can read; the writing modes add GENERIC_WRITE.
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  switch (mode) {
    case OpenMode::kRead:
      break;
    case OpenMode::kReadWrite:
      access |= GENERIC_WRITE;
      break;
    case OpenMode::kCreate:
      access |= GENERIC_WRITE;
      // CREATE_ALWAYS empties a file that already stands; CREATE_NEW below fails with
      // ERROR_FILE_EXISTS instead.
      disposition = CREATE_ALWAYS;
      break;
    case OpenMode::kCreateNew:
      access |= GENERIC_WRITE;
      disposition = CREATE_NEW;
      break;
  }
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // A file made here gets the list of what the run makes (Env::MakeNewFilesPrivate).
  HANDLE handle = ::CreateFileW(wide.c_str(), access, share,
                                static_cast<SECURITY_ATTRIBUTES*>(NewEntrySecurity()), disposition,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS |
                                    (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                                nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetReason(reason, WindowsErrorReason(::GetLastError()));
    return nullptr;
  }
  // The handle is owned from here on, so each early return below closes it when file is destroyed.
  auto file = std::make_unique<WindowsFile>(handle);
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) {
    SetReason(reason, WindowsErrorReason(::GetLastError()));
    return nullptr;
  }
  // When links are not followed the handle is on the link itself, so this catches it; checked
  // before the folder test, so a reparse point on a folder is reported as a link.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    SetReason(reason, NotRegularFileReason(FileKind::kLink));
    return nullptr;
  }
  // A folder opens at all only because of FILE_FLAG_BACKUP_SEMANTICS, which lets it reach this
  // check and get the folder reason.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    SetReason(reason, NotRegularFileReason(FileKind::kFolder));
    return nullptr;
  }
  // Consoles, pipes and other handles that are not disk files get the character-device reason.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    SetReason(reason, NotRegularFileReason(FileKind::kCharacterDevice));
    return nullptr;
  }
  return file;
}

}  // namespace

std::unique_ptr<File> OpenWindowsFile(const std::string& path, OpenMode mode, std::string* reason) {
  return Open(path, mode, false, reason);
}

std::unique_ptr<File> OpenWindowsFileFollowingLinks(const std::string& path, std::string* reason) {
  // Only for reading, and links are always followed.
  return Open(path, OpenMode::kRead, true, reason);
}

std::unique_ptr<File> WindowsFileFromHandle(void* handle) {
  // Unlike Open, nothing about the handle is checked here.
  return std::make_unique<WindowsFile>(static_cast<HANDLE>(handle));
}

}  // namespace orv
