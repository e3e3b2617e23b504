#include "platform/test_administrators_only.h"

#include <gtest/gtest.h>
#include <windows.h>
// Not before <windows.h>, which they need.
#include <aclapi.h>
#include <sddl.h>

#include "platform/env.h"
#include "platform/path.h"
#include "platform/windows_private_files.h"
#include "platform/windows_text.h"

namespace orv {

void MakeAdministratorsOnly(const std::string& path, TestEnv* env) {
  std::wstring wide;
  ASSERT_TRUE(WideFromUtf8(path, &wide)) << path;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const std::wstring sddl =
      L"O:BA" +
      std::wstring(kPrivateAccessList, kPrivateAccessList + sizeof kPrivateAccessList - 1);
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
  PSID owner = nullptr;
  PACL list = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  ASSERT_TRUE(::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted));
  ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted));
  const DWORD error = ::SetNamedSecurityInfoW(
      wide.data(), SE_FILE_OBJECT,
      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
      owner, nullptr, list, nullptr);
  ::LocalFree(descriptor);
  ASSERT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS)) << path << ": " << WindowsErrorReason(error);
  if (!env) return;
  std::string place = Env::Default()->FullPath(path);
  for (;;) {
    env->administrators_only.insert(place);
    const std::string above = HoldingFolder(place);
    if (above == place) break;
    place = above;
  }
}

}  // namespace orv
