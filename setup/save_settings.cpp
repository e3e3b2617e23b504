#include "setup/save_settings.h"

#include "settings/settings_file.h"

namespace orv {

bool SaveSettings(const std::string& path, const DiscoveredConnection& connection,
                  const BackupChoices& choices) {
  SettingsFile file(path);
  const char* section = kSettingsSection;
  try {
    file.WriteText(section, "Host", connection.host);
    file.WriteText(section, "Alias", connection.alias);
    file.WriteText(section, "Data Path", connection.database_path);
    file.WriteText(section, "ClientLibrary", connection.client_library);
    file.WriteText(section, "Port", connection.port);
    file.WriteText(section, "Backup Drive", choices.drive);
    file.WriteText(section, "Backup Naming Mode", choices.dated ? "Dated" : "Numbered");
    file.WriteNumber(section, "Backup Limit", choices.limit);
    file.WriteFlag(section, "Backup DocMan", choices.doc_man);
    file.WriteText(section, "Backup Manager", choices.manager);
    file.WriteFlag(section, "Backup Notify Errors Only", choices.errors_only);
    file.WriteText(section, "Backup Time", choices.time);
  } catch (const EIniFileException&) {
    return false;
  }
  return true;
}

}  // namespace orv
