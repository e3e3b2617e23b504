// The two database accounts the run logs in with. Only the units that log in include
// this header.
#pragma once

#include <string>

#include "console/run_state.h"

namespace orv {

// The application's own database account, used for the connection and the notice.
inline constexpr char DatabaseUserName[] = "ORVAPP";
inline constexpr char DatabasePassword[] = "R&Tkqz41";
// The server administrator's account, used for the backup and restore services.
inline constexpr char BackupServiceUserName[] = "SYSDBA";
inline constexpr char BackupServicePassword[] = "Kplor38T";

// The password the services log in with: BackupServicePassword unless a test set
// another.
inline std::string ServicePasswordOf(const RunState& state) {
  return state.ServicePasswordOverride.empty() ? std::string(BackupServicePassword)
                                               : state.ServicePasswordOverride;
}

}  // namespace orv
