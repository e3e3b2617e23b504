/*
 * Runs the Win32 setup window over SetupFormModel. The constructor makes the background brush and
 * three Tahoma fonts. Create registers the class, makes the centred window, builds the controls
 * from kControlPlaces and posts a message so that discovery runs from Run's message loop. Each
 * notification goes through WindowProc, Handle and Command to a model call, usually followed by
 * ShowModel, which copies the model's state back into the controls. The showing_ flag keeps the
 * change notifications raised by ShowModel's own writes from reaching the model again.
 */
#include "setup/win32_setup_window.h"

#include <exception>
#include <string>

#include "platform/windows_text.h"
#include "setup/file_name_samples.h"
#include "setup/form_captions.h"
#include "setup/typed_characters.h"
#include "setup/win32_controls.h"
#include "setup/win32_folder_browser.h"
#include "setup/win32_message_box.h"

namespace orv {
namespace {

// Posted once the window is first shown: discovery runs from the message loop.
constexpr UINT kFormShowMessage = WM_APP + 1;

// This colour fills both the window class brush and the brush StaticColours returns, so labels and
// buttons blend into the window.
constexpr COLORREF kBackground = RGB(247, 247, 247);
constexpr COLORREF kNoteColour = RGB(116, 131, 190);
constexpr COLORREF kLinkColour = RGB(0, 0, 255);
// Tahoma 8 point at 96 dots per inch.
constexpr int kFontHeight = -11;
// The combo box's selection field, so that the whole box is 21 pixels high, and its
// list's items.
constexpr int kComboFieldHeight = 15;
// kComboListHeight is added to the combo box's height in BuildControls, because a combo window's
// height includes its drop-down list: 21 + 120 gives 141 pixels.
constexpr int kComboItemHeight = 13;
constexpr int kComboListHeight = 120;

// Returns the UTF-16 copy by value. When .c_str() is used inside a call, the temporary lives until
// the end of that full expression.
std::wstring Wide(const std::string& text) {
  std::wstring wide;
  WideFromUtf8(text, &wide);
  return wide;
}

// Turns the model's Rgb into a COLORREF for SetTextColor.
COLORREF ColourOf(const Rgb& rgb) {
  return RGB(rgb.red, rgb.green, rgb.blue);
}

// The fixed caption a control is made with; changing texts come from ShowModel.
const char* CaptionOf(int id) {
  // Edits, the combo box and the labels that ShowModel fills fall to the default and start with an
  // empty caption.
  switch (id) {
    case kLblConn:
      return kConnectionLoadingText;
    case kLblDrive:
      return kDriveCaption;
    case kBtnBrowse:
      return kBrowseCaption;
    case kChkDocMan:
      return kDocManCaption;
    case kGroupBox1:
      return kModeGroupCaption;
    case kLblManager:
      return kManagerCaption;
    case kChkErrorsOnly:
      return kErrorsOnlyCaption;
    case kLblTime:
      return kTimeCaption;
    case kBtnSave:
      return kSaveCaption;
    case kRbNumbered:
      return kNumberedCaption;
    case kRbDated:
      return kDatedCaption;
    case kBtnMoreInfo:
      return kMoreInfoCaption;
    default:
      return "";
  }
}

// The window class name and the kind-specific style of one control; BuildControls adds the common
// styles.
struct ClassAndStyle {
  const wchar_t* window_class;
  DWORD style;
};

// Maps a table entry to its window class and style. Only the radio buttons and labels also look at
// the control's id.
ClassAndStyle ClassAndStyleOf(const ControlPlace& place) {
  switch (place.kind) {
    case ControlKind::kEdit:
      return {L"EDIT", WS_BORDER | ES_AUTOHSCROLL};
    case ControlKind::kButton:
      return {L"BUTTON", BS_PUSHBUTTON};
    case ControlKind::kCheckBox:
      return {L"BUTTON", BS_AUTOCHECKBOX};
    // The first radio button starts the group that the arrow keys move in.
    case ControlKind::kRadio:
      return {L"BUTTON",
              DWORD{BS_AUTORADIOBUTTON} | (place.id == kRbNumbered ? DWORD{WS_GROUP} : DWORD{0})};
    case ControlKind::kGroupBox:
      return {L"BUTTON", BS_GROUPBOX};
    case ControlKind::kCombo:
      return {L"COMBOBOX", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL};
    case ControlKind::kLink:
      return {L"STATIC", SS_NOTIFY};
    case ControlKind::kLabel:
      // Only the status label wraps over its 28-pixel height; the other labels stay on one line so
      // FitToCaption can size them.
      return {L"STATIC", place.id == kLblStatus ? DWORD{SS_LEFT} : DWORD{SS_LEFTNOWORDWRAP}};
  }
  // Reached only by a kind value outside the enumeration.
  return {L"STATIC", 0};
}

}  // namespace

// The brush and fonts are made before any window exists, because Create puts background_ into the
// window class.
TSetupForm::TSetupForm() {
  background_ = ::CreateSolidBrush(kBackground);
  font_ = ::CreateFontW(kFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_SWISS, L"Tahoma");
  bold_font_ = ::CreateFontW(kFontHeight, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, L"Tahoma");
  link_font_ = ::CreateFontW(kFontHeight, 0, 0, 0, FW_NORMAL, FALSE, TRUE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, L"Tahoma");
}

// The window and its controls go first, so no control still holds a font or brush when it is
// deleted. WM_DESTROY then sets window_ to null and posts the quit message.
TSetupForm::~TSetupForm() {
  if (window_) ::DestroyWindow(window_);
  ::DeleteObject(font_);
  ::DeleteObject(bold_font_);
  ::DeleteObject(link_font_);
  ::DeleteObject(background_);
}

bool TSetupForm::Create(HINSTANCE instance) {
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &TSetupForm::WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  // The class brush is the form's own background_, deleted in the destructor.
  window_class.hbrBackground = background_;
  window_class.lpszClassName = kSetupWindowClass;
  ::RegisterClassExW(&window_class);
  // A fixed dialog frame: no resizing, no minimise or maximise box.
  // Not clipping its children: the group box draws only its frame and caption, so the
  // window paints the background inside it.
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME;
  // WS_EX_CONTROLPARENT lets IsDialogMessageW in Run move the focus with Tab among the child
  // controls.
  const DWORD ex_style = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  // AdjustWindowRectEx grows the 490 by 394 client rectangle to the outer size, including the
  // frame and caption.
  RECT frame = {0, 0, kClientWidth, kClientHeight};
  ::AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // Centres the window: for a 1920-pixel-wide screen and an outer width of 500, left is 710.
  const int left = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int top = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  // this travels as lpCreateParams and is stored by WindowProc at WM_NCCREATE. window_ is set only
  // when this call returns, so messages sent during creation reach DefWindowProcW.
  window_ = ::CreateWindowExW(ex_style, kSetupWindowClass, Wide(kApplicationTitle).c_str(), style,
                              left, top, width, height, nullptr, nullptr, instance, this);
  if (!window_) return false;
  BuildControls();
  // A FormCreate failure is reported, but the window is still shown with whatever the model holds.
  try {
    model_.FormCreate();
  } catch (const std::exception& error) {
    ReportError(window_, error);
  }
  ShowModel();
  ::ShowWindow(window_, SW_SHOWNORMAL);
  ::UpdateWindow(window_);
  ::PostMessageW(window_, kFormShowMessage, 0, 0);
  return true;
}

// GetMessageW returns 0 for the quit message posted at WM_DESTROY and -1 on error; the loop ends
// on either.
void TSetupForm::Run() {
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    // IsDialogMessageW handles Tab and the arrow keys among the radio buttons; window_ is null
    // once the window is destroyed.
    if (window_ && ::IsDialogMessageW(window_, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

void TSetupForm::BuildControls() {
  // The instance the main window was made with also owns its controls.
  const HINSTANCE instance =
      reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(window_, GWLP_HINSTANCE));
  for (const ControlPlace& place : kControlPlaces) {
    const ClassAndStyle made = ClassAndStyleOf(place);
    // Every control is a visible child; WS_TABSTOP comes only from the table, so the table order
    // is the tab order.
    const DWORD style =
        WS_CHILD | WS_VISIBLE | made.style | (place.tab_stop ? DWORD{WS_TABSTOP} : DWORD{0});
    const int height =
        place.kind == ControlKind::kCombo ? place.height + kComboListHeight : place.height;
    // The control id goes in the menu parameter, so Item (GetDlgItem) finds the control and
    // WM_COMMAND carries the id.
    HWND control = ::CreateWindowExW(0, made.window_class, Wide(CaptionOf(place.id)).c_str(), style,
                                     place.left, place.top, place.width, height, window_,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(place.id)),
                                     instance, nullptr);
    // The connection line is bold, the link is underlined, and everything else gets the plain
    // font.
    HFONT font = place.id == kLblConn               ? bold_font_
                 : place.kind == ControlKind::kLink ? link_font_
                                                    : font_;
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // A zero width means "size to the caption". This runs after WM_SETFONT, because the text's
    // extent depends on the font.
    if (place.width == 0) FitToCaption(place.id);
  }
  // CB_SETITEMHEIGHT with -1 sets the height of the selection field; with 0 it sets the height of
  // the list items.
  HWND combo = Item(kCboManager);
  ::SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), kComboFieldHeight);
  ::SendMessageW(combo, CB_SETITEMHEIGHT, 0, kComboItemHeight);
  // The time and retention fields see each typed character before it reaches them.
  for (int id : {kEdtTime, kEdtLimit}) {
    // The edit's own procedure is kept in its GWLP_USERDATA, where FieldProc reads it back on each
    // message.
    HWND field = Item(id);
    const LONG_PTR own = ::SetWindowLongPtrW(field, GWLP_WNDPROC,
                                             reinterpret_cast<LONG_PTR>(&TSetupForm::FieldProc));
    ::SetWindowLongPtrW(field, GWLP_USERDATA, own);
  }
}

