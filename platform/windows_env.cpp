// The Windows implementation of Env, through the wide-character Win32 calls.
#include "platform/windows_env.h"

#include <windows.h>
// Not before <windows.h>, which they need.
#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>
#include <winnetwk.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <random>
#include <vector>

#include "platform/path.h"
#include "platform/text.h"
#include "platform/windows_access.h"
#include "platform/windows_command_line.h"
#include "platform/windows_daily_task.h"
#include "platform/windows_event_log.h"
#include "platform/windows_file.h"
#include "platform/windows_private_files.h"
#include "platform/windows_stop.h"
#include "platform/windows_text.h"

namespace orv {
namespace {

void SetReason(std::string* reason, DWORD code) {
  if (reason) *reason = WindowsErrorReason(code);
}

void SetReasonText(std::string* reason, const std::string& text) {
  if (reason) *reason = text;
}

// path as UTF-16; false with the reason when it is not valid UTF-8.
bool ToWide(const std::string& path, std::wstring* wide, std::string* reason) {
  if (WideFromUtf8(path, wide)) return true;
  SetReason(reason, ERROR_NO_UNICODE_TRANSLATION);
  return false;
}

std::wstring WideOrEmpty(const std::string& text) {
  std::wstring wide;
  WideFromUtf8(text, &wide);
  return wide;
}

// Seconds since the Unix epoch of a FILETIME (100 ns units since 1601).
int64_t UnixSeconds(const FILETIME& time) {
  const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<int64_t>(ticks / 10000000ULL) - 11644473600LL;
}

bool WriteAll(HANDLE handle, const char* data, size_t count) {
  while (count > 0) {
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
    DWORD moved = 0;
    if (!::WriteFile(handle, data, ask, &moved, nullptr) || moved == 0) return false;
    data += moved;
    count -= moved;
  }
  return true;
}

// The attribute bits the zip format and the file searches know.
constexpr uint32_t kKnownAttributes =
    kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive;

// The owner and the access control list of the entry open as handle, in their text forms;
// left empty where the handle may not read them.
void ReadOwnerAndList(HANDLE handle, FileInfo* info) {
  info->owner_sid.clear();
  info->access_list.clear();
  PSID owner = nullptr;
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(handle, SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &list, nullptr, &descriptor) != ERROR_SUCCESS) {
    return;
  }
  LPWSTR text = nullptr;
  if (owner && ::ConvertSidToStringSidW(owner, &text)) {
    info->owner_sid = Utf8FromWide(text);
    ::LocalFree(text);
  }
  if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    info->access_list = Utf8FromWide(text);
    ::LocalFree(text);
  }
  ::LocalFree(descriptor);
}

// Describes the entry open as handle, named name.
bool DescribeHandle(HANDLE handle, const std::string& name, FileInfo* info) {
  BY_HANDLE_FILE_INFORMATION data;
  if (!::GetFileInformationByHandle(handle, &data)) return false;
  info->name = name;
  info->attributes = data.dwFileAttributes & kKnownAttributes;
  const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    info->kind = FileKind::kLink;
  } else if (folder) {
    info->kind = FileKind::kFolder;
  } else {
    info->kind = ::GetFileType(handle) == FILE_TYPE_DISK ? FileKind::kRegular : FileKind::kOther;
  }
  info->size = folder ? 0
                      : static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
                                             data.nFileSizeLow);
  info->modified = UnixSeconds(data.ftLastWriteTime);
  char identity[64];
  std::snprintf(identity, sizeof identity, "%lx:%lx%08lx",
                static_cast<unsigned long>(data.dwVolumeSerialNumber),
                static_cast<unsigned long>(data.nFileIndexHigh),
                static_cast<unsigned long>(data.nFileIndexLow));
  info->identity = identity;
  // Windows has neither numeric owners nor permission bits: the owner's identifier and
  // the access control list say who may do what, where the handle may read them.
  info->owner = -1;
  info->permissions = 0;
  ReadOwnerAndList(handle, info);
  return true;
}

// Opens path to read its details only, its owner and access list among them where the
// caller may; a final link is followed or not as asked.
HANDLE OpenForDetails(const std::wstring& path, bool follow) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL, share, nullptr,
                                OPEN_EXISTING, flags, nullptr);
  if (handle != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_ACCESS_DENIED) return handle;
  return ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING, flags,
                       nullptr);
}

// The entry at path described as GetFileInfo promises: what a final link leads to, with
// is_symlink set (the link itself when it leads nowhere). false with the system's code.
bool FillInfo(const std::string& path, const std::string& name, FileInfo* info, DWORD* error) {
  std::wstring wide;
  if (!WideFromUtf8(path, &wide)) {
    *error = ERROR_NO_UNICODE_TRANSLATION;
    return false;
  }
  HANDLE entry = OpenForDetails(wide, false);
  if (entry == INVALID_HANDLE_VALUE) {
    *error = ::GetLastError();
    return false;
  }
  const bool described = DescribeHandle(entry, name, info);
  *error = ::GetLastError();
  ::CloseHandle(entry);
  if (!described) return false;
  info->is_symlink = info->kind == FileKind::kLink;
  if (!info->is_symlink) return true;
  HANDLE target = OpenForDetails(wide, true);
  if (target == INVALID_HANDLE_VALUE) return true;  // a link that leads nowhere
  FileInfo followed;
  if (DescribeHandle(target, name, &followed)) {
    followed.is_symlink = true;
    *info = followed;
  }
  ::CloseHandle(target);
  return true;
}

void SortByUpperCasedName(std::vector<FileInfo>* entries) {
  std::stable_sort(entries->begin(), entries->end(), [](const FileInfo& a, const FileInfo& b) {
    std::string ua = UpperAscii(a.name), ub = UpperAscii(b.name);
    return ua != ub ? ua < ub : a.name < b.name;
  });
}

// The names in folder (but "." and ".."), as the system lists them. false with the
// system's code.
bool ListNames(const std::string& folder, std::vector<std::string>* names, DWORD* error) {
  names->clear();
  std::wstring pattern;
  if (!WideFromUtf8(JoinPath(folder.empty() ? std::string(".") : folder, "*"), &pattern)) {
    *error = ERROR_NO_UNICODE_TRANSLATION;
    return false;
  }
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    *error = ::GetLastError();
    return false;
  }
  do {
    const std::string name = Utf8FromWide(found.cFileName);
    if (name != "." && name != "..") names->push_back(name);
  } while (::FindNextFileW(search, &found));
  *error = ::GetLastError();
  ::FindClose(search);
  return *error == ERROR_NO_MORE_FILES;
}

// Month names of the user's locale, from LOCALE_SABBREVMONTHNAME1 or LOCALE_SMONTHNAME1 on.
std::string LocaleText(LCTYPE type) {
  wchar_t buffer[128];
  const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, 128);
  return length > 1 ? Utf8FromWide(std::wstring_view(buffer, static_cast<size_t>(length - 1)))
                    : std::string();
}

LocaleInfo ReadLocale() {
  LocaleInfo info = LocaleInfo::English();
  for (int i = 0; i < 12; ++i) {
    const std::string short_name = LocaleText(static_cast<LCTYPE>(LOCALE_SABBREVMONTHNAME1 + i));
    const std::string long_name = LocaleText(static_cast<LCTYPE>(LOCALE_SMONTHNAME1 + i));
    if (!short_name.empty()) info.short_months[i] = short_name;
    if (!long_name.empty()) info.long_months[i] = long_name;
  }
  const std::string time = LocaleText(LOCALE_STIME);
  if (!time.empty()) info.time_separator = time;
  const std::string decimal = LocaleText(LOCALE_SDECIMAL);
  if (!decimal.empty()) info.decimal_separator = decimal;
  info.thousands_separator = LocaleText(LOCALE_STHOUSAND);
  return info;
}

// A stop is looked for this often during a sleep.
constexpr int kSleepSliceMs = 50;

