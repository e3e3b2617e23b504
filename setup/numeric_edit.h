// NumericEdit: a one-line field for whole numbers. Typed characters that
// RetentionFieldTakes (setup/typed_characters.h) refuses never reach it. What it shows
// on gaining and losing focus is the form's to decide: the view hears of both through
// on_focus_in and on_focus_out and puts the model's text back.
#pragma once

#include <QLineEdit>
#include <cstdint>
#include <functional>
#include <string>

namespace orv {

class NumericEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

  // The value of the text in the display format (ReadShownNumber).
  int64_t Value() const;
  // value in the display format (FormatShownNumber).
  static std::string Format(int64_t value);

  std::function<void()> on_focus_in;
  std::function<void()> on_focus_out;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace orv
