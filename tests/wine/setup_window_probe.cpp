// Drives the setup window of another process under Wine, as a user would, and reports
// what it shows. The Linux-side script (tests/wine/run_setup_window_under_wine.sh) starts
// the window and then this probe, and checks the report and the settings file written.
//
//   setup_window_probe DRIVE LIMIT TIME
//
// Waits (bounded) for the window and for discovery to fill the connection line, then
// checks the client area and every control's place against setup/win32_controls.h; sets
// the destination, ticks DocMan, checks the dated mode, sets the retention and the time,
// chooses the second listed user, clears "errors only", clicks Save and closes the
// window. Standard output gets one "name=value" line per text shown (UTF-8). Exit code 0
// when every check held, 1 otherwise (the failures on standard error).
#include <windows.h>

#include <cstdio>
#include <string>

#include "setup/form_captions.h"
#include "setup/win32_controls.h"

namespace {

int failures = 0;

void Fail(const std::string& what) {
  std::fprintf(stderr, "FAILED: %s\n", what.c_str());
  ++failures;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
  return text;
}

std::wstring Wide(const char* text) {
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
  wide.resize(static_cast<size_t>(size > 0 ? size - 1 : 0));
  return wide;
}

// The text of a control of another process (WM_GETTEXT is carried across processes).
std::wstring TextOf(HWND control) {
  const LRESULT length = ::SendMessageW(control, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT copied =
      ::SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(copied));
  return text;
}

void Report(const char* name, const std::wstring& text) {
  std::printf("%s=%s\n", name, Utf8(text).c_str());
}

// The setup window once discovery has filled its connection line; null when it did not
// appear, or discovery did not end, within the bounded wait.
HWND WaitForFilledWindow() {
  for (int attempt = 0; attempt < 600; ++attempt) {
    HWND window = ::FindWindowW(orv::kSetupWindowClass, nullptr);
    if (window) {
      const std::wstring line = TextOf(::GetDlgItem(window, orv::kLblConn));
      if (!line.empty() && line != Wide(orv::kConnectionLoadingText)) return window;
    }
    ::Sleep(100);
  }
  return nullptr;
}

void CheckPlaces(HWND window) {
  RECT client = {};
  ::GetClientRect(window, &client);
  if (client.right != orv::kClientWidth || client.bottom != orv::kClientHeight) {
    Fail("the client area is " + std::to_string(client.right) + "x" +
         std::to_string(client.bottom));
  }
  int checked = 0;
  HWND previous = nullptr;
  for (const orv::ControlPlace& place : orv::kControlPlaces) {
    HWND control = ::GetDlgItem(window, place.id);
    const std::string name = "control " + std::to_string(place.id);
    if (!control) {
      Fail(name + " is missing");
      continue;
    }
    // Creation order is the order of the window's children, which is the tab order.
    if (previous && ::GetWindow(previous, GW_HWNDNEXT) != control) {
      Fail(name + " does not follow the control before it");
    }
    previous = control;
    RECT rect = {};
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (rect.left != place.left || rect.top != place.top) {
      Fail(name + " lies at " + std::to_string(rect.left) + "," + std::to_string(rect.top) +
           ", not " + std::to_string(place.left) + "," + std::to_string(place.top));
    }
    if (place.width != 0 && (width != place.width || height != place.height)) {
      Fail(name + " is " + std::to_string(width) + "x" + std::to_string(height) + ", not " +
           std::to_string(place.width) + "x" + std::to_string(place.height));
    }
    // Sized to the caption: a label with text has some size.
    if (place.width == 0 && !TextOf(control).empty() && (width <= 0 || height <= 0)) {
      Fail(name + " has no size for its caption");
    }
    // Of a group of radio buttons only the checked one is a tab stop: checking a button
    // moves the stop to it, and the arrow keys move within the group.
    bool stop_expected = place.tab_stop;
    if (place.kind == orv::ControlKind::kRadio) {
      stop_expected = ::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    const bool tab_stop = (::GetWindowLongPtrW(control, GWL_STYLE) & WS_TABSTOP) != 0;
    if (tab_stop != stop_expected) Fail(name + " has the wrong tab stop");
    ++checked;
  }
  std::printf("controls_checked=%d\n", checked);
}

// The users the manager list holds, joined by "|".
std::wstring ListedUsers(HWND combo) {
  std::wstring users;
  const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = ::SendMessageW(combo, CB_GETLBTEXTLEN, i, 0);
    std::wstring item(static_cast<size_t>(length) + 1, L'\0');
    ::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
    item.resize(static_cast<size_t>(length));
    if (i > 0) users += L"|";
    users += item;
  }
  return users;
}

void SetField(HWND window, int id, const char* text) {
  const std::wstring wide = Wide(text);
  ::SendMessageW(::GetDlgItem(window, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

void Click(HWND window, int id) {
  ::SendMessageW(::GetDlgItem(window, id), BM_CLICK, 0, 0);
}

// On failure: every visible top-level window's title and texts (a message box's among
// them), so that the report says what the window showed instead.
BOOL CALLBACK PrintChildText(HWND child, LPARAM) {
  const std::wstring text = TextOf(child);
  if (!text.empty()) std::fprintf(stderr, "    %s\n", Utf8(text).c_str());
  return TRUE;
}

BOOL CALLBACK PrintTopLevel(HWND window, LPARAM) {
  if (!::IsWindowVisible(window)) return TRUE;
  std::fprintf(stderr, "  window \"%s\"\n", Utf8(TextOf(window)).c_str());
  ::EnumChildWindows(window, &PrintChildText, 0);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: setup_window_probe DRIVE LIMIT TIME\n");
    return 2;
  }
  HWND window = WaitForFilledWindow();
  if (!window) {
    std::fprintf(stderr, "FAILED: no setup window with a filled connection line; shown:\n");
    ::EnumWindows(&PrintTopLevel, 0);
    return 1;
  }
  CheckPlaces(window);
  Report("connection", TextOf(::GetDlgItem(window, orv::kLblConn)));
  HWND combo = ::GetDlgItem(window, orv::kCboManager);
  Report("users", ListedUsers(combo));
  Report("preselected", TextOf(combo));
  Report("status_shown", TextOf(::GetDlgItem(window, orv::kLblStatus)));

  // The user's edits: each reaches the window as the control's own notification.
  SetField(window, orv::kEdtDrive, argv[1]);
  Click(window, orv::kChkDocMan);
  Click(window, orv::kRbDated);
  Report("limit_label", TextOf(::GetDlgItem(window, orv::kLblLimit)));
  SetField(window, orv::kEdtLimit, argv[2]);
  SetField(window, orv::kEdtTime, argv[3]);
  Click(window, orv::kChkErrorsOnly);
  // Choosing from the list: the selection, then the notification the list sends.
  if (::SendMessageW(combo, CB_GETCOUNT, 0, 0) < 2) Fail("fewer than two users are listed");
  ::SendMessageW(combo, CB_SETCURSEL, 1, 0);
  ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(orv::kCboManager, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
  Report("manager", TextOf(combo));
  Click(window, orv::kBtnSave);
  Report("status", TextOf(::GetDlgItem(window, orv::kLblStatus)));

  ::PostMessageW(window, WM_CLOSE, 0, 0);
  std::fflush(stdout);
  return failures == 0 ? 0 : 1;
}
