#include "restore/archive_extraction.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/env.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/test_env.h"

namespace orv {
namespace {

// Hands an entry's bytes to the extraction as the read-back does, in two pieces.
void Feed(ArchiveExtraction& extraction, const std::string& name, const std::string& bytes) {
  ArchiveEntryInfo entry;
  entry.name = name;
  extraction.BeginEntry(entry);
  const size_t half = bytes.size() / 2;
  extraction.EntryData(bytes.data(), half);
  extraction.EntryData(bytes.data() + half, bytes.size() - half);
  extraction.EndEntry();
}

std::map<std::string, DocumentPath> Places() {
  return {{"srv/DOCMAN/Letters/", {{"Letters"}, true}},
          {"srv/DOCMAN/Letters/2024/offer.txt", {{"Letters", "2024", "offer.txt"}, false}},
          {"srv/DOCMAN/R\xC3\xA9sum\xC3\xA9.txt", {{"R\xC3\xA9sum\xC3\xA9.txt"}, false}},
          {"srv/DOCMAN/", {{}, true}}};
}

// The backup entry goes into its file and the documents below the folder, made new;
// removing them leaves the folder as it was. Through the platform layer of either system.
TEST(ArchiveExtractionTest, WritesTheBackupAndTheDocumentsAndRemovesThemAgain) {
  TestEnv env;
  TempFolder dir;
  Env* system = Env::Current();
  std::string backup_path;
  std::unique_ptr<File> backup = system->CreateTempFile(dir.path(), "backup-", &backup_path);
  ASSERT_TRUE(backup);
  ASSERT_TRUE(system->MakeFolder(dir / "documents"));
  std::unique_ptr<Folder> documents = system->OpenFolder(dir / "documents");
  ASSERT_TRUE(documents);
  Progress progress;
  ArchiveExtraction extraction(*backup, documents.get(), Places(), progress);
  const std::string letter = RandomBytes(100000, 4);
  Feed(extraction, "ORVBackup.fbk", "the backup");
  Feed(extraction, "srv/DOCMAN/", "");
  Feed(extraction, "srv/DOCMAN/Letters/", "");
  Feed(extraction, "srv/DOCMAN/Letters/2024/offer.txt", letter);
  Feed(extraction, "srv/DOCMAN/R\xC3\xA9sum\xC3\xA9.txt", "accented");
  backup.reset();
  EXPECT_EQ(FileContents(backup_path), "the backup");
  const std::string sep(1, kPathSeparator);
  EXPECT_EQ(FileContents(dir / ("documents" + sep + "Letters" + sep + "2024" + sep + "offer.txt")),
            letter);
  EXPECT_EQ(FileContents(dir / ("documents" + sep + "R\xC3\xA9sum\xC3\xA9.txt")), "accented");
  EXPECT_EQ(extraction.Files(), 2);
  EXPECT_EQ(extraction.Folders(), 2);  // Letters, Letters/2024
  EXPECT_EQ(env.console, "");          // no terminal: no progress

  // A document that stands already is not written over.
  EXPECT_THROW(Feed(extraction, "srv/DOCMAN/Letters/2024/offer.txt", "other"), Error);
  EXPECT_EQ(extraction.RemoveDocuments(), "");
  EXPECT_EQ(EntryNames(dir / "documents"), std::vector<std::string>{});
}

// On a terminal the extraction's bytes are counted on one line that is redrawn.
TEST(ArchiveExtractionTest, ShowsProgressOnATerminal) {
  TestEnv env;
  env.standard_output_terminal = true;
  TempFolder dir;
  std::string path;
  std::unique_ptr<File> backup = Env::Current()->CreateTempFile(dir.path(), "backup-", &path);
  ASSERT_TRUE(backup);
  Progress progress;
  ArchiveExtraction extraction(*backup, nullptr, {}, progress);
  progress.Start("Extracting", 2000);
  Feed(extraction, "ORVBackup.fbk", std::string(2000, 'x'));
  progress.Finish();
  EXPECT_EQ(env.console,
            "\rExtracting: 0% (0 of 2,000 bytes)\rExtracting: 50% (1,000 of 2,000 bytes)"
            "\rExtracting: 100% (2,000 of 2,000 bytes)\n");
}

}  // namespace
}  // namespace orv
