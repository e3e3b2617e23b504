// The application's users who can be notified: those the setup window offers for "Backup
// Manager", and those the console expects to find there.
#pragma once

#include <functional>
#include <string>

namespace orv {

class TFBQuery;

// Runs the users' query on query (on its connection, or the default one) and hands
// every user name to add, in the server's order: the application's users who do not
// work remotely. Errors are raised to the caller; names handed out before stay handed
// out.
void ListApplicationUsers(TFBQuery& query, const std::function<void(const std::string&)>& add);

}  // namespace orv