// Creates a new file at path only where nothing (a link neither) stands, for reading and
// writing, shared as every file of ours is. INVALID_HANDLE_VALUE with the last error set.
HANDLE CreateNewFile(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       static_cast<SECURITY_ATTRIBUTES*>(NewEntrySecurity()), CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Six unpredictable letters and digits.
std::string RandomLetters() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::string letters;
  for (int i = 0; i < 6; ++i) letters += kLetters[random() % (sizeof kLetters - 1)];
  return letters;
}

// Creates "<stem><6 letters><suffix>" as CreateNewFile does; gives the handle and the
// path, or INVALID_HANDLE_VALUE with the last error set.
HANDLE CreateUniqueFile(const std::string& stem, const std::string& suffix, std::string* path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = stem + RandomLetters() + suffix;
    std::wstring wide;
    if (!WideFromUtf8(candidate, &wide)) {
      ::SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = CreateNewFile(wide);
    if (handle != INVALID_HANDLE_VALUE) {
      *path = candidate;
      return handle;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
  }
  ::SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

// Replaces the entry at path (whatever it is; a link itself, never what it leads to)
// with a new regular file holding contents.
bool ReplaceEntry(const std::string& path, std::string_view contents, std::string* reason) {
  std::wstring wide_path;
  if (!ToWide(path, &wide_path, reason)) return false;
  std::string temp;
  HANDLE handle = CreateUniqueFile(path + ".tmp", std::string(), &temp);
  if (handle == INVALID_HANDLE_VALUE) {
    SetReason(reason, ::GetLastError());
    return false;
  }
  bool ok = WriteAll(handle, contents.data(), contents.size()) && ::FlushFileBuffers(handle);
  DWORD error = ::GetLastError();
  ok = ::CloseHandle(handle) && ok;
  const std::wstring wide_temp = WideOrEmpty(temp);
  if (ok && ::MoveFileExW(wide_temp.c_str(), wide_path.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  if (ok) error = ::GetLastError();
  ::DeleteFileW(wide_temp.c_str());
  SetReason(reason, error);
  return false;
}

// The path a handle's file is reached by, free of links, without the "\\?\" prefix.
bool FinalPathOf(HANDLE handle, std::string* path) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length =
        ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    if (length == 0) return false;
    if (length < buffer.size()) {
      buffer.resize(length);
      if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        buffer = L"\\" + buffer.substr(7);
      } else if (buffer.rfind(L"\\\\?\\", 0) == 0) {
        buffer = buffer.substr(4);
      }
      *path = Utf8FromWide(buffer);
      return true;
    }
    buffer.assign(length, L'\0');
  }
  return false;
}

// An open folder: the handles of every folder from the one opened by path down to it,
// held without sharing deletion, so that none of them can be renamed or replaced while
// the folder is open.
class WindowsFolder : public Folder {
 public:
  WindowsFolder(std::vector<HANDLE> chain, std::string path)
      : chain_(std::move(chain)), path_(std::move(path)) {}
  ~WindowsFolder() override {
    for (HANDLE handle : chain_) ::CloseHandle(handle);
  }
  WindowsFolder(const WindowsFolder&) = delete;
  WindowsFolder& operator=(const WindowsFolder&) = delete;
  const std::string& Path() const override { return path_; }
  HANDLE handle() const { return chain_.back(); }
  const std::vector<HANDLE>& chain() const { return chain_; }

 private:
  std::vector<HANDLE> chain_;
  std::string path_;
};

WindowsFolder& WindowsFolderOf(Folder& folder) {
  return static_cast<WindowsFolder&>(folder);
}

// Opens the folder at path for listing, a final link followed or not as asked. Only a
// folder is kept; INVALID_HANDLE_VALUE with the last error set otherwise.
HANDLE OpenFolderHandle(const std::string& path, bool follow) {
  std::wstring wide;
  if (!WideFromUtf8(path, &wide)) {
    ::SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = ::CreateFileW(
      wide.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
  if (handle == INVALID_HANDLE_VALUE) return handle;
  BY_HANDLE_FILE_INFORMATION data;
  DWORD error = ERROR_DIRECTORY;
  if (::GetFileInformationByHandle(handle, &data)) {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      error = ERROR_CANT_ACCESS_FILE;
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      return handle;
    }
  } else {
    error = ::GetLastError();
  }
  ::CloseHandle(handle);
  ::SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

// The names of a relative path, empty ones left out.
std::vector<std::string> NamesOf(const std::string& relative) {
  std::vector<std::string> names;
  size_t at = 0;
  while (at <= relative.size()) {
    size_t end = relative.find_first_of("\\/", at);
    if (end == std::string::npos) end = relative.size();
    if (end > at) names.push_back(relative.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

// Opens the folders of relative below folder one name at a time, no link followed;
// gives the chain of handles from folder's own on. false with the last error set.
bool OpenChainBelow(WindowsFolder& folder, const std::vector<std::string>& names,
                    std::vector<HANDLE>* chain) {
  for (HANDLE held : folder.chain()) {
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), held, ::GetCurrentProcess(), &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
      for (HANDLE handle : *chain) ::CloseHandle(handle);
      chain->clear();
      return false;
    }
    chain->push_back(copy);
  }
  std::string path = folder.Path();
  for (const std::string& name : names) {
    if (name == "." || name == "..") {
      for (HANDLE handle : *chain) ::CloseHandle(handle);
      chain->clear();
      ::SetLastError(ERROR_INVALID_NAME);
      return false;
    }
    path = JoinPath(path, name);
    HANDLE next = OpenFolderHandle(path, false);
    if (next == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      for (HANDLE handle : *chain) ::CloseHandle(handle);
      chain->clear();
      ::SetLastError(error);
      return false;
    }
    chain->push_back(next);
  }
  return true;
}

// Whether the entry at path, looked at without following a link, is the regular file
// with the given identity.
bool IsRegularFileWithIdentity(const std::string& path, const std::string& identity) {
  FileInfo info;
  std::wstring wide;
  if (!WideFromUtf8(path, &wide)) return false;
  HANDLE handle = OpenForDetails(wide, false);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool same = DescribeHandle(handle, FileNameOf(path), &info) &&
                    info.kind == FileKind::kRegular && info.identity == identity;
  ::CloseHandle(handle);
  return same;
}

constexpr char kOtherFileReason[] = "another file stands under the name in its place";

// The Windows code page that a TextEncoding names.
UINT CodePageOf(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8:
      return CP_UTF8;
    case TextEncoding::kOemCodePage:
      return CP_OEMCP;
    case TextEncoding::kAnsiCodePage:
      return CP_ACP;
  }
  return CP_UTF8;
}

bool Convert(std::string_view text, TextEncoding from, TextEncoding to, bool best_fit,
             std::string* result) {
  result->clear();
  if (text.empty()) return true;
  const UINT from_page = CodePageOf(from);
  const int size = static_cast<int>(text.size());
  const DWORD strict = from_page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
  int count = ::MultiByteToWideChar(from_page, strict, text.data(), size, nullptr, 0);
  if (count <= 0) return false;
  std::wstring wide(static_cast<size_t>(count), L'\0');
  if (::MultiByteToWideChar(from_page, strict, text.data(), size, wide.data(), count) != count) {
    return false;
  }
  const UINT to_page = CodePageOf(to);
  if (to_page == CP_UTF8) {
    *result = Utf8FromWide(wide);
    return true;
  }
  // The system replaces what the code page lacks with its default character and says so.
  const DWORD flags = best_fit ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  count =
      ::WideCharToMultiByte(to_page, flags, wide.data(), count, nullptr, 0, nullptr, &used_default);
  if (count <= 0 || used_default) return false;
  result->assign(static_cast<size_t>(count), '\0');
  return ::WideCharToMultiByte(to_page, flags, wide.data(), static_cast<int>(wide.size()),
                               result->data(), count, nullptr, &used_default) == count &&
         !used_default;
}

}  // namespace

// --- Process -------------------------------------------------------------------------

std::string WindowsEnv::ExecutablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) return Utf8FromWide(std::wstring_view(buffer.data(), length));
    buffer.resize(buffer.size() * 2);
  }
}

