// WindowsEnv::ReadApplicationRegistry: an application's per-user settings in the
// registry, under HKEY_CURRENT_USER.
#include <windows.h>

#include "platform/windows_env.h"
#include "platform/windows_text.h"

namespace orv {
namespace {

void SetReasonOf(std::string* reason, LSTATUS status) {
  if (reason) *reason = WindowsErrorReason(static_cast<unsigned long>(status));
}

// The text value name of key: true with *value, empty when the value is missing; false
// with the reason when it is not text or cannot be read.
bool ReadTextValue(HKEY key, const std::string& name, std::string* value, std::string* reason) {
  value->clear();
  std::wstring wide_name;
  if (!WideFromUtf8(name, &wide_name)) {
    if (reason) *reason = "the value's name is not valid text";
    return false;
  }
  DWORD type = 0;
  DWORD bytes = 0;
  LSTATUS status = ::RegQueryValueExW(key, wide_name.c_str(), nullptr, &type, nullptr, &bytes);
  if (status == ERROR_FILE_NOT_FOUND) return true;
  if (status != ERROR_SUCCESS) {
    SetReasonOf(reason, status);
    return false;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    if (reason) *reason = "the value \"" + name + "\" is not text";
    return false;
  }
  std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  status = ::RegQueryValueExW(key, wide_name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(text.data()), &bytes);
  if (status != ERROR_SUCCESS) {
    SetReasonOf(reason, status);
    return false;
  }
  // A stored value need not end in a NUL; the text ends at the first one.
  text.resize(bytes / sizeof(wchar_t));
  const size_t end = text.find(L'\0');
  if (end != std::wstring::npos) text.resize(end);
  *value = Utf8FromWide(text);
  return true;
}

}  // namespace

bool WindowsEnv::ReadApplicationRegistry(const std::string& company, const std::string& product,
                                         const std::string& group,
                                         const std::vector<std::string>& names,
                                         std::vector<std::string>* values, std::string* reason) {
  values->assign(names.size(), std::string());
  std::wstring product_key, wide_group;
  if (!WideFromUtf8("Software\\" + company + "\\" + product, &product_key) ||
      !WideFromUtf8(group, &wide_group)) {
    if (reason) *reason = "the key's name is not valid text";
    return false;
  }
  HKEY application = nullptr;
  LSTATUS status =
      ::RegCreateKeyExW(HKEY_CURRENT_USER, product_key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &application, nullptr);
  if (status != ERROR_SUCCESS) {
    SetReasonOf(reason, status);
    return false;
  }
  HKEY entries = nullptr;
  status = ::RegOpenKeyExW(application, wide_group.c_str(), 0, KEY_READ, &entries);
  ::RegCloseKey(application);
  // A missing group reads as missing values.
  if (status == ERROR_FILE_NOT_FOUND) return true;
  if (status != ERROR_SUCCESS) {
    SetReasonOf(reason, status);
    return false;
  }
  bool read = true;
  for (size_t i = 0; read && i < names.size(); ++i) {
    read = ReadTextValue(entries, names[i], &(*values)[i], reason);
  }
  ::RegCloseKey(entries);
  return read;
}

}  // namespace orv
