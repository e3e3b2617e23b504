#include "setup/time_edit.h"

#include <QKeyEvent>
#include <optional>

#include "setup/typed_characters.h"

namespace orv {
namespace {

// The character a key press types: Control with a letter types the control character
// of that letter (the clipboard shortcuts Ctrl+C, Ctrl+V, Ctrl+X among them), Backspace
// types 8; Delete and keys without text type none.
std::optional<char32_t> TypedCharacter(const QKeyEvent& event) {
  if ((event.modifiers() & Qt::ControlModifier) && event.key() >= Qt::Key_A &&
      event.key() <= Qt::Key_Z) {
    return static_cast<char32_t>(event.key() - Qt::Key_A + 1);
  }
  if (event.key() == Qt::Key_Backspace) return U'\b';
  if (event.key() == Qt::Key_Delete) return std::nullopt;
  const QString typed = event.text();
  if (typed.isEmpty()) return std::nullopt;
  return typed.toUcs4().value(0);
}

}  // namespace

bool IsTimeKeyAllowed(const QKeyEvent& event) {
  const std::optional<char32_t> typed = TypedCharacter(event);
  return !typed || TimeFieldTakes(*typed);
}

void TimeEdit::keyPressEvent(QKeyEvent* event) {
  if (!IsTimeKeyAllowed(*event)) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace orv
