// Connection discovery: where the business application's database is, taken from its
// own per-user settings, and the database file's path, asked of the server. The users
// who can be notified are listed by fbaccess/application_users.h.
#pragma once

#include <string>

namespace orv {

// Where the database is, as connection discovery found it.
struct DiscoveredConnection {
  std::string host;
  std::string port;  // as text, never checked
  std::string alias;
  std::string client_library;  // full path or bare name of the client library
  std::string database_path;   // the database file as the server names it
};

class TFBConnection;

inline constexpr char kCompanyName[] = "Quintara, Inc.";
inline constexpr char kProductName[] = "Valdane Version 3";
inline constexpr char kDataConnectionGroup[] = "Data Connection";
// The application's own database account.
inline constexpr char kApplicationUser[] = "ORVAPP";
inline constexpr char kApplicationPassword[] = "R&Tkqz41";

// The message for a missing host, naming the place the host was looked for: the
// application's per-user settings file here, "the Windows registry" where the
// application keeps its settings there.
std::string NoHostText(const std::string& place);

// The home folder of the user who started the program (Env::InvokingUserHome): the
// user it was elevated for, else its own.
std::string DataConnectionHome();

// The application's per-user settings file, ~/.config/<Company>/<Product>.conf, in
// DataConnectionHome().
std::string DataConnectionFilePath();

// The values "Alias", "Port" and "Host" of the group "Data Connection" (also found as
// "Data%20Connection", as Qt escapes the blank). Missing values read as empty.
struct DataConnectionEntries {
  std::string alias;
  std::string port;
  std::string host;
};

// Reads the entries from the file at path. A missing file is created empty, with its
// folders, and handed to the user it belongs to, so the application can still write it.
// The user may change their home as they like: below DataConnectionHome() (or, for a
// path elsewhere, below the folder that holds it) no link is followed, nothing is
// handed over by name, and only a regular file of that user's is read. A file that
// cannot be read gives empty entries and the reason in *reason.
DataConnectionEntries ReadDataConnection(const std::string& path, std::string* reason);

// Reads the entries where the application keeps them on a system with a per-user
// registry (kApplicationSettingsInRegistry): its key is made when missing, and a missing
// value reads as empty. A value that is not text, or a key that cannot be opened, raises
// Error, which the window's error report shows.
DataConnectionEntries ReadDataConnectionRegistry();

// The client library beside the program when one lies there, else the system's.
std::string ClientLibraryPath(const std::string& exe_folder);

// Finds the database: reads the per-user entries (from the registry where the system
// keeps them there, and data_connection_file is then not read), connects connection (login prompt
// off) with the application's account and asks the server for the database file's
// path. Sets *exe_folder and fills *found. Failure is reported only through
// *error_text (cleared first; empty on success): no host (NoHostText naming the file
// read, then a line naming the group Host belongs in and, when the file could not be
// read, a line saying why), or any error while connecting or querying, with the error's
// own message.
void DiscoverConnection(TFBConnection& connection, const std::string& data_connection_file,
                        std::string* exe_folder, DiscoveredConnection* found,
                        std::string* error_text);

}  // namespace orv
