// The Win32 setup window's message boxes and its standard error report. Texts keep the
// program's own line breaks (single carriage returns), which the box shows as such.
// Windows only.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

namespace orv {

// Shows a box with only an OK button, owned by owner (nullptr for none), with icon (one
// of the MB_ICON... values, or 0 for none), and waits until it is closed.
void ShowMessageBox(HWND owner, unsigned icon, const std::string& caption, const std::string& text);

// The standard error report of an error that a window operation did not handle: the
// error icon, the application title as caption and the error's message.
void ReportError(HWND owner, const std::exception& error);

}  // namespace orv
