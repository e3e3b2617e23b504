// The setup program's message boxes and its standard error report.
//
// Texts keep the program's own line breaks (single carriage returns); the box shows
// each as a line break. Tests replace the box by a recorder, since a modal box would
// wait for a click.
#pragma once

#include <QMessageBox>
#include <exception>
#include <functional>
#include <string>

#include "setup/error_report_text.h"
#include "setup/form_captions.h"

class QWidget;

namespace orv {

struct MessageBoxCall {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  std::string caption;
  std::string text;
};

// Shows a box with only an OK button and waits until it is closed.
void ShowMessageBox(QWidget* owner, QMessageBox::Icon icon, const std::string& caption,
                    const std::string& text);

// While set, every box is handed to the hook instead of being shown.
void SetMessageBoxHook(std::function<void(const MessageBoxCall&)> hook);

// The standard error report of an error that a window operation did not handle: the
// error icon, the application title as caption and the error's message. The window
// stays open.
void ReportError(const std::exception& error);

// Runs action and turns any error it raises into the standard error report.
void RunGuarded(const std::function<void()>& action);

}  // namespace orv
