// How a server, a protocol and a database path become the text passed to the client
// library, and how a database text that names its own server is taken apart.
#pragma once

#include <string>

namespace orv {

enum class TFBProtocol { TCP, NetBEUI, SPX };

struct DatabaseTarget {
  bool has_server = false;  // the text named a server of its own
  std::string server;
  TFBProtocol protocol = TFBProtocol::TCP;
  std::string path;
};

// Reads a database text, testing in this order: "server@path" (SPX); two leading
// backslashes, server, backslash, path (NetBEUI); "server:path" when at least two
// characters follow the first ":" and the first of them is not a backslash (TCP).
// Anything else is a plain path (a drive path "D:\...", an alias, a POSIX path).
DatabaseTarget SplitDatabase(const std::string& database);

// The connection string: the path alone when the server is empty; otherwise
// server + ":" + path (TCP), "\\" + server + "\" + path (NetBEUI), server + "@" + path
// (SPX). A "/port" in the server text is passed on unchanged.
std::string ComposeConnectionString(const std::string& server, TFBProtocol protocol,
                                    const std::string& path);

// The connection string for the settings of a connection: the server part of Database
// wins over Server and protocol.
std::string ConnectionString(const std::string& server, TFBProtocol protocol,
                             const std::string& database);

}  // namespace orv
