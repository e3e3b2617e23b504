#include "setup/discovery.h"

#include <algorithm>
#include <vector>

#include "fbaccess/client_library.h"
#include "fbaccess/fb_connection.h"
#include "fbaccess/fb_query.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/path.h"
#include "settings/settings_file.h"

namespace orv {
namespace {

// The folder that holds path, without its trailing separator.
std::string ParentFolder(const std::string& path) {
  std::string folder = FolderPartOf(path);
  if (folder.size() > 1) folder.pop_back();
  return folder;
}

// The folder below which nothing is followed: the home folder of the user the file
// belongs to when path lies in it, else the folder that holds path.
std::string TrustedBase(const std::string& path) {
  std::string home = DataConnectionHome();
  while (home.size() > 1 && home.back() == kPathSeparator) home.pop_back();
  if (!home.empty() && path.size() > home.size() + 1 && path.starts_with(home) &&
      path[home.size()] == kPathSeparator) {
    return home;
  }
  return ParentFolder(path);
}

}  // namespace

std::string DataConnectionHome() {
  return Env::Current()->InvokingUserHome();
}

std::string DataConnectionFilePath() {
  return JoinPath(JoinPath(JoinPath(DataConnectionHome(), ".config"), kCompanyName),
                  std::string(kProductName) + ".conf");
}

DataConnectionEntries ReadDataConnection(const std::string& path, std::string* reason) {
  Env* env = Env::Current();
  // The file lies in a folder its user may change as they like: root reaches it without
  // following any link they put on the way, and makes what is missing as theirs.
  const std::string base = TrustedBase(path);
  const std::string relative = path.substr(std::min(path.size(), base.size() + 1));
  std::string contents;
  DataConnectionEntries entries;
  if (!env->ReadOrCreateFileBelow(base, relative, &contents, reason)) return entries;
  const SettingsSection plain =
      ReadSectionOfText(contents, kDataConnectionGroup, {"Alias", "Port", "Host"});
  const SettingsSection escaped =
      ReadSectionOfText(contents, "Data%20Connection", {"Alias", "Port", "Host"});
  // Qt writes the group's blank as "%20"; the plain name wins when both hold the key.
  auto read = [&](const char* key) { return plain.ReadText(key, escaped.ReadText(key, "")); };
  entries.alias = read("Alias");
  entries.port = read("Port");
  entries.host = read("Host");
  return entries;
}

DataConnectionEntries ReadDataConnectionRegistry() {
  std::vector<std::string> values;
  std::string reason;
  if (!Env::Current()->ReadApplicationRegistry(kCompanyName, kProductName, kDataConnectionGroup,
                                               {"Alias", "Port", "Host"}, &values, &reason)) {
    throw Error("Cannot read the registry key Software\\" + std::string(kCompanyName) + "\\" +
                kProductName + "\\" + kDataConnectionGroup + ": " + reason);
  }
  return DataConnectionEntries{values[0], values[1], values[2]};
}

std::string NoHostText(const std::string& place) {
  return "*** ORV has not been setup properly on this computer or there is missing Host "
         "information in " +
         place + ".";
}

std::string ClientLibraryPath(const std::string& exe_folder) {
  std::string beside = exe_folder + kFirebirdClientLibrary;
  return Env::Current()->FileExists(beside) ? beside : std::string(kFirebirdClientLibrary);
}

void DiscoverConnection(TFBConnection& connection, const std::string& data_connection_file,
                        std::string* exe_folder, DiscoveredConnection* found,
                        std::string* error_text) {
  error_text->clear();
  TFBQuery query;
  query.SetConnection(&connection);
  *exe_folder = FolderPartOf(Env::Current()->ExecutablePath());
  if constexpr (kApplicationSettingsInRegistry) {
    const DataConnectionEntries entries = ReadDataConnectionRegistry();
    found->alias = entries.alias;
    found->port = entries.port;
    found->host = entries.host;
    if (found->host.empty()) {
      *error_text = NoHostText("the Windows registry");
      return;
    }
  }
  std::string unread;
  if constexpr (!kApplicationSettingsInRegistry) {
    const DataConnectionEntries entries = ReadDataConnection(data_connection_file, &unread);
    found->alias = entries.alias;
    found->port = entries.port;
    found->host = entries.host;
  }
  if (found->host.empty()) {
    // The file, then where in it Host belongs, so an administrator knows what to write.
    *error_text = NoHostText(data_connection_file) + "\rHost is read from the group [" +
                  kDataConnectionGroup + "] of that file.";
    if (!unread.empty()) *error_text += "\rThe file could not be read: " + unread + ".";
    return;
  }
  found->client_library = ClientLibraryPath(*exe_folder);
  connection.SetDatabase(found->alias);
  connection.SetClientLibrary(found->client_library);
  connection.SetServer(found->host + "/" + found->port);
  try {
    connection.SetUsername(kApplicationUser);
    connection.SetPassword(kApplicationPassword);
    connection.OpenConnection();
    query.Close();
    query.SetSQL("Select MON$DATABASE_NAME FROM MON$DATABASE");
    query.ExecuteSelect();
    query.First();
    found->database_path = query.FieldByName("MON$DATABASE_NAME").AsString();
  } catch (const std::exception& error) {
    *error_text = "Unable to connect to the database at " + found->host + ".\r" +
                  std::string(47, '-') + "\r" + error.what();
  }
}

}  // namespace orv