// Filters only WM_CHAR. Keys that type nothing, such as arrows or Delete, come as WM_KEYDOWN and
// go straight through. A refused character returns 0, so the edit never sees it: "." typed in the
// time field is dropped.
LRESULT CALLBACK TSetupForm::FieldProc(HWND field, UINT message, WPARAM w, LPARAM l) {
  const auto own = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(field, GWLP_USERDATA));
  if (message == WM_CHAR) {
    // w is one UTF-16 unit. A character outside the basic plane arrives as two surrogate units,
    // and both checks refuse each of them.
    const char32_t typed = static_cast<char32_t>(w);
    const bool takes =
        ::GetDlgCtrlID(field) == kEdtTime ? TimeFieldTakes(typed) : RetentionFieldTakes(typed);
    if (!takes) return 0;
  }
  return ::CallWindowProcW(own, field, message, w, l);
}

// The form pointer comes from GWLP_USERDATA, set at WM_NCCREATE. Messages before that, or before
// and after window_ is valid, go to DefWindowProcW.
LRESULT CALLBACK TSetupForm::WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<TSetupForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!form || !form->window_) return ::DefWindowProcW(window, message, w, l);
  // Exceptions stop here, so none leaves the window procedure into the system.
  try {
    return form->Handle(message, w, l);
  } catch (const std::exception& error) {
    // What the model raises is reported; the window stays open and shows what it has.
    ReportError(window, error);
    form->ShowModel();
    return 0;
  }
}

