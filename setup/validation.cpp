/*
 * Checks the form's texts in a fixed order: folder, retention value, manager, then time. It stops
 * at the first failure and leaves a message for the user. Each text except the time is trimmed
 * before it is checked. The time is split at its colon, and its hour and minute are parsed and
 * range-checked separately.
 */
#include "setup/validation.h"

#include "platform/env.h"
#include "platform/text.h"
#include "settings/backup_settings.h"
#include "setup/text_rules.h"

namespace orv {

bool ValidateInputs(const FormInputs& inputs, std::string* message) {
  message->clear();
  auto fail = [message](const char* text) {
    *message = text;
    return false;
  };
  if (TrimText(inputs.drive).empty()) return fail("Please choose a backup destination folder.");
  if (!Env::Current()->DirectoryExists(inputs.drive)) {
    return fail("That destination folder does not exist. Please choose an existing folder.");
  }
  // The retention value must parse as a whole number no smaller than kSmallestBackupLimit; blanks
  // around it are ignored.
  std::optional<int32_t> limit = ParseWholeNumber(TrimText(inputs.limit));
  if (!limit || *limit < kSmallestBackupLimit) {
    return fail("Please enter a whole number of 1 or more for the retention value.");
  }
  if (TrimText(inputs.manager).empty()) {
    return fail("Please enter who should be notified of backup results.");
  }
  // The length is checked on the trimmed text but the colon on the text as typed, so
  // a leading blank fails here and a trailing one fails the number check below.
  const std::string& time = inputs.time;
  // A trimmed length of 5 means the text as typed has at least 5 characters, so time[2] is in
  // range.
  if (TrimText(time).size() != 5 || time[2] != ':') {
    return fail("Please enter the backup time as HH:MM, e.g. 02:00.");
  }
  // time[2] is a colon, so find returns 2 or less. For "1::00" it returns 1, and ":00" then fails
  // to parse.
  size_t colon = time.find(':');
  std::optional<int32_t> hour = ParseWholeNumber(std::string_view(time).substr(0, colon));
  std::optional<int32_t> minute = ParseWholeNumber(std::string_view(time).substr(colon + 1));
  if (!hour || !minute) {
    return fail("Incorrect time format. Please enter the backup time as HH:MM, e.g. 02:00.");
  }
  // Hour 24 never passes: 24:15 gets this hint, and 24:00 fails the range check below.
  if (*hour == 24 && *minute > 0) {
    return fail("To enter minutes after midnight use 00:MM, e.g. 00:15.");
  }
  if (*hour < 0 || *hour > 23 || *minute < 0 || *minute > 59) {
    return fail(
        "Invalid hour/minute. Please enter the backup time as HH:MM, e.g. 02:00 (hours 00-23, "
        "minutes 00-59).");
  }
  return true;
}

}  // namespace orv
