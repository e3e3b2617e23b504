#include "setup/numeric_edit.h"

#include <QKeyEvent>

#include "setup/number_display.h"
#include "setup/typed_characters.h"

namespace orv {

int64_t NumericEdit::Value() const {
  return ReadShownNumber(text().toStdString());
}

std::string NumericEdit::Format(int64_t value) {
  return FormatShownNumber(value);
}

void NumericEdit::keyPressEvent(QKeyEvent* event) {
  const bool control = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
  const QString typed = event->text();
  if (!control && !typed.isEmpty() && !RetentionFieldTakes(typed.toUcs4().value(0))) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void NumericEdit::focusInEvent(QFocusEvent* event) {
  if (on_focus_in) on_focus_in();
  QLineEdit::focusInEvent(event);
}

void NumericEdit::focusOutEvent(QFocusEvent* event) {
  if (on_focus_out) on_focus_out();
  QLineEdit::focusOutEvent(event);
}

}  // namespace orv
