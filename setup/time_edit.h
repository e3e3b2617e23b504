// TimeEdit: the one-line field for the daily start time. The characters it takes are
// TimeFieldTakes' (setup/typed_characters.h): digits, ":" and backspace; every other
// typed character, Enter and the clipboard shortcuts among them, is discarded before it
// reaches the field. Keys that type nothing (arrows, Delete) work as usual; text pasted
// by other means is checked when the form is saved.
#pragma once

#include <QLineEdit>

class QKeyEvent;

namespace orv {

// Whether the time field lets this key press through.
bool IsTimeKeyAllowed(const QKeyEvent& event);

class TimeEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace orv