std::string WindowsEnv::CurrentDirectory() {
  const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return std::string();
  std::wstring buffer(length, L'\0');
  const DWORD written = ::GetCurrentDirectoryW(length, buffer.data());
  if (written == 0 || written >= length) return std::string();
  return Utf8FromWide(std::wstring_view(buffer.data(), written));
}

bool WindowsEnv::ChangeCurrentFolder(const std::string& path, std::string* reason) {
  std::wstring wide;
  if (!ToWide(path, &wide, reason)) return false;
  if (::SetCurrentDirectoryW(wide.c_str())) return true;
  SetReason(reason, ::GetLastError());
  return false;
}

void WindowsEnv::SleepMs(int milliseconds) {
  Env* current = Env::Current();
  while (milliseconds > 0 && !current->StopRequested()) {
    const int slice = std::min(milliseconds, kSleepSliceMs);
    ::Sleep(static_cast<DWORD>(slice));
    milliseconds -= slice;
  }
}

void WindowsEnv::Beep() {
  ::Beep(500, 50);
}

void WindowsEnv::CatchStopSignals() {
  InstallConsoleEventHandler();
}

std::string WindowsEnv::CaughtStopSignal() {
  return RecordedConsoleEvent();
}

void WindowsEnv::WriteToConsole(std::string_view text) {
  std::fflush(stdout);
  // Nobody may be reading the console of an unattended run: a write that fails is left.
  WriteAll(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), text.size());
}

void WindowsEnv::WriteConsoleError(std::string_view text) {
  std::fflush(stderr);
  WriteAll(::GetStdHandle(STD_ERROR_HANDLE), text.data(), text.size());
}

std::vector<std::string> WindowsEnv::ProgramArguments(int argc, const char* const* argv) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!wide) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
  }
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

bool WindowsEnv::StandardOutputIsTerminal() {
  return ::GetFileType(::GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
}

void WindowsEnv::ExitProcess(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(code));
  // TerminateProcess on the calling process does not return; should it, the process
  // still ends here.
  ::ExitProcess(static_cast<UINT>(code));
}

std::string WindowsEnv::HostName() {
  DWORD length = 0;
  ::GetComputerNameExW(ComputerNameDnsHostname, nullptr, &length);
  if (length == 0) return std::string();
  std::wstring buffer(length, L'\0');
  if (!::GetComputerNameExW(ComputerNameDnsHostname, buffer.data(), &length)) return std::string();
  return Utf8FromWide(std::wstring_view(buffer.data(), length));
}

std::string WindowsEnv::GetEnvVar(const std::string& name) {
  std::wstring wide;
  if (!WideFromUtf8(name, &wide) || wide.empty()) return std::string();
  std::wstring buffer(256, L'\0');
  for (;;) {
    const DWORD length =
        ::GetEnvironmentVariableW(wide.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) return Utf8FromWide(std::wstring_view(buffer.data(), length));
    buffer.assign(length, L'\0');
  }
}

bool WindowsEnv::SetEnvVar(const std::string& name, const std::string& value) {
  std::wstring wide_name, wide_value;
  if (!WideFromUtf8(name, &wide_name) || !WideFromUtf8(value, &wide_value)) return false;
  return ::SetEnvironmentVariableW(wide_name.c_str(), wide_value.c_str()) != 0;
}

bool WindowsEnv::IsElevated() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  const bool ok = ::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
  ::CloseHandle(token);
  return ok && elevation.TokenIsElevated != 0;
}

// Windows names accounts by security identifiers, not numbers: there is no numeric id.
int64_t WindowsEnv::UserId() {
  return -1;
}

// From now on new files and folders get a protected list for SYSTEM and Administrators.
void WindowsEnv::MakeNewFilesPrivate() {
  MakeNewEntriesPrivate();
}

