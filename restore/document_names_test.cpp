#include "restore/document_names.h"

#include <gtest/gtest.h>

#include "platform/env.h"

namespace orv {
namespace {

// Names below the documents folder's stored form land below the folder as they stood
// there; no name may lead out of it.
TEST(DocumentNamesTest, PlacesDocumentsBelowTheFolderAndRefusesEscapes) {
  const std::string folder =
      std::string(kDriveLetters ? "D:" : "") + kPathSeparator + "srv" + kPathSeparator + "DOCMAN";
  const std::string prefix = StoredDocumentsPrefix(folder);
  EXPECT_EQ(prefix, "srv/DOCMAN/");
  const struct {
    std::string name;
    std::vector<std::string> names;  // empty with folder false: refused
    bool folder;
    std::string reason;
  } cases[] = {
      {"srv/DOCMAN/letter.doc", {"letter.doc"}, false, ""},
      {"srv/DOCMAN/Letters/2024/offer.txt", {"Letters", "2024", "offer.txt"}, false, ""},
      {"srv/DOCMAN/Scans/", {"Scans"}, true, ""},
      {"srv/DOCMAN/", {}, true, ""},
      {"other/place.txt", {"other", "place.txt"}, false, ""},
      {"../../etc/x", {}, false, "has a \"..\" part"},
      {"srv/DOCMAN/../../x", {}, false, "has a \"..\" part"},
      {"srv/DOCMAN/./x", {}, false, "has a \".\" part"},
      {"/etc/x", {}, false, "is an absolute path"},
      {"C:/Windows/x", {}, false, "names a drive"},
      {"c:x", {}, false, "names a drive"},
      {"srv\\..\\..\\x", {}, false, "holds a backslash"},
      {"srv//x", {}, false, "has an empty part"},
      {"srv/DOCMAN/a\nb", {}, false, "holds a control character"},
      {"", {}, false, "has no name"},
  };
  for (const auto& c : cases) {
    std::string reason;
    const std::optional<DocumentPath> path = DocumentPathOf(c.name, prefix, &reason);
    if (c.names.empty() && !c.folder) {
      EXPECT_FALSE(path) << c.name;
      EXPECT_EQ(reason, c.reason) << c.name;
      continue;
    }
    ASSERT_TRUE(path) << c.name << ": " << reason;
    EXPECT_EQ(path->names, c.names) << c.name;
    EXPECT_EQ(path->folder, c.folder) << c.name;
  }
}

}  // namespace
}  // namespace orv
