#include "zip/zip_item.h"

#include "zip/zip_names.h"

namespace orv {

TZipItem TZipItem::New(const std::string& stored_name, const std::string& source_path) {
  TZipItem item;
  item.StoredName = stored_name;
  item.SourcePath = source_path;
  item.EntryAction = TEntryAction::Add;
  EncodedName encoded = EncodeStoredName(stored_name);
  item.central.name = encoded.bytes;
  item.central.version_made_by = static_cast<uint16_t>(encoded.host << 8);
  item.central.flags = encoded.utf8 ? kFlagUtf8Name : 0;
  item.central.method = kMethodDeflated;
  if (encoded.unicode_path) item.central.extra.Put(kUnicodePathExtraId, *encoded.unicode_path);
  return item;
}

}  // namespace orv