namespace {

// The program file a name leads to: the name itself (".exe" added when it has no
// extension) where it holds a folder, else the first file of that name in a folder of
// PATH. Never the current folder, which CreateProcessW would search first.
bool FindProgram(const std::string& name, std::string* program) {
  std::vector<std::string> names = {name};
  if (FileNameOf(name).find('.') == std::string::npos) names.push_back(name + ".exe");
  std::vector<std::string> folders = {std::string()};
  if (name.find_first_of("\\/:") == std::string::npos) {
    folders.clear();
    for (const std::string& folder : SplitList(Env::Default()->GetEnvVar("PATH"), ';')) {
      if (!folder.empty()) folders.push_back(folder);
    }
  }
  for (const std::string& folder : folders) {
    for (const std::string& candidate : names) {
      const std::string path = folder.empty() ? candidate : JoinPath(folder, candidate);
      const std::wstring wide = WideOrEmpty(path);
      const DWORD attributes = ::GetFileAttributesW(wide.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *program = path;
        return true;
      }
    }
  }
  return false;
}

// An inheritable copy of one of this process's standard handles; nullptr when it has none.
HANDLE InheritableCopy(DWORD which) {
  HANDLE handle = ::GetStdHandle(which);
  HANDLE copy = nullptr;
  if (!handle || handle == INVALID_HANDLE_VALUE ||
      !::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

// A finished child's standard error is looked at this often.
constexpr DWORD kChildPollMs = 20;

// Passes what arrives on pipe (the read end of the child's standard error) on to this
// process's standard error, keeping its first Env::kKeptErrorOutput bytes in *kept, until
// process has ended and what it wrote has been read. What its own children write after
// it has ended is left.
void RelayErrors(HANDLE process, HANDLE pipe, std::string* kept) {
  bool passing_on = true;
  for (;;) {
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    DWORD available = 0;
    while (::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      char buffer[4096];
      DWORD n = 0;
      if (!::ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &n, nullptr) ||
          n == 0) {
        break;
      }
      if (passing_on) passing_on = WriteAll(::GetStdHandle(STD_ERROR_HANDLE), buffer, n);
      const size_t room = Env::kKeptErrorOutput - std::min(kept->size(), Env::kKeptErrorOutput);
      kept->append(buffer, std::min<size_t>(room, n));
    }
    if (ended) return;
    ::WaitForSingleObject(process, kChildPollMs);
  }
}

}  // namespace

// The program starts with this process's environment, current folder and standard input
// and output; its standard error is this process's, or a pipe that is relayed there.
bool WindowsEnv::RunProcess(const std::vector<std::string>& argv, int* exit_code,
                            std::string* reason, std::string* error_output) {
  if (error_output) error_output->clear();
  if (argv.empty()) {
    SetReason(reason, ERROR_INVALID_PARAMETER);
    return false;
  }
  std::string program;
  if (!FindProgram(argv[0], &program)) {
    SetReason(reason, ERROR_FILE_NOT_FOUND);
    return false;
  }
  std::wstring wide_program, command_line;
  if (!ToWide(program, &wide_program, reason) ||
      !ToWide(CommandLineOf(argv), &command_line, reason)) {
    return false;
  }
  HANDLE read_end = nullptr, write_end = nullptr;
  SECURITY_ATTRIBUTES inherited = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (error_output) {
    if (!::CreatePipe(&read_end, &write_end, &inherited, 0)) {
      SetReason(reason, ::GetLastError());
      return false;
    }
    ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = InheritableCopy(STD_INPUT_HANDLE);
  startup.hStdOutput = InheritableCopy(STD_OUTPUT_HANDLE);
  startup.hStdError = error_output ? write_end : InheritableCopy(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started = {};
  const bool ok = ::CreateProcessW(wide_program.c_str(), command_line.data(), nullptr, nullptr,
                                   TRUE, 0, nullptr, nullptr, &startup, &started);
  const DWORD error = ::GetLastError();
  for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    if (handle) ::CloseHandle(handle);
  }
  if (!ok) {
    if (read_end) ::CloseHandle(read_end);
    SetReason(reason, error);
    return false;
  }
  ::CloseHandle(started.hThread);
  if (error_output) {
    RelayErrors(started.hProcess, read_end, error_output);
    ::CloseHandle(read_end);
  } else {
    ::WaitForSingleObject(started.hProcess, INFINITE);
  }
  DWORD code = 0;
  const bool exited = ::GetExitCodeProcess(started.hProcess, &code);
  const DWORD exit_error = ::GetLastError();
  ::CloseHandle(started.hProcess);
  if (!exited) {
    SetReason(reason, exit_error);
    return false;
  }
  *exit_code = static_cast<int>(code);
  return true;
}

// Accounts have no numeric ids on Windows (UserId): there is no such user.
std::string WindowsEnv::HomeFolderOfUser(int64_t) {
  return std::string();
}

// An elevated copy runs as the same account on Windows: its own profile folder.
std::string WindowsEnv::InvokingUserHome() {
  return Env::Current()->GetEnvVar("USERPROFILE");
}

// Accounts have no numeric ids on Windows (UserId): there is no such user.
std::string WindowsEnv::UserName(int64_t) {
  return std::string();
}

namespace {

// The lock held on the whole of a file, released when its handle is closed.
class WindowsFileLock : public FileLock {
 public:
  explicit WindowsFileLock(HANDLE handle) : handle_(handle) {}
  ~WindowsFileLock() override { ::CloseHandle(handle_); }
  WindowsFileLock(const WindowsFileLock&) = delete;
  WindowsFileLock& operator=(const WindowsFileLock&) = delete;

 private:
  HANDLE handle_;
};

// Why the lock file open as handle may not be locked: it is no regular file, or another
// account than the administrators' and the process's may open it. Empty when it may.
std::string RefusalOfLockFile(HANDLE handle, const std::string& path) {
  FileInfo info;
  if (!DescribeHandle(handle, FileNameOf(path), &info)) {
    return WindowsErrorReason(::GetLastError());
  }
  if (info.kind != FileKind::kRegular) return NotRegularFileReason(info.kind);
  AccessControl control;
  DWORD error = 0;
  if (!ReadAccessControl(handle, &control, &error)) return WindowsErrorReason(error);
  const std::optional<Outsider> outsider =
      OutsiderOf(control, kAnyRights, {ProcessUserSid(), ProcessDefaultOwnerSid()});
  if (!outsider) return std::string();
  if (outsider->kind == Outsider::kOwner) {
    return "it belongs to " + AccountName(outsider->sid);
  }
  return "it may be opened by " + (outsider->kind == Outsider::kNoList || outsider->sid.empty()
                                       ? std::string("everyone")
                                       : AccountName(outsider->sid));
}

}  // namespace

// The file is made, where nothing stands, with the private list whatever the process's
// setting; a reparse point there is opened as itself and refused.
std::unique_ptr<FileLock> WindowsEnv::LockFile(const std::string& path, bool* busy,
                                               std::string* reason) {
  *busy = false;
  std::wstring wide;
  if (!ToWide(path, &wide, reason)) return nullptr;
  void* security = EntrySecurityOf(kPrivateAccessList);
  HANDLE handle = ::CreateFileW(
      wide.c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      static_cast<SECURITY_ATTRIBUTES*>(security), OPEN_ALWAYS,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const DWORD open_error = ::GetLastError();
  FreeEntrySecurity(security);
  if (handle == INVALID_HANDLE_VALUE) {
    SetReason(reason, open_error);
    return nullptr;
  }
  const std::string refusal = RefusalOfLockFile(handle, path);
  if (!refusal.empty()) {
    ::CloseHandle(handle);
    SetReasonText(reason, refusal);
    return nullptr;
  }
  OVERLAPPED whole = {};
  if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                    MAXDWORD, &whole)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    *busy = error == ERROR_LOCK_VIOLATION;
    SetReason(reason, error);
    return nullptr;
  }
  return std::make_unique<WindowsFileLock>(handle);
}

// A line the Event Log does not take is lost: the run's own log holds it too.
void WindowsEnv::WriteSystemLog(const std::string& program, const std::string& line, bool error) {
  ReportLineToEventLog(program, line, error);
}

// --- Services ----------------------------------------------------------------------
// The daily task is the scheduler tool's (platform/windows_daily_task.h).

bool WindowsEnv::IsSchedulerRunning() {
  return SchedulerServiceRunning();
}

bool WindowsEnv::ScheduleDailyTask(const DailyTask& task, std::string* reason) {
  return RegisterDailyTask(task, reason);
}

bool WindowsEnv::ReadDailyTask(const std::string& name, std::optional<DailyTask>* task,
                               std::string* reason) {
  return ReadRegisteredDailyTask(name, task, reason);
}

// The shell's "runas" verb on this program, without arguments, shown normally; the
// elevated copy is waited for, so that one window is open at a time.
ElevationOutcome WindowsEnv::StartElevatedCopy() {
  std::wstring program;
  if (!WideFromUtf8(ExecutablePath(), &program)) return ElevationOutcome::kNotStarted;
  SHELLEXECUTEINFOW start = {};
  start.cbSize = sizeof start;
  start.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  start.lpVerb = L"runas";
  start.lpFile = program.c_str();
  start.nShow = SW_SHOWNORMAL;
  if (!::ShellExecuteExW(&start)) {
    return ::GetLastError() == ERROR_CANCELLED ? ElevationOutcome::kDeclined
                                               : ElevationOutcome::kNotStarted;
  }
  if (start.hProcess) {
    ::WaitForSingleObject(start.hProcess, INFINITE);
    ::CloseHandle(start.hProcess);
  }
  return ElevationOutcome::kStarted;
}

// Windows gives a program administrator rights from its icon's context menu.
std::string WindowsEnv::ElevationAdvice(ElevationOutcome) {
  return "This tool needs to run as Administrator to save schedule settings. Please "
         "right-click the icon and choose \"Run as administrator\".";
}

// --- Time and locale -------------------------------------------------------------------

std::chrono::system_clock::time_point WindowsEnv::Clock() {
  return std::chrono::system_clock::now();
}

LocalTime WindowsEnv::ToLocalTime(std::chrono::system_clock::time_point when) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
  // 100 ns units since 1601, as FILETIME counts.
  const uint64_t ticks = static_cast<uint64_t>(ms + 11644473600000LL) * 10000ULL;
  FILETIME utc;
  utc.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  utc.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  SYSTEMTIME universal = {}, local = {};
  LocalTime result;
  if (!::FileTimeToSystemTime(&utc, &universal) ||
      !::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) {
    return result;
  }
  result.year = local.wYear;
  result.month = local.wMonth;
  result.day = local.wDay;
  result.hour = local.wHour;
  result.minute = local.wMinute;
  result.second = local.wSecond;
  result.millisecond = local.wMilliseconds;
  return result;
}

LocaleInfo WindowsEnv::Locale() {
  static std::once_flag once;
  static LocaleInfo info;
  std::call_once(once, [] { info = ReadLocale(); });
  return info;
}

// --- Files and folders -----------------------------------------------------------------

bool WindowsEnv::FileExists(const std::string& path) {
  FileInfo info;
  DWORD error = 0;
  return FillInfo(path, FileNameOf(path), &info, &error) && info.kind != FileKind::kFolder;
}

bool WindowsEnv::DirectoryExists(const std::string& path) {
  FileInfo info;
  DWORD error = 0;
  return FillInfo(path, FileNameOf(path), &info, &error) && info.kind == FileKind::kFolder;
}

bool WindowsEnv::RemoveFile(const std::string& path, std::string* reason) {
  std::wstring wide;
  if (!ToWide(path, &wide, reason)) return false;
  if (::DeleteFileW(wide.c_str())) return true;
  SetReason(reason, ::GetLastError());
  return false;
}

