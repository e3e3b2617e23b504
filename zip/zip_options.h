// The settings a zip writer passes on to its archive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "deflate/deflate_types.h"
#include "zip/growing_file.h"

namespace orv {

// StoreOptions: a set of these bits.
using TZipStoreOptions = uint8_t;
enum TZipStoreOption : uint8_t {
  soStripDrive = 1,
  soStripPath = 2,
  soRemoveDots = 4,
  soRecurse = 8,
  soFreshen = 16,
  soReplace = 32,
};

enum TZipCompressionMethod { smStored, smDeflated, smBestMethod };

struct TZipSettings {
  std::string BaseDirectory;
  TZipStoreOptions StoreOptions = soStripDrive | soRemoveDots;
  bool AutoSave = false;
  TZipCompressionMethod CompressionMethodToUse = smBestMethod;
  TDeflationOption DeflationOption = doNormal;
  std::string TempDirectory;
  // Threads that deflate an entry; 0 means one per online core.
  int CompressionThreads = 0;
  // A file still being written, compressed as it grows (none when empty).
  std::shared_ptr<TGrowingFile> GrowingFile;
  // The password every entry with data is encrypted with (the AES extension, AES-256);
  // empty: no entry is encrypted.
  std::string Password;
};

}  // namespace orv
