#include "setup/time_edit.h"

#include <QKeyEvent>

namespace orv {

bool IsTimeKeyAllowed(const QKeyEvent& event) {
  // Control with a letter is what arrives as a control character (the clipboard
  // shortcuts Ctrl+C, Ctrl+V, Ctrl+X among them).
  if ((event.modifiers() & Qt::ControlModifier) && event.key() >= Qt::Key_A &&
      event.key() <= Qt::Key_Z) {
    return false;
  }
  if (event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete) return true;
  QString typed = event.text();
  if (typed.isEmpty()) return true;
  QChar c = typed[0];
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(':');
}

void TimeEdit::keyPressEvent(QKeyEvent* event) {
  if (!IsTimeKeyAllowed(*event)) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace orv
