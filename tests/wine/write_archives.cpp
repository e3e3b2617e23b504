// Writes zip archives on Windows for the readers on the Linux side to check: every file
// below FOLDER\source (subfolders too) packed into FOLDER\deflated.zip with the best
// method and into FOLDER\stored.zip stored. The Linux-side script made the files and
// checks the archives (tests/wine/archive_readers_test.py). Exit code 0 when both were
// written, 1 with the error on standard error otherwise.
#include <cstdio>
#include <string>

#include "platform/error.h"
#include "platform/path.h"
#include "zip/zipper.h"

namespace {

void Write(const std::string& folder, const std::string& name, orv::TZipCompressionMethod method) {
  orv::TZipper zipper;
  zipper.SetFileName(orv::JoinPath(folder, name));
  zipper.SetBaseDirectory(orv::JoinPath(folder, "source"));
  zipper.SetStoreOptions(orv::soStripDrive | orv::soRemoveDots | orv::soRecurse);
  zipper.SetCompressionMethodToUse(method);
  zipper.AddMatchingFiles("*.*", orv::kAllAttributes);
  zipper.WriteArchive();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orv_wine_write_archives FOLDER\n");
    return 2;
  }
  try {
    Write(argv[1], "deflated.zip", orv::smBestMethod);
    Write(argv[1], "stored.zip", orv::smStored);
  } catch (const orv::Error& error) {
    std::fprintf(stderr, "%s: %s\n", error.TypeName(), error.Message().c_str());
    return 1;
  }
  return 0;
}
