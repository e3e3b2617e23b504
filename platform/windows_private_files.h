// What the run makes on Windows is the administrators' alone: the security that files and
// folders get when they are made, and the lists that close them to everyone else.
// Windows only; handles and security attributes are passed as void*, so that callers
// need not include <windows.h>.
#pragma once

#include <cstdint>
#include <string>

namespace orv {

// A protected list granting full control to SYSTEM and Administrators alone, passed on
// to what is made below a folder.
inline constexpr char kPrivateAccessList[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// One allow entry in SDDL: "(A;<flags>;0x<mask>;;;<sid>)".
std::string AllowEntry(const std::string& flags, uint32_t mask, const std::string& sid);

// The protected list of the folder the database server writes its backup in: full control
// for SYSTEM, Administrators and the server's account (server_sid, when it is another),
// passed on to what is made in it.
std::string ServerFolderAccessList(const std::string& server_sid);

// A list read from one entry (SDDL), made fit to be put on another as its own: protected,
// and no entry marked as passed on from a folder ("ID" taken out of every entry's flags).
std::string AsOwnList(const std::string& sddl);

// From now on NewEntrySecurity gives the private list (Env::MakeNewFilesPrivate).
void MakeNewEntriesPrivate();

// The SECURITY_ATTRIBUTES a call that makes a file or folder passes: the private list
// once MakeNewEntriesPrivate was called, nullptr before (what the folder passes on).
void* NewEntrySecurity();

// SECURITY_ATTRIBUTES holding the list written in SDDL, ready for a creating call; nullptr
// when the text is no list. The caller frees it with FreeEntrySecurity.
void* EntrySecurityOf(const std::string& sddl);
void FreeEntrySecurity(void* attributes);

// Puts the list written in SDDL on the entry open as handle (opened with WRITE_DAC),
// protected from what its folder passes on. False with the system's code in *error.
bool SetAccessList(void* handle, const std::string& sddl, unsigned long* error);

}  // namespace orv
