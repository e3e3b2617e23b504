// Which typed characters the form's fields take, before the character reaches the field.
// A view hands over the character a key press types (a control character for Enter,
// Backspace or Ctrl with a letter); keys that type nothing (arrows, Delete) are no
// characters and are left to the field.
#pragma once

namespace orv {

// The time field takes digits, ":" and Backspace (8) alone: every other character,
// Enter and the clipboard shortcuts among them, is discarded.
bool TimeFieldTakes(char32_t typed);

// The retention field refuses printable characters that cannot be part of a whole
// number; control characters (editing and clipboard keys) pass.
bool RetentionFieldTakes(char32_t typed);

}  // namespace orv
