// The checks the save button runs over the form before anything is written.
#pragma once

#include <string>

namespace orv {

// The texts of the form's controls, exactly as the controls hold them.
struct FormInputs {
  std::string drive;    // destination folder
  std::string limit;    // retention value
  std::string manager;  // user to notify
  std::string time;     // daily start time, "HH:MM"
};

// Runs the checks in order and stops at the first that fails: true when the form is
// valid; otherwise false with the failed check's message in *message (cleared first).
// The destination folder must exist on this machine.
bool ValidateInputs(const FormInputs& inputs, std::string* message);

}  // namespace orv
