/*
 * Turns a server, a protocol and a database text into the client library's connection string,
 * letting a server written inside the database text override the separate settings.
 */
#include "fbaccess/connection_string.h"

namespace orv {

DatabaseTarget SplitDatabase(const std::string& database) {
  DatabaseTarget target;
  target.path = database;
  const size_t at = database.find('@');
  if (at != std::string::npos) {
    // '@' is tested first and anywhere in the text, so "D:\Data@2020\app.fdb" splits into server
    // "D:\Data" and path "2020\app.fdb".
    target = {true, database.substr(0, at), TFBProtocol::SPX, database.substr(at + 1)};
    return target;
  }
  if (database.size() >= 2 && database[0] == '\\' && database[1] == '\\') {
    const size_t slash = database.find('\\', 2);
    // "\\SRVONLY" has no second backslash: the server is empty and the path is "SRVONLY", yet the
    // text still counts as naming a server.
    if (slash == std::string::npos) {
      target = {true, "", TFBProtocol::NetBEUI, database.substr(2)};
    } else {
      target = {true, database.substr(2, slash - 2), TFBProtocol::NetBEUI,
                database.substr(slash + 1)};
    }
    return target;
  }
  const size_t colon = database.find(':');
  // "D:\Data" (backslash after the colon) and "X:a" (one character after it) stay plain paths,
  // while "D:/Data/app.fdb" becomes server "D" over TCP.
  if (colon != std::string::npos && database.size() - colon - 1 >= 2 &&
      database[colon + 1] != '\\') {
    target = {true, database.substr(0, colon), TFBProtocol::TCP, database.substr(colon + 1)};
  }
  return target;
}

std::string ComposeConnectionString(const std::string& server, TFBProtocol protocol,
                                    const std::string& path) {
  if (server.empty()) return path;
  switch (protocol) {
    case TFBProtocol::NetBEUI:
      return "\\\\" + server + "\\" + path;
    case TFBProtocol::SPX:
      return server + "@" + path;
    case TFBProtocol::TCP:
      break;
  }
  return server + ":" + path;
}

std::string ConnectionString(const std::string& server, TFBProtocol protocol,
                             const std::string& database) {
  const DatabaseTarget target = SplitDatabase(database);
  // A split with an empty server, as from "\\SRVONLY", composes to the path alone and ignores the
  // separate server.
  if (target.has_server) {
    return ComposeConnectionString(target.server, target.protocol, target.path);
  }
  return ComposeConnectionString(server, protocol, database);
}

}  // namespace orv
