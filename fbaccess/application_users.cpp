#include "fbaccess/application_users.h"

#include "fbaccess/fb_query.h"

namespace orv {

void ListApplicationUsers(TFBQuery& query, const std::function<void(const std::string&)>& add) {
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