namespace {

// Whether the entry at path, not followed when it is a link, carries the read-only
// attribute. Windows refuses to replace such a file, and the retention and the
// destination copy rely on it; Wine replaces it all the same, so it is asked first.
bool IsReadOnlyEntry(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
         !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool WindowsEnv::RenameFile(const std::string& from, const std::string& to, std::string* reason) {
  std::wstring wide_from, wide_to;
  if (!ToWide(from, &wide_from, reason) || !ToWide(to, &wide_to, reason)) return false;
  if (IsReadOnlyEntry(wide_to)) {
    SetReason(reason, ERROR_ACCESS_DENIED);
    return false;
  }
  if (::MoveFileExW(wide_from.c_str(), wide_to.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  SetReason(reason, ::GetLastError());
  return false;
}

// Windows exchanges no two names in one step: from is checked just before a plain rename
// and to just after it.
bool WindowsEnv::RenameFileIfSame(const std::string& from, const std::string& to,
                                  const std::string& identity, std::string* reason) {
  if (!IsRegularFileWithIdentity(from, identity)) {
    SetReasonText(reason, kOtherFileReason);
    return false;
  }
  if (!RenameFile(from, to, reason)) return false;
  if (IsRegularFileWithIdentity(to, identity)) return true;
  SetReasonText(reason, kOtherFileReason);
  return false;
}

bool WindowsEnv::MakeFolder(const std::string& path, std::string* reason) {
  std::wstring wide;
  if (!ToWide(path, &wide, reason)) return false;
  if (::CreateDirectoryW(wide.c_str(), static_cast<SECURITY_ATTRIBUTES*>(NewEntrySecurity()))) {
    return true;
  }
  SetReason(reason, ::GetLastError());
  return false;
}

bool WindowsEnv::ReadFile(const std::string& path, std::string* contents, std::string* reason) {
  contents->clear();
  std::unique_ptr<File> file = OpenWindowsFileFollowingLinks(path, reason);
  if (!file) return false;
  const int64_t size = file->Size();
  if (size > 0) contents->reserve(static_cast<size_t>(size));
  char buffer[65536];
  for (;;) {
    const size_t n = file->Read(buffer, sizeof buffer);
    contents->append(buffer, n);
    if (n < sizeof buffer) break;
  }
  const std::string error = file->LastError();
  if (error.empty()) return true;
  SetReasonText(reason, error);
  return false;
}

// The new file gets the access control list its folder passes on; that of a file it
// replaces is not carried over yet.
bool WindowsEnv::WriteFileAtomic(const std::string& path, std::string_view contents,
                                 std::string* reason) {
  return ReplaceEntry(path, contents, reason);
}

bool WindowsEnv::WriteFileAtomicThroughLinks(const std::string& path, std::string_view contents,
                                             std::string* reason) {
  FileInfo info;
  DWORD error = 0;
  if (!FillInfo(path, FileNameOf(path), &info, &error) || !info.is_symlink) {
    return ReplaceEntry(path, contents, reason);
  }
  // The file the links end at, which must exist: a link that leads nowhere is not
  // followed to a name yet.
  std::wstring wide;
  if (!ToWide(path, &wide, reason)) return false;
  HANDLE target = OpenForDetails(wide, true);
  if (target == INVALID_HANDLE_VALUE) {
    SetReasonText(reason, kNotSupportedYet);
    return false;
  }
  std::string final_path;
  const bool found = FinalPathOf(target, &final_path);
  error = ::GetLastError();
  ::CloseHandle(target);
  if (!found) {
    SetReason(reason, error);
    return false;
  }
  return ReplaceEntry(final_path, contents, reason);
}

bool WindowsEnv::GetFileInfo(const std::string& path, FileInfo* info) {
  DWORD error = 0;
  return FillInfo(path, FileNameOf(path), info, &error);
}

bool WindowsEnv::ListDirectory(const std::string& folder, std::vector<FileInfo>* entries,
                               std::string* reason) {
  entries->clear();
  std::vector<std::string> names;
  DWORD error = 0;
  if (!ListNames(folder, &names, &error)) {
    SetReason(reason, error);
    return false;
  }
  const std::string base = folder.empty() ? std::string(".") : folder;
  for (const std::string& name : names) {
    FileInfo info;
    if (FillInfo(JoinPath(base, name), name, &info, &error)) entries->push_back(std::move(info));
  }
  SortByUpperCasedName(entries);
  return true;
}

std::unique_ptr<File> WindowsEnv::OpenFile(const std::string& path, OpenMode mode,
                                           std::string* reason) {
  return OpenWindowsFile(path, mode, reason);
}

// --- Folder handles --------------------------------------------------------------------

std::unique_ptr<Folder> WindowsEnv::OpenFolder(const std::string& path, std::string* reason) {
  HANDLE handle = OpenFolderHandle(path, true);
  if (handle == INVALID_HANDLE_VALUE) {
    SetReason(reason, ::GetLastError());
    return nullptr;
  }
  return std::make_unique<WindowsFolder>(std::vector<HANDLE>{handle}, path);
}

std::unique_ptr<Folder> WindowsEnv::OpenFolderAt(Folder& folder, const std::string& relative,
                                                 std::string* reason) {
  std::vector<HANDLE> chain;
  const std::vector<std::string> names = NamesOf(relative);
  if (!OpenChainBelow(WindowsFolderOf(folder), names, &chain)) {
    SetReason(reason, ::GetLastError());
    return nullptr;
  }
  std::string path = folder.Path();
  for (const std::string& name : names) path = JoinPath(path, name);
  return std::make_unique<WindowsFolder>(std::move(chain), path);
}

bool WindowsEnv::ListFolder(Folder& folder, std::vector<FileInfo>* entries,
                            std::vector<EntryFailure>* failures, std::string* reason) {
  entries->clear();
  failures->clear();
  std::vector<std::string> names;
  DWORD error = 0;
  if (!ListNames(folder.Path(), &names, &error)) {
    SetReason(reason, error);
    return false;
  }
  for (const std::string& name : names) {
    std::wstring wide;
    HANDLE entry = WideFromUtf8(JoinPath(folder.Path(), name), &wide) ? OpenForDetails(wide, false)
                                                                      : INVALID_HANDLE_VALUE;
    FileInfo info;
    if (entry == INVALID_HANDLE_VALUE || !DescribeHandle(entry, name, &info)) {
      failures->push_back({name, WindowsErrorReason(::GetLastError())});
    } else {
      info.is_symlink = info.kind == FileKind::kLink;
      entries->push_back(std::move(info));
    }
    if (entry != INVALID_HANDLE_VALUE) ::CloseHandle(entry);
  }
  SortByUpperCasedName(entries);
  return true;
}

bool WindowsEnv::GetFileInfoAt(Folder& folder, const std::string& relative, FileInfo* info,
                               std::string* reason) {
  WindowsFolder& own = WindowsFolderOf(folder);
  std::vector<std::string> names = NamesOf(relative);
  if (names.empty()) {
    if (DescribeHandle(own.handle(), FileNameOf(folder.Path()), info)) return true;
    SetReason(reason, ::GetLastError());
    return false;
  }
  const std::string name = names.back();
  names.pop_back();
  std::vector<HANDLE> chain;
  if (!OpenChainBelow(own, names, &chain)) {
    SetReason(reason, ::GetLastError());
    return false;
  }
  std::string parent = folder.Path();
  for (const std::string& part : names) parent = JoinPath(parent, part);
  std::wstring wide;
  HANDLE entry = WideFromUtf8(JoinPath(parent, name), &wide) ? OpenForDetails(wide, false)
                                                             : INVALID_HANDLE_VALUE;
  const bool ok = entry != INVALID_HANDLE_VALUE && DescribeHandle(entry, name, info);
  const DWORD error = ::GetLastError();
  if (entry != INVALID_HANDLE_VALUE) ::CloseHandle(entry);
  for (HANDLE handle : chain) ::CloseHandle(handle);
  if (!ok) {
    SetReason(reason, error);
    return false;
  }
  info->is_symlink = info->kind == FileKind::kLink;
  return true;
}

bool WindowsEnv::ResolvePathAt(Folder& folder, const std::string& name, std::string* resolved,
                               std::string* reason) {
  HANDLE handle = WindowsFolderOf(folder).handle();
  HANDLE opened = nullptr;
  if (!name.empty()) {
    std::wstring wide;
    if (!ToWide(JoinPath(folder.Path(), name), &wide, reason)) return false;
    opened = OpenForDetails(wide, true);
    if (opened == INVALID_HANDLE_VALUE) {
      SetReason(reason, ::GetLastError());
      return false;
    }
    handle = opened;
  }
  const bool found = FinalPathOf(handle, resolved);
  const DWORD error = ::GetLastError();
  if (opened) ::CloseHandle(opened);
  if (!found) SetReason(reason, error);
  return found;
}

std::unique_ptr<File> WindowsEnv::OpenFileAt(Folder& folder, const std::string& relative,
                                             std::string* reason) {
  std::vector<std::string> names = NamesOf(relative);
  if (names.empty()) {
    SetReason(reason, ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  const std::string name = names.back();
  names.pop_back();
  std::vector<HANDLE> chain;
  if (!OpenChainBelow(WindowsFolderOf(folder), names, &chain)) {
    SetReason(reason, ::GetLastError());
    return nullptr;
  }
  std::string parent = folder.Path();
  for (const std::string& part : names) parent = JoinPath(parent, part);
  std::unique_ptr<File> file = OpenWindowsFile(JoinPath(parent, name), OpenMode::kRead, reason);
  for (HANDLE handle : chain) ::CloseHandle(handle);
  return file;
}

namespace {

// A single name: no separator, no drive or stream colon, not "." or "..", so that it names
// an entry of the folder.
bool IsOneName(const std::string& name, std::string* reason) {
  if (!name.empty() && name != "." && name != ".." &&
      name.find_first_of("\\/:") == std::string::npos) {
    return true;
  }
  SetReason(reason, ERROR_INVALID_NAME);
  return false;
}

}  // namespace

std::unique_ptr<File> WindowsEnv::CreateFileAt(Folder& folder, const std::string& name,
                                               std::string* reason) {
  if (!IsOneName(name, reason)) return nullptr;
  return OpenWindowsFile(JoinPath(folder.Path(), name), OpenMode::kCreateNew, reason);
}

std::unique_ptr<Folder> WindowsEnv::MakeFolderAt(Folder& folder, const std::string& name,
                                                 std::string* reason) {
  if (!IsOneName(name, reason) || !MakeFolder(JoinPath(folder.Path(), name), reason)) {
    return nullptr;
  }
  return OpenFolderAt(folder, name, reason);
}

bool WindowsEnv::RemoveEntryAt(Folder& folder, const std::string& name, std::string* reason) {
  FileInfo info;
  if (!IsOneName(name, reason) || !GetFileInfoAt(folder, name, &info, reason)) return false;
  std::wstring wide;
  if (!ToWide(JoinPath(folder.Path(), name), &wide, reason)) return false;
  // A link to a folder is removed as a folder, the link itself.
  const bool removed = (info.attributes & kAttrDirectory) != 0 ? ::RemoveDirectoryW(wide.c_str())
                                                               : ::DeleteFileW(wide.c_str());
  if (!removed) SetReason(reason, ::GetLastError());
  return removed;
}

std::unique_ptr<File> WindowsEnv::CopyToTempFile(const std::string& from, const std::string& folder,
                                                 const std::string& prefix, std::string* path,
                                                 std::string* reason) {
  std::unique_ptr<File> in = OpenWindowsFile(from, OpenMode::kRead, reason);
  if (!in) return nullptr;
  std::string name;
  HANDLE out = CreateUniqueFile(JoinPath(folder, prefix), ".tmp", &name);
  if (out == INVALID_HANDLE_VALUE) {
    SetReason(reason, ::GetLastError());
    return nullptr;
  }
  std::vector<char> buffer(1 << 20);
  Env* current = Env::Current();
  bool ok = true;
  std::string failure;
  for (;;) {
    // A copy to a slow network share may take hours: it gives up between pieces once the
    // run must stop.
    if (current->StopRequested()) {
      ok = false;
      failure = WindowsErrorReason(ERROR_CANCELLED);
      break;
    }
    const size_t n = in->Read(buffer.data(), buffer.size());
    if (n == 0 && !in->LastError().empty()) {
      ok = false;
      failure = in->LastError();
      break;
    }
    if (n > 0 && !WriteAll(out, buffer.data(), n)) {
      ok = false;
      failure = WindowsErrorReason(::GetLastError());
      break;
    }
    if (n < buffer.size()) {
      if (!in->LastError().empty()) {
        ok = false;
        failure = in->LastError();
      }
      break;
    }
  }
  if (ok && !::FlushFileBuffers(out)) {
    ok = false;
    failure = WindowsErrorReason(::GetLastError());
  }
  if (!ok) {
    ::CloseHandle(out);
    const std::wstring wide = WideOrEmpty(name);
    ::DeleteFileW(wide.c_str());
    SetReasonText(reason, failure);
    return nullptr;
  }
  ::SetFilePointer(out, 0, nullptr, FILE_BEGIN);
  *path = name;
  return WindowsFileFromHandle(out);
}

bool WindowsEnv::FreeBytes(const std::string& path, int64_t* bytes) {
  std::wstring wide;
  ULARGE_INTEGER available;
  if (!WideFromUtf8(path, &wide) ||
      !::GetDiskFreeSpaceExW(wide.c_str(), &available, nullptr, nullptr)) {
    return false;
  }
  *bytes = static_cast<int64_t>(available.QuadPart);
  return true;
}

namespace {

// The kind of drive (GetDriveTypeW) holding path; DRIVE_UNKNOWN when it cannot be told.
UINT DriveTypeOf(const std::string& path) {
  std::wstring wide;
  if (!WideFromUtf8(path, &wide)) return DRIVE_UNKNOWN;
  std::wstring root(MAX_PATH + 1, L'\0');
  if (!::GetVolumePathNameW(wide.c_str(), root.data(), static_cast<DWORD>(root.size()))) {
    return DRIVE_UNKNOWN;
  }
  return ::GetDriveTypeW(root.c_str());
}

}  // namespace

// A share's universal name, a drive mapped to a share (whose universal name the network
// provider gives), or a drive the system calls remote.
bool WindowsEnv::IsNetworkPath(const std::string& path) {
  const std::string full = FullPath(path);
  if (IsShareName(full)) return true;
  std::wstring wide;
  if (WideFromUtf8(full, &wide)) {
    alignas(UNIVERSAL_NAME_INFOW) char buffer[2048];
    DWORD size = sizeof buffer;
    if (::WNetGetUniversalNameW(wide.c_str(), UNIVERSAL_NAME_INFO_LEVEL, buffer, &size) ==
        NO_ERROR) {
      const auto* universal = reinterpret_cast<UNIVERSAL_NAME_INFOW*>(buffer);
      if (universal->lpUniversalName && IsShareName(Utf8FromWide(universal->lpUniversalName))) {
        return true;
      }
    }
  }
  return DriveTypeOf(full) == DRIVE_REMOTE;
}

bool WindowsEnv::IsRemovableDrive(const std::string& path) {
  return DriveTypeOf(FullPath(path)) == DRIVE_REMOVABLE;
}

// A drive that is not there cannot be written to, so nothing lands on the system disk in
// its place; volumes mounted into folders are not looked at yet.
std::string WindowsEnv::UnmountedVolumeOf(const std::string&) {
  return std::string();
}

namespace {

// Whether a window of this process can reach anyone: its window station is the visible
// one of a logged-on user, not the hidden one a scheduled task or service runs in.
bool HasVisibleWindowStation() {
  HWINSTA station = ::GetProcessWindowStation();
  USEROBJECTFLAGS flags = {};
  DWORD needed = 0;
  return station &&
         ::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed) &&
         (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace

// A message box with OK and Cancel; a process nobody can see answers Cancel at once
// rather than wait for an answer that never comes.
bool WindowsEnv::AskForMedium(const std::string& caption, const std::string& text) {
  if (!HasVisibleWindowStation()) return false;
  std::wstring wide_caption, wide_text;
  if (!WideFromUtf8(caption, &wide_caption) || !WideFromUtf8(text, &wide_text)) return false;
  return ::MessageBoxW(nullptr, wide_text.c_str(), wide_caption.c_str(),
                       MB_OKCANCEL | MB_ICONQUESTION | MB_SETFOREGROUND | MB_TOPMOST) == IDOK;
}

std::string WindowsEnv::FullPath(const std::string& path) {
  std::wstring wide;
  if (!WideFromUtf8(path, &wide) || wide.empty()) return PathFrom(CurrentDirectory(), path);
  const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return PathFrom(CurrentDirectory(), path);
  std::wstring buffer(length, L'\0');
  const DWORD written = ::GetFullPathNameW(wide.c_str(), length, buffer.data(), nullptr);
  if (written == 0 || written >= length) return PathFrom(CurrentDirectory(), path);
  return Utf8FromWide(std::wstring_view(buffer.data(), written));
}

std::string WindowsEnv::TempFolder() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD length = ::GetTempPathW(MAX_PATH + 2, buffer);
  if (length == 0 || length > MAX_PATH + 1) return std::string();
  std::string folder = Utf8FromWide(std::wstring_view(buffer, length));
  // "C:\" keeps its separator: it is the drive's root.
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

std::unique_ptr<File> WindowsEnv::CreateTempFile(const std::string& folder,
                                                 const std::string& prefix, std::string* path,
                                                 std::string* reason) {
  HANDLE handle = CreateUniqueFile(JoinPath(folder, prefix), ".tmp", path);
  if (handle == INVALID_HANDLE_VALUE) {
    SetReason(reason, ::GetLastError());
    return nullptr;
  }
  return WindowsFileFromHandle(handle);
}

// A file some process has open cannot be opened unshared: that is what marks it in use.
// The file is deleted through the handle that found it unused.
bool WindowsEnv::DeleteUnusedFile(const std::string& path, bool* in_use, std::string* reason) {
  *in_use = false;
  std::wstring wide;
  if (!ToWide(path, &wide, reason)) return false;
  HANDLE handle =
      ::CreateFileW(wide.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    *in_use = error == ERROR_SHARING_VIOLATION;
    SetReason(reason, error);
    return false;
  }
  FileInfo info;
  bool ok = DescribeHandle(handle, FileNameOf(path), &info);
  DWORD error = ::GetLastError();
  if (ok && info.kind != FileKind::kRegular) {
    SetReasonText(reason, NotRegularFileReason(info.kind));
    ::CloseHandle(handle);
    return false;
  }
  if (ok) {
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    ok =
        ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
    error = ::GetLastError();
  }
  ::CloseHandle(handle);
  if (!ok) SetReason(reason, error);
  return ok;
}

// An elevated copy runs as the same account on Windows: what is made is the account's
// already, and nothing is handed over. Folders on the way are held open, unshared for
// deletion, so that none is swapped while the names below it are reached.
bool WindowsEnv::ReadOrCreateFileBelow(const std::string& folder, const std::string& relative,
                                       std::string* contents, std::string* reason) {
  contents->clear();
  std::vector<std::string> names = NamesOf(relative);
  for (const std::string& name : names) {
    if (name == "." || name == "..") names.clear();
  }
  if (names.empty()) {
    SetReason(reason, ERROR_INVALID_NAME);
    return false;
  }
  const std::string user = ProcessUserSid();
  void* security = EntrySecurityOf("D:P" + AllowEntry("OICI", FILE_ALL_ACCESS, user) +
                                   AllowEntry("OICI", FILE_ALL_ACCESS, kSystemSid) +
                                   AllowEntry("OICI", FILE_ALL_ACCESS, kAdministratorsSid));
  std::vector<HANDLE> chain;
  auto fail = [&](DWORD error) {
    for (HANDLE handle : chain) ::CloseHandle(handle);
    FreeEntrySecurity(security);
    SetReason(reason, error);
    return false;
  };
  std::string path = folder;
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    path = JoinPath(path, names[i]);
    HANDLE next = OpenFolderHandle(path, false);
    if (next == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
      const std::wstring wide = WideOrEmpty(path);
      if (!::CreateDirectoryW(wide.c_str(), static_cast<SECURITY_ATTRIBUTES*>(security))) {
        return fail(::GetLastError());
      }
      next = OpenFolderHandle(path, false);
    }
    if (next == INVALID_HANDLE_VALUE) return fail(::GetLastError());
    chain.push_back(next);
  }
  path = JoinPath(path, names.back());
  const std::wstring wide = WideOrEmpty(path);
  HANDLE file = ::CreateFileW(
      wide.c_str(), GENERIC_READ | READ_CONTROL | FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE, static_cast<SECURITY_ATTRIBUTES*>(security), OPEN_ALWAYS,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(::GetLastError());
  FileInfo info;
  std::string refusal;
  if (!DescribeHandle(file, names.back(), &info)) {
    refusal = WindowsErrorReason(::GetLastError());
  } else if (info.kind != FileKind::kRegular) {
    refusal = NotRegularFileReason(info.kind);
  } else if (!IsOwnEntry(info)) {
    refusal = "it belongs to " + AccountName(info.owner_sid);
  }
  if (!refusal.empty()) {
    ::CloseHandle(file);
    fail(ERROR_SUCCESS);
    SetReasonText(reason, refusal);
    return false;
  }
  std::unique_ptr<File> opened = WindowsFileFromHandle(file);
  char buffer[65536];
  for (;;) {
    const size_t n = opened->Read(buffer, sizeof buffer);
    contents->append(buffer, n);
    if (n < sizeof buffer) break;
  }
  for (HANDLE handle : chain) ::CloseHandle(handle);
  FreeEntrySecurity(security);
  const std::string error = opened->LastError();
  if (error.empty()) return true;
  SetReasonText(reason, error);
  return false;
}

bool WindowsEnv::ChangeOwner(const std::string&, int64_t, std::string* reason) {
  SetReasonText(reason, kNotSupportedYet);
  return false;
}

bool WindowsEnv::SetPermissions(const std::string&, uint32_t, std::string* reason) {
  SetReasonText(reason, kNotSupportedYet);
  return false;
}

// --- What the trust rules ask of files -------------------------------------------------

namespace {

// Opens the entry at path for its access list to be read and changed, a final link
// followed or not as asked; only a regular file is kept. nullptr-like
// INVALID_HANDLE_VALUE with the reason otherwise.
HANDLE OpenRegularFileForAccess(const std::string& path, bool follow, std::string* reason) {
  std::wstring wide;
  if (!ToWide(path, &wide, reason)) return INVALID_HANDLE_VALUE;
  HANDLE handle = ::CreateFileW(
      wide.c_str(), READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetReason(reason, ::GetLastError());
    return handle;
  }
  FileInfo info;
  if (!DescribeHandle(handle, FileNameOf(path), &info)) {
    SetReason(reason, ::GetLastError());
  } else if (info.kind != FileKind::kRegular) {
    SetReasonText(reason, NotRegularFileReason(info.kind));
  } else {
    return handle;
  }
  ::CloseHandle(handle);
  return INVALID_HANDLE_VALUE;
}

// Puts the list written in SDDL on the regular file at path.
bool SetListOfRegularFile(const std::string& path, bool follow, const std::string& sddl,
                          std::string* reason) {
  HANDLE handle = OpenRegularFileForAccess(path, follow, reason);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD error = 0;
  const bool set = SetAccessList(handle, sddl, &error);
  ::CloseHandle(handle);
  if (!set) SetReason(reason, error);
  return set;
}

// What a reader keeps of the rights mask: reading and running, nothing that changes.
uint32_t ReadingRightsOf(uint32_t mask) {
  uint32_t kept = mask & (FILE_GENERIC_READ | FILE_GENERIC_EXECUTE);
  if (mask & (GENERIC_ALL | GENERIC_READ)) kept |= FILE_GENERIC_READ;
  if (mask & (GENERIC_ALL | GENERIC_EXECUTE)) kept |= FILE_GENERIC_EXECUTE;
  return kept;
}

}  // namespace

namespace {

// The account the database server's service runs as: the "Service Start Name" of the
// first of its services the service manager knows; empty when none is installed.
std::string ServerServiceAccount(bool* installed) {
  *installed = false;
  SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!manager) return std::string();
  std::string account;
  for (const wchar_t* name :
       {L"FirebirdServerDefaultInstance", L"FirebirdGuardianDefaultInstance"}) {
    SC_HANDLE service = ::OpenServiceW(manager, name, SERVICE_QUERY_CONFIG);
    if (!service) continue;
    DWORD needed = 0;
    ::QueryServiceConfigW(service, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (needed > 0 && ::QueryServiceConfigW(service, config, needed, &needed)) {
      *installed = true;
      if (config->lpServiceStartName) account = Utf8FromWide(config->lpServiceStartName);
    }
    ::CloseServiceHandle(service);
    if (*installed) break;
  }
  ::CloseServiceHandle(manager);
  return account;
}

}  // namespace

// SYSTEM, Administrators and the server's service account may write the folder, nobody
// else; without a server installed, SYSTEM (the account it runs as by default) alone.
bool WindowsEnv::MakeFolderForServer(const std::string& path, std::string* reason) {
  std::wstring wide;
  if (!ToWide(path, &wide, reason)) return false;
  bool installed = false;
  const std::string account = ServerServiceAccount(&installed);
  const std::string server_sid = installed ? ServerAccountSid(account) : kSystemSid;
  void* security = EntrySecurityOf(ServerFolderAccessList(server_sid));
  if (!security) {
    SetReason(reason, ERROR_INVALID_SECURITY_DESCR);
    return false;
  }
  const bool made = ::CreateDirectoryW(wide.c_str(), static_cast<SECURITY_ATTRIBUTES*>(security));
  const DWORD error = ::GetLastError();
  FreeEntrySecurity(security);
  if (!made) SetReason(reason, error);
  return made;
}

// The owner, SYSTEM and Administrators keep every right, the server's account may read.
bool WindowsEnv::ShareFileWithServer(const std::string& path, std::string* reason) {
  HANDLE handle = OpenRegularFileForAccess(path, false, reason);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool installed = false;
  const std::string account = ServerServiceAccount(&installed);
  const std::string server_sid = installed ? ServerAccountSid(account) : kSystemSid;
  const std::string list = "D:P" + AllowEntry("", FILE_ALL_ACCESS, kSystemSid) +
                           AllowEntry("", FILE_ALL_ACCESS, kAdministratorsSid) +
                           AllowEntry("", FILE_GENERIC_READ, server_sid);
  DWORD error = 0;
  const bool ok = SetAccessList(handle, list, &error);
  ::CloseHandle(handle);
  if (!ok) SetReason(reason, error);
  return ok;
}

// The owner, SYSTEM and Administrators keep every right; every other account keeps what
// it may read, and loses what would let it change the file.
bool WindowsEnv::CloseFileToOthers(const std::string& path, std::string* reason) {
  HANDLE handle = OpenRegularFileForAccess(path, false, reason);
  if (handle == INVALID_HANDLE_VALUE) return false;
  AccessControl control;
  DWORD error = 0;
  bool ok = ReadAccessControl(handle, &control, &error);
  if (ok) {
    std::string list = "D:P" + AllowEntry("", FILE_ALL_ACCESS, kSystemSid) +
                       AllowEntry("", FILE_ALL_ACCESS, kAdministratorsSid);
    if (!IsAdministratorsSid(control.owner)) {
      list += AllowEntry("", FILE_ALL_ACCESS, control.owner);
    }
    for (const AccessEntry& entry : control.entries) {
      if (!entry.allows || entry.inherit_only || entry.sid.empty() ||
          IsAdministratorsSid(entry.sid) || entry.sid == control.owner) {
        continue;
      }
      const uint32_t reading = ReadingRightsOf(entry.mask);
      if (reading != 0) list += AllowEntry("", reading, entry.sid);
    }
    ok = SetAccessList(handle, list, &error);
  }
  ::CloseHandle(handle);
  if (!ok) SetReason(reason, error);
  return ok;
}

bool WindowsEnv::MakeFilePrivate(const std::string& path, std::string* reason) {
  return SetListOfRegularFile(path, true, kPrivateAccessList, reason);
}

// The model's list, made the file's own; the private list where the model's could not be
// read.
bool WindowsEnv::GivePermissionsOf(const FileInfo& model, const std::string& path,
                                   std::string* reason) {
  const std::string list =
      model.access_list.empty() ? std::string(kPrivateAccessList) : AsOwnList(model.access_list);
  return SetListOfRegularFile(path, false, list, reason);
}

// The entry is the process's own when its owner is the account the process runs as, or
// the one that its new files get as their owner (Administrators, for an elevated
// administrator).
bool WindowsEnv::IsOwnEntry(const FileInfo& info) {
  if (info.owner_sid.empty()) return false;
  return info.owner_sid == ProcessUserSid() || info.owner_sid == ProcessDefaultOwnerSid();
}

namespace {

// What an account besides the administrators (and this process's own) may do to the
// entry at path among rights, as Env::ChangeableByOthers words it; empty when nothing.
std::string OutsiderRights(const std::string& path, uint32_t rights) {
  std::wstring wide;
  if (!WideFromUtf8(path, &wide))
    return "unknown, " + WindowsErrorReason(ERROR_NO_UNICODE_TRANSLATION);
  HANDLE handle = ::CreateFileW(
      wide.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return "unknown, " + WindowsErrorReason(::GetLastError());
  AccessControl control;
  DWORD error = 0;
  const bool read = ReadAccessControl(handle, &control, &error);
  ::CloseHandle(handle);
  if (!read) return "unknown, " + WindowsErrorReason(error);
  const std::optional<Outsider> outsider = OutsiderOf(control, rights, {ProcessUserSid()});
  if (!outsider) return std::string();
  return DescribeOutsider(AccountName(control.owner), *outsider,
                          outsider->sid.empty() ? std::string() : AccountName(outsider->sid));
}

}  // namespace

std::string WindowsEnv::ChangeableByOthers(const std::string& path, ReliedOn how) {
  return OutsiderRights(
      path, how == ReliedOn::kFolderAbove ? kChangeRights & ~kAddEntryRights : kChangeRights);
}

// Reading counts too: any right at all that the list gives an outsider.
std::string WindowsEnv::ReadableByOthers(const std::string& path) {
  return OutsiderRights(path, kAnyRights);
}

// --- Code pages ------------------------------------------------------------------------

bool WindowsEnv::ConvertText(std::string_view text, TextEncoding from, TextEncoding to,
                             std::string* result) {
  return Convert(text, from, to, false, result);
}

bool WindowsEnv::ConvertTextBestFit(std::string_view text, TextEncoding from, TextEncoding to,
                                    std::string* result) {
  return Convert(text, from, to, true, result);
}

// --- Dynamic libraries -----------------------------------------------------------------

void* WindowsEnv::LoadSharedLibrary(const std::string& name, std::string* reason) {
  std::wstring wide;
  if (!ToWide(name, &wide, reason)) return nullptr;
  // Never from the current folder: a bare name is looked for in the program's folder and
  // the system's, a path is loaded with its own folder searched for what it needs.
  const DWORD flags =
      IsAbsolutePath(name) ? LOAD_WITH_ALTERED_SEARCH_PATH : LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
  HMODULE module = ::LoadLibraryExW(wide.c_str(), nullptr, flags);
  if (!module) SetReason(reason, ::GetLastError());
  return reinterpret_cast<void*>(module);
}

void* WindowsEnv::LibrarySymbol(void* library, const std::string& name) {
  if (!library) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name.c_str()));
}

Env* Env::Default() {
  static WindowsEnv env;
  return &env;
}

}  // namespace orv
