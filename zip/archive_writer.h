// Writing an archive: every new entry compressed from its source, carried-over entries
// copied byte for byte, the central directory and end records after them. The image
// is built in a staging buffer, each new entry compressed straight into it, and then
// copied into the archive file in place; on a removable drive a new archive is written
// straight into its file, each entry through a buffer of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "zip/zip_archive.h"

namespace orv {

// Told about each entry left out because its source could not be read or compressed.
using ItemFailureHandler = std::function<void(const TZipItem& item, const std::string& reason)>;

// Writes the archive when it has entries and something changed since it was opened or
// last written; otherwise leaves the file untouched. An entry whose source fails is
// left out (and reported); errors of the staging buffer outside an entry, of the
// final copy (EFOpenError, EWriteError), EZipSpanOverwrite and EUserAbort leave the
// function with the archive still marked as changed.
void WriteArchive(TZipArchive& archive, const ItemFailureHandler& on_item_failure = nullptr);

// The best-method choice: the stored form wins only when the source is smaller than
// its deflated form; an equal size keeps the deflated form.
bool StoreInsteadOfDeflated(uint64_t source_size, uint64_t deflated_size);

// The blank-medium prompt of a full removable medium.
inline constexpr char kMediumPromptCaption[] = "Insert floppy";
inline constexpr char kMediumPromptText[] = "Insert a blank floppy disk";

}  // namespace orv
