// The fixed texts of the setup window: its title, the captions of its controls and the
// captions of its boxes, the same in every view of the form. What changes while the
// window is open comes from SetupFormModel (setup/form_model.h).
#pragma once

namespace orv {

inline constexpr char kApplicationTitle[] = "ORV3 Scheduled Backup Setup";

inline constexpr char kConnectionLoadingText[] = "Connection info loading...";
inline constexpr char kDriveCaption[] = "Backup destination folder:";
inline constexpr char kBrowseCaption[] = "Browse...";
inline constexpr char kBrowseTitle[] =
    "Select the folder where scheduled backups should be stored:";
inline constexpr char kDocManCaption[] = "Include Document Manager files in the backup";
inline constexpr char kModeGroupCaption[] = "  Backup Mode  ";
inline constexpr char kNumberedCaption[] =
    "Keep a fixed number of backup copies (oldest is overwritten)";
inline constexpr char kDatedCaption[] =
    "Keep backups by date (dated file names, old ones auto-deleted)";
inline constexpr char kMoreInfoCaption[] = "More Info.";
inline constexpr char kManagerCaption[] = "Notify this user (Buckslip) when the backup runs:";
inline constexpr char kErrorsOnlyCaption[] =
    "Notify only if the backup fails (uncheck to be notified every time)";
inline constexpr char kTimeCaption[] = "Run the backup daily at (24-hour HH:MM):";
// "&&" is the caption escape for one literal ampersand: the button shows "&" and has no
// keyboard accelerator.
inline constexpr char kSaveCaption[] = "Save && Schedule Backup";

inline constexpr char kFileNameSamplesCaption[] = "File Name Samples";
// The box that says why the database could not be found; the program then ends.
inline constexpr char kDiscoveryErrorCaption[] = "ERROR";

}  // namespace orv
