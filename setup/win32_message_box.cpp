/*
 * Converts the program's UTF-8 texts to UTF-16 and shows them in a message box with only an OK
 * button, for errors as well as notes.
 */
#include "setup/win32_message_box.h"

#include "platform/windows_text.h"
#include "setup/error_report_text.h"
#include "setup/form_captions.h"

namespace orv {

// MB_OK is always or-ed with icon, so the box has one OK button whatever icon is passed.
void ShowMessageBox(HWND owner, unsigned icon, const std::string& caption,
                    const std::string& text) {
  std::wstring wide_caption, wide_text;
  WideFromUtf8(caption, &wide_caption);
  WideFromUtf8(text, &wide_text);
  ::MessageBoxW(owner, wide_text.c_str(), wide_caption.c_str(), MB_OK | icon);
}

void ReportError(HWND owner, const std::exception& error) {
  ShowMessageBox(owner, MB_ICONERROR, kApplicationTitle, WithFinalFullStop(error.what()));
}

}  // namespace orv
