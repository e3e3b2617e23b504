// Who may do what with an entry on Windows: its owner and the allow entries of its access
// control list, read through an open handle, and the judgement over them that the trust
// rules make. The judgement is pure, over security identifiers in their text form
// ("S-1-5-32-544"), so that it can be checked against descriptors written as SDDL.
// Windows only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv {

// The accounts that administer the machine: SYSTEM, Administrators, TrustedInstaller.
inline constexpr char kSystemSid[] = "S-1-5-18";
inline constexpr char kAdministratorsSid[] = "S-1-5-32-544";
inline constexpr char kTrustedInstallerSid[] =
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// The rights that change an entry or what it holds: write data (add a file), append data
// (add a folder), delete, delete a child, change the access list or the owner, and the
// generic write and all.
inline constexpr uint32_t kChangeRights = 0x00000002 | 0x00000004 | 0x00010000 | 0x00000040 |
                                          0x00040000 | 0x00080000 | 0x40000000 | 0x10000000;
// The rights on a folder that only add to it: a file, a folder. Neither replaces nor
// removes an entry that stands in it, which takes the right to delete that entry or the
// folder's right to delete a child.
inline constexpr uint32_t kAddEntryRights = 0x00000002 | 0x00000004;
// Every right, reading among them.
inline constexpr uint32_t kAnyRights = 0xFFFFFFFF;

// One entry of an access control list.
struct AccessEntry {
  bool allows = true;         // an allow entry; false for a deny entry (or one not known)
  bool inherit_only = false;  // passed on to what is made below, not applying to the entry
  uint32_t mask = 0;          // the rights it names
  std::string sid;            // whom it names; empty when its kind is not known
};

// An entry's owner and access control list.
struct AccessControl {
  std::string owner;
  bool has_list = true;  // false for a NULL list, which lets everyone do everything
  std::vector<AccessEntry> entries;
};

// Why an account besides the administrators may change an entry.
struct Outsider {
  enum Kind {
    kOwner,   // its owner is not one of the administrators' accounts
    kNoList,  // it has no access control list at all
    kEntry,   // an allow entry gives sid one of the rights asked about
  };
  Kind kind = kOwner;
  std::string sid;  // the owner (kOwner) or the account the entry names (kEntry)
};

// Whether sid is SYSTEM, Administrators or TrustedInstaller.
bool IsAdministratorsSid(const std::string& sid);

// The first reason, in the order owner, list, entries, why an account other than the
// administrators' and those of also_trusted has one of rights on the entry that control
// describes; nothing when none has. Entries that only pass rights on to what is made
// below are skipped; an allow entry of an unknown kind counts against the entry.
std::optional<Outsider> OutsiderOf(const AccessControl& control, uint32_t rights,
                                   const std::vector<std::string>& also_trusted = {});

// The owner and list of the descriptor (a PSECURITY_DESCRIPTOR); false when it holds no
// owner.
bool AccessControlOfDescriptor(void* descriptor, AccessControl* control);

// The owner and list of the entry open as handle (a HANDLE opened with READ_CONTROL);
// false with the system's code in *error.
bool ReadAccessControl(void* handle, AccessControl* control, unsigned long* error);

// The account as "DOMAIN\name" ("BUILTIN\Users", "NT AUTHORITY\SYSTEM"), or the name
// alone where it has no domain; the identifier itself where it names no account.
std::string AccountName(const std::string& sid);

// The identifier of the account that runs this process, and of the owner its new files
// get (Administrators for an elevated administrator, the account itself otherwise).
std::string ProcessUserSid();
std::string ProcessDefaultOwnerSid();

// What Env::ChangeableByOthers says of an entry with the given owner's name that an
// outsider may change: "<owner>, owner is not an administrator", "<owner>, may be changed
// by <outsider_name>" (a kEntry outsider whose name is empty is an account of an unknown
// kind) or, without a list, that everyone may change it.
std::string DescribeOutsider(const std::string& owner, const Outsider& outsider,
                             const std::string& outsider_name);

// The identifier of the account a service runs as, from the name the service manager
// keeps ("LocalSystem", or empty, for SYSTEM; "NT AUTHORITY\\LocalService",
// "NT AUTHORITY\\NetworkService", ".\\name" for an account of this machine, "DOMAIN\\name");
// empty when the name is no account.
std::string ServerAccountSid(const std::string& service_account);

}  // namespace orv
