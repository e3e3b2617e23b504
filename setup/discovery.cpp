#include "setup/discovery.h"

#include <optional>

#include "fbaccess/client_library.h"
#include "fbaccess/fb_connection.h"
#include "fbaccess/fb_query.h"
#include "platform/env.h"
#include "platform/path.h"
#include "settings/settings_file.h"
#include "setup/text_rules.h"

namespace orv {
namespace {

// The user pkexec or sudo started the program for; none when started directly.
std::optional<int64_t> InvokingUser() {
  Env* env = Env::Current();
  for (const char* name : {"PKEXEC_UID", "SUDO_UID"}) {
    std::optional<int32_t> uid = ParseWholeNumber(env->GetEnvVar(name));
    if (uid && *uid >= 0) return *uid;
  }
  return std::nullopt;
}

// Creates a missing folder or file and hands it to the invoking user: files that root
// leaves in a user's home would lock the application out of its own settings.
void CreateForUser(const std::string& path, bool folder, std::optional<int64_t> user) {
  Env* env = Env::Current();
  bool created = folder ? (!env->DirectoryExists(path) && env->CreateDirectory(path))
                        : (!env->FileExists(path) && env->WriteFileAtomic(path, ""));
  if (created && user) env->ChangeOwner(path, *user);
}

// The folder that holds path, without its trailing separator.
std::string ParentFolder(const std::string& path) {
  std::string folder = FolderPartOf(path);
  if (folder.size() > 1) folder.pop_back();
  return folder;
}

}  // namespace

std::string DataConnectionFilePath() {
  Env* env = Env::Current();
  std::optional<int64_t> user = InvokingUser();
  std::string home = user ? env->HomeFolderOfUser(*user) : env->GetEnvVar("HOME");
  return JoinPath(JoinPath(JoinPath(home, ".config"), kCompanyName),
                  std::string(kProductName) + ".conf");
}

DataConnectionEntries ReadDataConnection(const std::string& path) {
  Env* env = Env::Current();
  if (!env->FileExists(path)) {
    std::optional<int64_t> user = InvokingUser();
    std::string company = ParentFolder(path);
    std::string config = ParentFolder(company);
    if (!config.empty()) CreateForUser(config, true, user);
    if (!company.empty()) CreateForUser(company, true, user);
    CreateForUser(path, false, user);
  }
  SettingsFile file(path);
  // Qt writes the group's blank as "%20"; the plain name wins when both hold the key.
  auto read = [&file](const char* key) {
    return file.ReadText(kDataConnectionGroup, key, file.ReadText("Data%20Connection", key, ""));
  };
  DataConnectionEntries entries;
  entries.alias = read("Alias");
  entries.port = read("Port");
  entries.host = read("Host");
  return entries;
}

std::string NoHostFileLine(const std::string& data_connection_file) {
  return std::string("Looked for Host in the group [") + kDataConnectionGroup + "] of " +
         data_connection_file;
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
  DataConnectionEntries entries = ReadDataConnection(data_connection_file);
  found->alias = entries.alias;
  found->port = entries.port;
  found->host = entries.host;
  if (found->host.empty()) {
    // The fixed text speaks of the registry; the second line says which file stands in
    // for it here, so an administrator knows what to write.
    *error_text = std::string(kNoHostText) + "\r" + NoHostFileLine(data_connection_file);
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

void ListUsers(TFBQuery& query, const std::function<void(const std::string&)>& add) {
  query.Close();
  query.SetSQL("Select PK_Producers from Producers where Remote_Worker <> 'Y'");
  query.ExecuteSelect();
  query.First();
  while (!query.Eof()) {
    add(query.FieldByName("PK_Producers").AsString());
    query.Next();
  }
  query.Close();
}

}  // namespace orv