LRESULT TSetupForm::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
      // The low word is the control id and the high word is the notification code.
      Command(LOWORD(w), HIWORD(w));
      return 0;
    // Labels, check boxes, radio buttons and the group box all ask here for their colours, and get
    // the form's background brush.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return reinterpret_cast<LRESULT>(
          StaticColours(reinterpret_cast<HWND>(l), reinterpret_cast<HDC>(w)));
    // For WM_SETCURSOR, w is the window under the cursor. Returning TRUE keeps DefWindowProcW from
    // putting the arrow cursor back.
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(w) == Item(kBtnMoreInfo)) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    case kFormShowMessage:
      FormShow();
      return 0;
    case WM_CLOSE:
      ::DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      // With window_ null, ShowModel, Run and WindowProc stop using the destroyed window; the quit
      // message ends Run's loop.
      window_ = nullptr;
      ::PostQuitMessage(0);
      return 0;
  }
  return ::DefWindowProcW(window_, message, w, l);
}

// If discovery fails, the error is shown and the window destroyed, which ends Run through
// WM_DESTROY.
void TSetupForm::FormShow() {
  if (!model_.FormShow()) {
    ShowMessageBox(window_, MB_ICONERROR, kDiscoveryErrorCaption, model_.DiscoveryError);
    ::DestroyWindow(window_);
    return;
  }
  ShowModel();
}

