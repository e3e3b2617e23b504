// TSetupForm on Windows: the setup window as a Win32 window over SetupFormModel. It
// builds the controls of setup/win32_controls.h, hands each notification to the model as
// a call and then shows the model's state again (ShowModel); it decides nothing itself.
// Windows only.
#pragma once

#include <windows.h>

#include <memory>

#include "setup/form_model.h"

namespace orv {

class TSetupForm {
 public:
  TSetupForm();
  ~TSetupForm();
  TSetupForm(const TSetupForm&) = delete;
  TSetupForm& operator=(const TSetupForm&) = delete;

  // Builds the window centred on the screen, runs FormCreate and shows it; discovery
  // (FormShow) runs once the message loop has shown it. False when the window could not
  // be made.
  bool Create(HINSTANCE instance);
  // Runs the message loop until the window is closed or discovery failed.
  void Run();

  SetupFormModel& Model() { return model_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
  static LRESULT CALLBACK FieldProc(HWND field, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  void BuildControls();
  void Command(int id, int code);
  HBRUSH StaticColours(HWND control, HDC dc);
  void FormShow();
  // Shows the model's state in the controls, without handing the texts back.
  void ShowModel();
  void SetText(int id, const std::string& text);
  std::string Text(int id) const;
  void FitToCaption(int id);
  HWND Item(int id) const { return ::GetDlgItem(window_, id); }

  SetupFormModel model_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  HFONT bold_font_ = nullptr;
  HFONT link_font_ = nullptr;
  HBRUSH background_ = nullptr;
  bool showing_ = false;  // ShowModel is filling the controls
};

}  // namespace orv
