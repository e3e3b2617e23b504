#include "setup/numeric_edit.h"

#include <QKeyEvent>
#include <algorithm>

#include "platform/env.h"

namespace orv {

NumericEdit::NumericEdit(int minimum, int maximum, QWidget* parent)
    : QLineEdit(parent), minimum_(minimum), maximum_(maximum) {}

int64_t NumericEdit::Value() const {
  std::string shown = text().toStdString();
  std::string separator = Env::Current()->Locale().thousands_separator;
  bool negative = false;
  int64_t value = 0;
  bool digits = false;
  for (size_t i = 0; i < shown.size(); ++i) {
    char c = shown[i];
    if (c >= '0' && c <= '9') {
      value = std::min<int64_t>(value * 10 + (c - '0'), int64_t{1} << 40);
      digits = true;
    } else if (c == '-' || c == '(') {
      if (digits) return 0;
      negative = true;
    } else if (!separator.empty() && shown.compare(i, separator.size(), separator) == 0) {
      i += separator.size() - 1;
    } else if (c != ' ' && c != '+' && c != ')') {
      return 0;
    }
  }
  return negative ? -value : value;
}

std::string NumericEdit::Format(int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  std::string separator = Env::Current()->Locale().thousands_separator;
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += separator;
    grouped += digits[i];
  }
  return value < 0 ? "(" + grouped + ")" : grouped;
}

void NumericEdit::keyPressEvent(QKeyEvent* event) {
  QString typed = event->text();
  bool control = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
  if (!control && !typed.isEmpty() && typed[0].isPrint()) {
    QChar c = typed[0];
    if (!c.isDigit() && c != QLatin1Char('-') && c != QLatin1Char('+')) {
      event->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

void NumericEdit::focusInEvent(QFocusEvent* event) {
  setText(QString::fromStdString(Format(Value())));
  QLineEdit::focusInEvent(event);
}

void NumericEdit::focusOutEvent(QFocusEvent* event) {
  int64_t value = std::clamp<int64_t>(Value(), minimum_, maximum_);
  setText(QString::fromStdString(Format(value)));
  QLineEdit::focusOutEvent(event);
}

}  // namespace orv
