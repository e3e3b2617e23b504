// NumericEdit: a one-line field for whole numbers within limits.
//
// Typed characters that cannot be part of a whole number are refused. Text the program
// puts in is shown as it is; the limits apply when the field loses focus: the text is
// read as a number (empty reads as 0), brought into [minimum, maximum] and shown in the
// display format ",0;(,0)" (digit groups; a negative value in parentheses). Gaining
// focus shows the current value in that format again.
#pragma once

#include <QLineEdit>
#include <cstdint>
#include <string>

namespace orv {

class NumericEdit : public QLineEdit {
 public:
  NumericEdit(int minimum, int maximum, QWidget* parent = nullptr);

  // The value of the text: digit-group separators and parentheses understood, anything
  // unreadable as 0; far too large values saturate.
  int64_t Value() const;
  // value in the display format.
  static std::string Format(int64_t value);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int minimum_;
  int maximum_;
};

}  // namespace orv
