// The trust rules' judgement of owners and access lists, checked in-process against
// descriptors written in SDDL and read by the system's own parser; and the lists the run
// puts on what it makes.
#include "platform/windows_access.h"

#include <gtest/gtest.h>
#include <windows.h>
// Not before <windows.h>, which it needs.
#include <sddl.h>

#include "platform/windows_private_files.h"
#include "platform/windows_text.h"

namespace orv {
namespace {

constexpr char kUser[] = "S-1-5-21-1-2-3-1001";

AccessControl ControlOf(const std::string& sddl) {
  std::wstring wide;
  EXPECT_TRUE(WideFromUtf8(sddl, &wide));
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  AccessControl control;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(wide.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
    ADD_FAILURE() << "not a descriptor: " << sddl;
    return control;
  }
  EXPECT_TRUE(AccessControlOfDescriptor(descriptor, &control)) << sddl;
  ::LocalFree(descriptor);
  return control;
}

// "owner S-...", "entry S-...", "no list", or empty for none.
std::string Verdict(const std::optional<Outsider>& outsider) {
  if (!outsider) return std::string();
  switch (outsider->kind) {
    case Outsider::kOwner:
      return "owner " + outsider->sid;
    case Outsider::kNoList:
      return "no list";
    case Outsider::kEntry:
      break;
  }
  return "entry " + outsider->sid;
}

TEST(WindowsAccessTest, OnlyTheAdministratorsAccountsMayChangeATrustedEntry) {
  const std::string ti = kTrustedInstallerSid;
  struct Case {
    std::string sddl;
    std::string changes;   // the verdict over the rights that change an entry
    std::string any = "";  // over every right, the user kUser trusted besides
  };
  const Case cases[] = {
      {"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)", ""},
      {"O:SYD:(A;;FA;;;SY)(A;;0x1200a9;;;BU)", "", "entry S-1-5-32-545"},
      {"O:" + ti + "D:(A;;FA;;;" + ti + ")(A;;0x1301bf;;;BA)(A;;0x1200a9;;;SY)", ""},
      // Users may modify, add a file, add a folder (as on a drive's root), write.
      {"O:BAD:(A;;FA;;;SY)(A;;0x1301bf;;;BU)", "entry S-1-5-32-545", "entry S-1-5-32-545"},
      {"O:BAD:(A;;FA;;;BA)(A;;0x2;;;AU)", "entry S-1-5-11", "entry S-1-5-11"},
      {"O:BAD:(A;;FA;;;BA)(A;;0x4;;;AU)", "entry S-1-5-11", "entry S-1-5-11"},
      // Delete, delete a child, change the list, take the ownership.
      {"O:BAD:(A;;0x10000;;;" + std::string(kUser) + ")", std::string("entry ") + kUser, ""},
      {"O:BAD:(A;;0x40;;;WD)", "entry S-1-1-0", "entry S-1-1-0"},
      {"O:BAD:(A;;0x40000;;;NS)", "entry S-1-5-20", "entry S-1-5-20"},
      {"O:BAD:(A;;0x80000;;;LS)", "entry S-1-5-19", "entry S-1-5-19"},
      {"O:BAD:(A;;GA;;;WD)", "entry S-1-1-0", "entry S-1-1-0"},
      {"O:BAD:(A;;GW;;;BU)", "entry S-1-5-32-545", "entry S-1-5-32-545"},
      // Reading, running and changing attributes change nothing that is run or loaded.
      {"O:BAD:(A;;0x1201b9;;;BU)", "", "entry S-1-5-32-545"},
      {"O:BAD:(A;;GRGX;;;WD)(A;;0x100;;;BU)", "", "entry S-1-1-0"},
      // What is only passed on to what is made below does not apply here.
      {"O:BAD:(A;OICIIO;FA;;;CO)(A;OICIIO;GA;;;BU)(A;;FA;;;BA)", ""},
      // A deny entry never opens anything.
      {"O:BAD:(D;;FA;;;BU)(A;;FA;;;BA)", ""},
      {"O:BUD:P(A;;FA;;;SY)", "owner S-1-5-32-545", "owner S-1-5-32-545"},
      {std::string("O:") + kUser + "D:P(A;;FA;;;SY)", std::string("owner ") + kUser, ""},
      {"O:BAD:", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sddl);
    const AccessControl control = ControlOf(c.sddl);
    EXPECT_EQ(Verdict(OutsiderOf(control, kChangeRights)), c.changes);
    EXPECT_EQ(Verdict(OutsiderOf(control, kAnyRights, {kUser})), c.any);
  }
}

TEST(WindowsAccessTest, AFolderAboveMayLetOthersAddEntriesButNotReplaceThem) {
  // A system drive's root as Windows sets it up: Authenticated Users may add folders to
  // it, which replaces nothing that stands there.
  const AccessControl root = ControlOf(
      "O:SYD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)"
      "(A;OICIIO;SDGXGWGR;;;AU)(A;;LC;;;AU)");
  EXPECT_EQ(Verdict(OutsiderOf(root, kChangeRights)), "entry S-1-5-11")
      << "the folder a relied-on entry stands in may get nothing new";
  EXPECT_EQ(Verdict(OutsiderOf(root, kChangeRights & ~kAddEntryRights)), "");
  // Deleting a child or the folder still counts further up.
  for (const char* sddl : {"O:BAD:(A;;0x40;;;AU)", "O:BAD:(A;;0x10000;;;AU)",
                           "O:BAD:(A;;0x40000;;;AU)", "O:BAD:(A;;GW;;;AU)"}) {
    SCOPED_TRACE(sddl);
    EXPECT_EQ(Verdict(OutsiderOf(ControlOf(sddl), kChangeRights & ~kAddEntryRights)),
              "entry S-1-5-11");
  }
}

TEST(WindowsAccessTest, ADescriptorWithoutAListLetsEveryoneChangeTheEntry) {
  // Built by hand: Wine's SDDL parser makes an empty list of "D:NO_ACCESS_CONTROL".
  SECURITY_DESCRIPTOR descriptor;
  ASSERT_TRUE(::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
  PSID administrators = nullptr;
  ASSERT_TRUE(::ConvertStringSidToSidW(L"S-1-5-32-544", &administrators));
  ASSERT_TRUE(::SetSecurityDescriptorOwner(&descriptor, administrators, FALSE));
  ASSERT_TRUE(::SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE));
  AccessControl control;
  ASSERT_TRUE(AccessControlOfDescriptor(&descriptor, &control));
  ::LocalFree(administrators);
  EXPECT_FALSE(control.has_list);
  EXPECT_EQ(Verdict(OutsiderOf(control, kChangeRights)), "no list");
  EXPECT_EQ(Verdict(OutsiderOf(control, kChangeRights, {kUser})), "no list");
}

TEST(WindowsAccessTest, TheDescriptionNamesTheOwnerAndWhoElseMayChangeTheEntry) {
  EXPECT_EQ(AccountName("S-1-5-32-545"), "BUILTIN\\Users");
  EXPECT_EQ(AccountName(kSystemSid), "NT AUTHORITY\\SYSTEM");
  EXPECT_EQ(AccountName(kUser), kUser) << "an identifier of no account stays as it is";
  const std::string users = AccountName("S-1-5-32-545");
  EXPECT_EQ(DescribeOutsider(users, Outsider{Outsider::kEntry, "S-1-5-32-545"}, users),
            "BUILTIN\\Users, may be changed by BUILTIN\\Users");
  EXPECT_EQ(DescribeOutsider("DESKTOP\\alice", Outsider{Outsider::kOwner, kUser}, ""),
            "DESKTOP\\alice, owner is not an administrator");
  EXPECT_EQ(DescribeOutsider("BUILTIN\\Administrators", Outsider{Outsider::kEntry, ""}, ""),
            "BUILTIN\\Administrators, may be changed by an account of an unknown kind");
  EXPECT_EQ(DescribeOutsider("BUILTIN\\Administrators", Outsider{Outsider::kNoList, ""}, ""),
            "BUILTIN\\Administrators, may be changed by everyone: it has no access control list");
}

TEST(WindowsAccessTest, TheServersAccountIsFoundByTheNameTheServiceManagerKeeps) {
  const struct {
    const char* name;
    const char* sid;
  } cases[] = {
      {"", kSystemSid},
      {"LocalSystem", kSystemSid},
      {".\\LocalSystem", kSystemSid},
      {"NT AUTHORITY\\LocalService", "S-1-5-19"},
      {"nt authority\\networkservice", "S-1-5-20"},
      {"BUILTIN\\Administrators", kAdministratorsSid},
      {"orv-no-such-account", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ServerAccountSid(c.name), c.sid);
  }
}

TEST(WindowsAccessTest, TheListsOfWhatTheRunMakes) {
  EXPECT_EQ(ServerFolderAccessList(kSystemSid),
            "D:P(A;OICI;0x1f01ff;;;S-1-5-18)(A;OICI;0x1f01ff;;;S-1-5-32-544)");
  EXPECT_EQ(ServerFolderAccessList("S-1-5-20"),
            "D:P(A;OICI;0x1f01ff;;;S-1-5-18)(A;OICI;0x1f01ff;;;S-1-5-32-544)"
            "(A;OICI;0x1f01ff;;;S-1-5-20)");
  // Every list the run makes lets nobody but the administrators' accounts change a thing,
  // the server's account aside.
  for (const std::string& list : {std::string(kPrivateAccessList), ServerFolderAccessList("")}) {
    SCOPED_TRACE(list);
    EXPECT_EQ(Verdict(OutsiderOf(ControlOf("O:BA" + list), kAnyRights)), "");
  }
  EXPECT_EQ(Verdict(OutsiderOf(ControlOf("O:BA" + ServerFolderAccessList("S-1-5-20")),
                               kChangeRights, {"S-1-5-20"})),
            "");
  const struct {
    const char* read;
    const char* own;
  } copies[] = {
      {"D:(A;ID;FA;;;SY)(A;OICIID;0x1200a9;;;BU)", "D:P(A;;FA;;;SY)(A;OICI;0x1200a9;;;BU)"},
      {"D:PAI(A;;FA;;;BA)", "D:PAI(A;;FA;;;BA)"},
      {"D:AI(A;;FA;;;BA)", "D:PAI(A;;FA;;;BA)"},
  };
  for (const auto& c : copies) {
    SCOPED_TRACE(c.read);
    EXPECT_EQ(AsOwnList(c.read), c.own);
  }
}

}  // namespace
}  // namespace orv
