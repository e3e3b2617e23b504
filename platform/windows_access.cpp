#include "platform/windows_access.h"

#include <windows.h>
// Not before <windows.h>, which it needs.
#include <aclapi.h>
#include <sddl.h>

#include "platform/text.h"
#include "platform/windows_text.h"

namespace orv {

bool IsAdministratorsSid(const std::string& sid) {
  return sid == kSystemSid || sid == kAdministratorsSid || sid == kTrustedInstallerSid;
}

std::optional<Outsider> OutsiderOf(const AccessControl& control, uint32_t rights,
                                   const std::vector<std::string>& also_trusted) {
  auto trusted = [&](const std::string& sid) {
    if (IsAdministratorsSid(sid)) return true;
    for (const std::string& other : also_trusted) {
      if (sid == other) return true;
    }
    return false;
  };
  if (!trusted(control.owner)) return Outsider{Outsider::kOwner, control.owner};
  if (!control.has_list) return Outsider{Outsider::kNoList, std::string()};
  for (const AccessEntry& entry : control.entries) {
    if (!entry.allows || entry.inherit_only || (entry.mask & rights) == 0) continue;
    if (entry.sid.empty() || !trusted(entry.sid)) return Outsider{Outsider::kEntry, entry.sid};
  }
  return std::nullopt;
}

namespace {

std::string SidText(PSID sid) {
  LPWSTR text = nullptr;
  if (!sid || !::ConvertSidToStringSidW(sid, &text)) return std::string();
  std::string result = Utf8FromWide(text);
  ::LocalFree(text);
  return result;
}

// The entry at ace in the system's layout.
AccessEntry EntryOf(const ACE_HEADER* header) {
  AccessEntry entry;
  entry.inherit_only = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
  switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
      const auto* ace = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
      entry.mask = ace->Mask;
      entry.sid = SidText(const_cast<DWORD*>(&ace->SidStart));
      break;
    }
    case ACCESS_DENIED_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_ACE_TYPE:
    case SYSTEM_AUDIT_ACE_TYPE:
    case SYSTEM_ALARM_ACE_TYPE:
      entry.allows = false;
      break;
    default: {
      // Another kind that allows (object entries name their account elsewhere): counted
      // as giving every right to an account not known.
      const bool allows = header->AceType == ACCESS_ALLOWED_OBJECT_ACE_TYPE ||
                          header->AceType == ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE ||
                          header->AceType == ACCESS_ALLOWED_COMPOUND_ACE_TYPE;
      entry.allows = allows;
      entry.mask = allows ? kAnyRights : 0;
      break;
    }
  }
  return entry;
}

bool Fill(PSID owner, PACL list, bool list_present, AccessControl* control) {
  control->owner = SidText(owner);
  control->has_list = list_present && list != nullptr;
  control->entries.clear();
  if (control->has_list) {
    for (DWORD i = 0; i < list->AceCount; ++i) {
      void* ace = nullptr;
      if (::GetAce(list, i, &ace))
        control->entries.push_back(EntryOf(static_cast<ACE_HEADER*>(ace)));
    }
  }
  return !control->owner.empty();
}

}  // namespace

bool AccessControlOfDescriptor(void* descriptor, AccessControl* control) {
  PSID owner = nullptr;
  BOOL defaulted = FALSE, present = FALSE;
  PACL list = nullptr;
  if (!::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) ||
      !::GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted)) {
    return false;
  }
  return Fill(owner, list, present != FALSE, control);
}

bool ReadAccessControl(void* handle, AccessControl* control, unsigned long* error) {
  PSID owner = nullptr;
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD code = ::GetSecurityInfo(static_cast<HANDLE>(handle), SE_FILE_OBJECT,
                                       OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                       &owner, nullptr, &list, nullptr, &descriptor);
  if (code != ERROR_SUCCESS) {
    *error = code;
    return false;
  }
  // A NULL list comes back as no list at all.
  const bool ok = Fill(owner, list, list != nullptr, control);
  ::LocalFree(descriptor);
  if (!ok) *error = ERROR_INVALID_SECURITY_DESCR;
  return ok;
}

std::string AccountName(const std::string& sid) {
  std::wstring wide;
  PSID binary = nullptr;
  if (!WideFromUtf8(sid, &wide) || !::ConvertStringSidToSidW(wide.c_str(), &binary)) return sid;
  wchar_t name[256], domain[256];
  DWORD name_length = 256, domain_length = 256;
  SID_NAME_USE use;
  const bool found =
      ::LookupAccountSidW(nullptr, binary, name, &name_length, domain, &domain_length, &use);
  ::LocalFree(binary);
  if (!found) return sid;
  const std::string account = Utf8FromWide(std::wstring_view(name, name_length));
  if (domain_length == 0) return account;
  return Utf8FromWide(std::wstring_view(domain, domain_length)) + "\\" + account;
}

namespace {

// The account of the process token's information of the given class (TokenUser or
// TokenOwner, which both begin with the account's identifier).
std::string TokenSid(TOKEN_INFORMATION_CLASS kind) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return std::string();
  alignas(TOKEN_USER) char buffer[512];
  DWORD size = 0;
  std::string sid;
  if (::GetTokenInformation(token, kind, buffer, sizeof buffer, &size)) {
    sid = SidText(*reinterpret_cast<PSID*>(buffer));
  }
  ::CloseHandle(token);
  return sid;
}

}  // namespace

std::string ProcessUserSid() {
  return TokenSid(TokenUser);
}

std::string ProcessDefaultOwnerSid() {
  return TokenSid(TokenOwner);
}

std::string ServerAccountSid(const std::string& service_account) {
  const std::string account = UpperAscii(service_account);
  if (account.empty() || account == "LOCALSYSTEM" || account == ".\\LOCALSYSTEM") {
    return kSystemSid;
  }
  if (account == "NT AUTHORITY\\LOCALSERVICE") return "S-1-5-19";
  if (account == "NT AUTHORITY\\NETWORKSERVICE") return "S-1-5-20";
  std::string name = service_account;
  // ".\name" is an account of this machine.
  if (name.rfind(".\\", 0) == 0) {
    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (::GetComputerNameW(computer, &length)) {
      name = Utf8FromWide(std::wstring_view(computer, length)) + name.substr(1);
    }
  }
  std::wstring wide;
  if (!WideFromUtf8(name, &wide)) return std::string();
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD sid_size = sizeof sid;
  wchar_t domain[256];
  DWORD domain_length = 256;
  SID_NAME_USE use;
  LPWSTR text = nullptr;
  if (!::LookupAccountNameW(nullptr, wide.c_str(), sid, &sid_size, domain, &domain_length, &use) ||
      !::ConvertSidToStringSidW(sid, &text)) {
    return std::string();
  }
  std::string result = Utf8FromWide(text);
  ::LocalFree(text);
  return result;
}

std::string DescribeOutsider(const std::string& owner, const Outsider& outsider,
                             const std::string& outsider_name) {
  switch (outsider.kind) {
    case Outsider::kOwner:
      return owner + ", owner is not an administrator";
    case Outsider::kNoList:
      return owner + ", may be changed by everyone: it has no access control list";
    case Outsider::kEntry:
      break;
  }
  return owner + ", may be changed by " +
         (outsider_name.empty() ? std::string("an account of an unknown kind") : outsider_name);
}

}  // namespace orv
