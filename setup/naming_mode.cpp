#include "setup/naming_mode.h"

#include "settings/backup_settings.h"

namespace orv {
namespace {

constexpr char kLimitNote[] = "30 Max.   Use 1 to always replace prior backup (not recommended).";

constexpr RetentionRule kNumberedRule = {"How many copies to keep:",
                                         "(copies)",
                                         kLimitNote,
                                         kSmallestBackupLimit,
                                         kLargestWindowBackupLimit,
                                         kBackupLimitOnModeChange};
constexpr RetentionRule kDatedRule = {
    "How many days to keep:", "(days)", kLimitNote, kSmallestBackupLimit, kLargestWindowBackupLimit,
    kBackupLimitOnModeChange};

}  // namespace

const RetentionRule& RetentionRuleOf(NamingMode mode) {
  return mode == NamingMode::kDated ? kDatedRule : kNumberedRule;
}

NamingMode NamingModeOf(const std::string& stored) {
  return stored == kDatedNamingMode ? NamingMode::kDated : NamingMode::kNumbered;
}

const char* NamingModeText(NamingMode mode) {
  return mode == NamingMode::kDated ? kDatedNamingMode : kNumberedNamingMode;
}

}  // namespace orv