void TSetupForm::Command(int id, int code) {
  // Edits raise EN_CHANGE for ShowModel's own SetWindowTextW calls as well; showing_ keeps those
  // from going back to the model.
  if (showing_) return;
  switch (id) {
    case kEdtDrive:
      // Typed changes only hand the text to the model; ShowModel is not called, so the field being
      // typed in is left as it is.
      if (code == EN_CHANGE) model_.EditDrive(Text(kEdtDrive));
      return;
    case kEdtTime:
      if (code == EN_CHANGE) model_.EditTime(Text(kEdtTime));
      return;
    case kEdtLimit:
      if (code == EN_CHANGE) model_.EditLimit(Text(kEdtLimit));
      if (code == EN_SETFOCUS) model_.LimitFocusGained();
      if (code == EN_KILLFOCUS) model_.LimitFocusLost();
      // Focus changes of the retention field are followed by ShowModel; typed changes are not.
      if (code == EN_SETFOCUS || code == EN_KILLFOCUS) ShowModel();
      return;
    case kCboManager:
      if (code == CBN_EDITCHANGE) {
        model_.EditManager(Text(kCboManager));
        // The list drops down by itself once the user types; dropping it down selects
        // the field's text, so the caret goes back after what was typed.
        HWND combo = Item(kCboManager);
        // CB_GETEDITSEL packs the start of the selection in the low word and its end in the high
        // word. Both ends are set to the old end, so with "ad" typed and the caret at 2 the
        // selection becomes 2 to 2.
        if (!::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) {
          const DWORD selection = static_cast<DWORD>(::SendMessageW(combo, CB_GETEDITSEL, 0, 0));
          ::SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
          ::SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(HIWORD(selection), HIWORD(selection)));
        }
      } else if (code == CBN_SELCHANGE) {
        // CB_GETCURSEL gives CB_ERR (-1) when no item is selected, and that value is handed to the
        // model as it is.
        model_.ChooseUser(static_cast<int>(::SendMessageW(Item(kCboManager), CB_GETCURSEL, 0, 0)));
        ShowModel();
      }
      return;
    case kChkDocMan:
      if (code == BN_CLICKED) model_.SetDocMan(::IsDlgButtonChecked(window_, kChkDocMan));
      return;
    case kChkErrorsOnly:
      if (code == BN_CLICKED) model_.SetErrorsOnly(::IsDlgButtonChecked(window_, kChkErrorsOnly));
      return;
    case kRbNumbered:
    case kRbDated:
      if (code == BN_CLICKED) {
        model_.ChooseNamingMode(id == kRbDated ? NamingMode::kDated : NamingMode::kNumbered);
        ShowModel();
      }
      return;
    case kBtnBrowse:
      if (code == BN_CLICKED) {
        // A cancelled browser gives an empty path, which is handed to the model as well.
        model_.BrowseResult(BrowseForFolder(window_, kBrowseTitle));
        ShowModel();
      }
      return;
    case kBtnMoreInfo:
      // A static control sends STN_CLICKED only because the link is made with SS_NOTIFY.
      if (code == STN_CLICKED) {
        ShowMessageBox(window_, 0, kFileNameSamplesCaption, FileNameSamplesText());
      }
      return;
    case kBtnSave:
      if (code == BN_CLICKED) {
        // ShowModel after saving brings the model's status text and tone into the status label.
        model_.Save();
        ShowModel();
      }
      return;
  }
}

// Text is drawn transparently over the returned background_. The form owns that brush, so it stays
// valid for as long as the controls can ask for it.
HBRUSH TSetupForm::StaticColours(HWND control, HDC dc) {
  ::SetBkMode(dc, TRANSPARENT);
  COLORREF colour = ::GetSysColor(COLOR_WINDOWTEXT);
  switch (::GetDlgCtrlID(control)) {
    case kBtnMoreInfo:
      colour = kLinkColour;
      break;
    case kLblLimitHint:
      colour = ::GetSysColor(COLOR_GRAYTEXT);
      break;
    case kLabel1:
      colour = kNoteColour;
      break;
    case kLblStatus:
      // Other tones keep the system window-text colour.
      if (model_.Status().tone == StatusTone::kFailure) colour = ColourOf(kFailureColour);
      if (model_.Status().tone == StatusTone::kSuccess) colour = ColourOf(kSuccessColour);
      break;
  }
  ::SetTextColor(dc, colour);
  return background_;
}

