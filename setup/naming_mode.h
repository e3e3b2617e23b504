// The window's two naming modes and the retention each one asks for: how many numbered
// copies to keep (one copy is the fixed name, ORV3BAK.ZIP), or how many days the dated
// archives are kept. "Backup Naming Mode" in the settings file names the mode.
#pragma once

#include <cstdint>
#include <string>

namespace orv {

enum class NamingMode { kNumbered, kDated };

// What the retention field says and takes in one mode.
struct RetentionRule {
  const char* label;  // lblLimit
  const char* hint;   // lblLimitHint
  const char* note;   // Label1, below the field
  int32_t minimum;    // the field's bounds once it loses focus
  int32_t maximum;
  int32_t on_change;  // the field's value when this mode is chosen
};

const RetentionRule& RetentionRuleOf(NamingMode mode);

// The mode a stored "Backup Naming Mode" selects: exactly "Dated" selects dated names;
// "Numbered", "Fixed" (written by hand) and anything else, "dated" among them, the
// numbered ones, whose limit of 1 gives the fixed name.
NamingMode NamingModeOf(const std::string& stored);

// What the save writes for mode: "Dated" or "Numbered".
const char* NamingModeText(NamingMode mode);

}  // namespace orv
