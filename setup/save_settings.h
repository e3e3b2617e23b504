// Writing the administrator's choices and the discovered connection into the settings
// file that the console program reads.
#pragma once

#include <cstdint>
#include <string>

namespace orv {

inline constexpr char kSettingsFileName[] = "ORV_ConsoleBackup.ini";
inline constexpr char kSettingsSection[] = "Console Backup";

// Where the database is, as connection discovery found it.
struct DiscoveredConnection {
  std::string host;
  std::string port;  // as text, never checked
  std::string alias;
  std::string client_library;  // full path or bare name of the client library
  std::string database_path;   // the database file as the server names it
};

// The choices of the window, already validated.
struct BackupChoices {
  std::string drive;  // destination folder exactly as shown
  bool dated = false;
  int32_t limit = 1;
  bool doc_man = false;
  std::string manager;  // trimmed
  bool errors_only = true;
  std::string time;  // "HH:MM"
};

// Writes the twelve keys of the settings file at path, in a fixed order, each with one
// write; other entries ("Backup Number" among them) stay as they are. False as soon as
// one write fails: the keys before it stay written, the later ones are not written.
bool SaveSettings(const std::string& path, const DiscoveredConnection& connection,
                  const BackupChoices& choices);

}  // namespace orv
