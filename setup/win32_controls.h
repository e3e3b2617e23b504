// The Win32 setup window's controls: their identifiers (what GetDlgItem finds them by),
// window class, caption and place. Positions are client pixels at 96 dots per inch; the
// controls of the "Backup Mode" group box are placed on the window itself, at the box's
// place plus their own, so that their notifications reach the window. The table's order
// is the order of creation, which is the tab order. Windows only.
#pragma once

#include <array>

namespace orv {

inline constexpr wchar_t kSetupWindowClass[] = L"ORV3SetupWindow";
inline constexpr int kClientWidth = 490;
inline constexpr int kClientHeight = 394;

enum ControlId : int {
  kLblConn = 100,
  kLblDrive,
  kEdtDrive,
  kBtnBrowse,
  kChkDocMan,
  kGroupBox1,
  kLblManager,
  kCboManager,
  kChkErrorsOnly,
  kLblTime,
  kEdtTime,
  kBtnSave,
  kLblStatus,
  kRbNumbered,
  kRbDated,
  kBtnMoreInfo,
  kLblLimit,
  kEdtLimit,
  kLblLimitHint,
  kLabel1,
};

// What each control is, as the window builds it.
enum class ControlKind { kLabel, kEdit, kButton, kCheckBox, kRadio, kGroupBox, kCombo, kLink };

struct ControlPlace {
  ControlId id;
  ControlKind kind;
  int left, top, width, height;  // width and height 0: sized to the caption
  bool tab_stop;
};

inline constexpr int kGroupLeft = 16;
inline constexpr int kGroupTop = 111;

// Tab stops in tab order: edtDrive, btnBrowse, chkDocMan, cboManager, chkErrorsOnly,
// edtTime, btnSave, then the group box's rbNumbered, rbDated and edtLimit.
inline constexpr std::array<ControlPlace, 20> kControlPlaces = {{
    {kLblConn, ControlKind::kLabel, 16, 12, 0, 0, false},
    {kLblDrive, ControlKind::kLabel, 16, 35, 0, 0, false},
    {kEdtDrive, ControlKind::kEdit, 16, 53, 340, 19, true},
    {kBtnBrowse, ControlKind::kButton, 364, 50, 90, 25, true},
    {kChkDocMan, ControlKind::kCheckBox, 16, 88, 257, 17, true},
    {kLblManager, ControlKind::kLabel, 16, 226, 0, 0, false},
    {kCboManager, ControlKind::kCombo, 256, 223, 79, 21, true},
    {kChkErrorsOnly, ControlKind::kCheckBox, 16, 250, 361, 17, true},
    {kLblTime, ControlKind::kLabel, 16, 279, 0, 0, false},
    {kEdtTime, ControlKind::kEdit, 225, 276, 60, 19, true},
    {kBtnSave, ControlKind::kButton, 16, 313, 200, 30, true},
    {kLblStatus, ControlKind::kLabel, 3, 366, 484, 28, false},
    {kGroupBox1, ControlKind::kGroupBox, kGroupLeft, kGroupTop, 438, 106, false},
    {kRbNumbered, ControlKind::kRadio, kGroupLeft + 18, kGroupTop + 20, 335, 17, true},
    {kRbDated, ControlKind::kRadio, kGroupLeft + 18, kGroupTop + 40, 335, 17, true},
    {kBtnMoreInfo, ControlKind::kLink, kGroupLeft + 366, kGroupTop + 21, 0, 0, false},
    {kLblLimit, ControlKind::kLabel, kGroupLeft + 36, kGroupTop + 64, 0, 0, false},
    {kEdtLimit, ControlKind::kEdit, kGroupLeft + 167, kGroupTop + 63, 34, 19, true},
    {kLblLimitHint, ControlKind::kLabel, kGroupLeft + 206, kGroupTop + 64, 0, 0, false},
    {kLabel1, ControlKind::kLabel, kGroupLeft + 36, kGroupTop + 83, 0, 0, false},
}};

}  // namespace orv
