/*
 * Builds SDDL access lists and turns them into Win32 security objects for files and folders.
 * AllowEntry writes single entries, which ServerFolderAccessList joins into a protected list, and
 * AsOwnList rewrites a copied list into a protected one with no inherited flags.
 * MakeNewEntriesPrivate sets a process-wide flag. NewEntrySecurity reads that flag and then hands
 * out one shared SECURITY_ATTRIBUTES built by EntrySecurityOf. SetAccessList puts a list on an
 * open handle.
 */
#include "platform/windows_private_files.h"

#include <windows.h>
// Not before <windows.h>, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <atomic>
#include <cstdio>

#include "platform/windows_access.h"
#include "platform/windows_text.h"

namespace orv {
namespace {

// Only ever goes from false to true; NewEntrySecurity reads it on every call.
std::atomic<bool> g_private{false};

}  // namespace

// One allow entry in SDDL.
std::string AllowEntry(const std::string& flags, uint32_t mask, const std::string& sid) {
  // Sixteen bytes hold "0x", at most eight hex digits of a 32-bit mask and the terminator.
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(mask));
  return "(A;" + flags + ";" + hex + ";;;" + sid + ")";
}

std::string ServerFolderAccessList(const std::string& server_sid) {
  std::string list = std::string("D:P") + AllowEntry("OICI", FILE_ALL_ACCESS, kSystemSid) +
                     AllowEntry("OICI", FILE_ALL_ACCESS, kAdministratorsSid);
  // The server's account is added only when given and not already Administrators, so no entry is
  // duplicated.
  if (!server_sid.empty() && !IsAdministratorsSid(server_sid)) {
    list += AllowEntry("OICI", FILE_ALL_ACCESS, server_sid);
  }
  return list;
}

// The SDDL list a copied list is put on as: protected, every entry its own rather than
// passed on from a folder ("ID" taken out of each entry's flags).
std::string AsOwnList(const std::string& sddl) {
  std::string list;
  size_t at = 0;
  while (at < sddl.size()) {
    if (sddl[at] != '(') {
      list += sddl[at++];
      continue;
    }
    const size_t end = sddl.find(')', at);
    // An unclosed "(" leaves the whole input unchanged.
    if (end == std::string::npos) return sddl;
    std::string entry = sddl.substr(at, end + 1 - at);
    const size_t first = entry.find(';');
    const size_t second = first == std::string::npos ? first : entry.find(';', first + 1);
    // Entries with fewer than two ';' are copied as they are.
    if (second != std::string::npos) {
      std::string flags = entry.substr(first + 1, second - first - 1);
      // Searches from the start after each erase, so letters that join into a new "ID" are also
      // removed: "OICIID" becomes "OICI".
      for (size_t id = flags.find("ID"); id != std::string::npos; id = flags.find("ID")) {
        flags.erase(id, 2);
      }
      entry = entry.substr(0, first + 1) + flags + entry.substr(second);
    }
    list += entry;
    at = end + 1;
  }
  // A DACL that is not yet protected gets a "P": "D:(A;;FA;;;SY)" becomes "D:P(A;;FA;;;SY)".
  if (list.rfind("D:", 0) == 0 && list.rfind("D:P", 0) != 0) list.insert(2, "P");
  return list;
}

void MakeNewEntriesPrivate() {
  g_private = true;
}

void* EntrySecurityOf(const std::string& sddl) {
  std::wstring wide;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!WideFromUtf8(sddl, &wide) || !::ConvertStringSecurityDescriptorToSecurityDescriptorW(
                                        wide.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return nullptr;
  }
  // The descriptor allocated by the conversion is owned by these attributes until
  // FreeEntrySecurity releases both.
  auto* attributes = new SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  return attributes;
}

void FreeEntrySecurity(void* attributes) {
  if (!attributes) return;
  auto* own = static_cast<SECURITY_ATTRIBUTES*>(attributes);
  ::LocalFree(own->lpSecurityDescriptor);
  delete own;
}

void* NewEntrySecurity() {
  if (!g_private) return nullptr;
  // Made once and kept for the life of the process.
  static void* const kPrivate = EntrySecurityOf(kPrivateAccessList);
  return kPrivate;
}

bool SetAccessList(void* handle, const std::string& sddl, unsigned long* error) {
  std::wstring wide;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!WideFromUtf8(sddl, &wide) || !::ConvertStringSecurityDescriptorToSecurityDescriptorW(
                                        wide.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    *error = ERROR_INVALID_SECURITY_DESCR;
    return false;
  }
  BOOL present = FALSE, defaulted = FALSE;
  PACL list = nullptr;
  DWORD code = ERROR_INVALID_SECURITY_DESCR;
  // Only a present DACL is applied; otherwise the result is ERROR_INVALID_SECURITY_DESCR.
  if (::GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) && present) {
    // The list points into the descriptor, so the descriptor is freed only after this call.
    code = ::SetSecurityInfo(static_cast<HANDLE>(handle), SE_FILE_OBJECT,
                             DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                             nullptr, nullptr, list, nullptr);
  }
  ::LocalFree(descriptor);
  *error = code;
  return code == ERROR_SUCCESS;
}

}  // namespace orv