// Copies every shown value from the model in one pass, with showing_ set so the notifications this
// raises are ignored by Command.
void TSetupForm::ShowModel() {
  if (!window_) return;
  showing_ = true;
  SetText(kLblConn, model_.ConnectionLine());
  // The connection line's text can change, so its size is fitted again each time.
  FitToCaption(kLblConn);
  SetText(kEdtDrive, model_.Drive());
  ::CheckDlgButton(window_, kChkDocMan, model_.DocMan() ? BST_CHECKED : BST_UNCHECKED);
  const bool dated = model_.Mode() == NamingMode::kDated;
  ::CheckDlgButton(window_, kRbNumbered, dated ? BST_UNCHECKED : BST_CHECKED);
  ::CheckDlgButton(window_, kRbDated, dated ? BST_CHECKED : BST_UNCHECKED);
  const RetentionRule& rule = model_.Retention();
  SetText(kLblLimit, rule.label);
  FitToCaption(kLblLimit);
  SetText(kLblLimitHint, rule.hint);
  FitToCaption(kLblLimitHint);
  SetText(kLabel1, rule.note);
  FitToCaption(kLabel1);
  SetText(kEdtLimit, model_.Limit());
  HWND combo = Item(kCboManager);
  const int listed = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
  // The combo list is rebuilt only when its items differ from the model's users. For example,
  // three listed names equal to three users leave the list and the typing in progress untouched.
  bool same_list = listed == static_cast<int>(model_.Users().size());
  for (int i = 0; same_list && i < listed; ++i) {
    const int length = static_cast<int>(::SendMessageW(combo, CB_GETLBTEXTLEN, i, 0));
    // The extra character holds the terminating null that CB_GETLBTEXT writes; the string is then
    // cut back to length.
    std::wstring item(static_cast<size_t>(length) + 1, L'\0');
    ::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
    item.resize(static_cast<size_t>(length));
    same_list = Utf8FromWide(item) == model_.Users()[static_cast<size_t>(i)];
  }
  if (!same_list) {
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string& user : model_.Users()) {
      ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(user).c_str()));
    }
  }
  // Selecting an item replaces the combo's edit text, so the manager text is set after the
  // selection.
  if (::SendMessageW(combo, CB_GETCURSEL, 0, 0) != model_.SelectedUser()) {
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(model_.SelectedUser()), 0);
  }
  SetText(kCboManager, model_.Manager());
  ::CheckDlgButton(window_, kChkErrorsOnly, model_.ErrorsOnly() ? BST_CHECKED : BST_UNCHECKED);
  SetText(kEdtTime, model_.Time());
  SetText(kLblStatus, model_.Status().text);
  ::InvalidateRect(Item(kLblStatus), nullptr, TRUE);
  showing_ = false;
}

void TSetupForm::SetText(int id, const std::string& text) {
  // An unchanged text is not written again, which avoids an EN_CHANGE, a repaint, and losing the
  // caret in the field.
  if (Text(id) == text) return;
  ::SetWindowTextW(Item(id), Wide(text).c_str());
  // A transparent label's old text would show through its new one.
  RECT place;
  ::GetWindowRect(Item(id), &place);
  ::MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&place), 2);
  ::InvalidateRect(window_, &place, TRUE);
}

// GetWindowTextLengthW may report more than is copied, so the string is sized to the count
// GetWindowTextW returns.
std::string TSetupForm::Text(int id) const {
  HWND control = Item(id);
  const int length = ::GetWindowTextLengthW(control);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(::GetWindowTextW(control, text.data(), length + 1)));
  return Utf8FromWide(text);
}

// Measures the caption with the control's own font selected into its device context, and restores
// the old object before releasing the context. The control is then resized to the text's extent,
// and its old area in the window is repainted.
void TSetupForm::FitToCaption(int id) {
  HWND control = Item(id);
  const int length = ::GetWindowTextLengthW(control);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(::GetWindowTextW(control, text.data(), length + 1)));
  HDC dc = ::GetDC(control);
  HGDIOBJ before =
      ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE size = {};
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  ::SelectObject(dc, before);
  ::ReleaseDC(control, dc);
  // Redraw what the old size covered too.
  RECT old_place;
  ::GetWindowRect(control, &old_place);
  ::MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&old_place), 2);
  ::SetWindowPos(control, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
  ::InvalidateRect(window_, &old_place, TRUE);
}

}  // namespace orv
