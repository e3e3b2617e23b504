// SettingsFile: reads and writes one sectioned key-and-value settings file.
//
// The file holds section lines "[Name]" and entry lines "key=value". Section and key
// names compare without regard to ASCII letter case, blanks around a key do not count,
// and a value read loses its outer blanks and then one enclosing pair of double or
// single quotes; it is cut to 2047 characters. When a section or key occurs more than
// once, the first occurrence is the one read and written.
//
// Every write reaches the disk at once and replaces the whole file atomically (a
// temporary file beside it, then a rename), so a crash mid-write leaves either the old
// or the new file, never a damaged one. Reads accept LF or CR LF line ends; writes end
// every line with CR LF and keep all other lines as they were. A UTF-8 byte order mark
// at the start of the file is passed over when reading and kept when writing.
//
// A read or a write takes the file once and walks its lines in place: the memory it
// needs beyond the file's text does not grow with the number of lines.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"

namespace orv {

// A write that could not reach the file: "Unable to write to <full path>".
ORV_DECLARE_ERROR(EIniFileException, Error);

// The number rule of the settings file: optional leading spaces, an optional sign, then
// decimal digits or, after "$" or "0x", hexadecimal digits, nothing after them, within
// the signed 32-bit range. Nothing for any other text.
std::optional<int32_t> ParseSettingsNumber(std::string text);

// Called with the key of every entry of the section read, as spelled in the file (the
// blanks around it removed), in the file's order; a key written twice comes twice.
using SectionKeyVisitor = std::function<void(std::string_view key)>;

// Values of one section as the file held them when it was read: for each key asked
// for, the value of its first entry, when there is one.
class SettingsSection {
 public:
  // Whether the section holds an entry of the key.
  bool Holds(std::string_view key) const { return Find(key) != nullptr; }
  // The value of the entry; default_value when the file, the section or the key was
  // missing. An entry with an empty value reads as an empty text.
  std::string ReadText(std::string_view key, std::string_view default_value) const;
  // The value by the number rule; default_value for anything else.
  int32_t ReadNumber(std::string_view key, int32_t default_value) const;
  // True for any nonzero number; default_value when no number can be read.
  bool ReadFlag(std::string_view key, bool default_value) const;

 private:
  friend SettingsSection ReadSectionOfText(std::string_view contents, std::string_view section,
                                           std::initializer_list<std::string_view> keys,
                                           const SectionKeyVisitor& each_key);
  const std::string* Find(std::string_view key) const;

  std::vector<std::pair<std::string, std::string>> values_;  // key as asked, value
};

// The values of the given keys in the first occurrence of section of a settings file's
// text, as SettingsFile::ReadSection reads them from the file.
SettingsSection ReadSectionOfText(std::string_view contents, std::string_view section,
                                  std::initializer_list<std::string_view> keys,
                                  const SectionKeyVisitor& each_key = {});

class SettingsFile {
 public:
  // The longest value a read returns; longer values are cut to this length.
  static constexpr size_t kMaxValueLength = 2047;

  explicit SettingsFile(std::string path);
  const std::string& Path() const { return path_; }

  // Reads the file once and keeps the values of the given keys in the first occurrence
  // of section; what else the file holds is not kept. each_key, when given, is shown
  // every key of that section, so that a caller can tell the keys it does not know.
  SettingsSection ReadSection(std::string_view section,
                              std::initializer_list<std::string_view> keys,
                              const SectionKeyVisitor& each_key = {}) const;

  // One key read on its own, as ReadSection(section, {key}) reads it.
  // The value of the entry; default_value when the file, the section or the key is
  // missing. An entry with an empty value reads as an empty text.
  std::string ReadText(std::string_view section, std::string_view key,
                       std::string_view default_value) const;
  // The value as a signed 32-bit number: decimal, or hexadecimal after "$" or "0x",
  // each with an optional sign and leading spaces. Anything else, an empty value or a
  // number out of range gives default_value.
  int32_t ReadNumber(std::string_view section, std::string_view key, int32_t default_value) const;
  // True for any nonzero number; default_value when no number can be read.
  bool ReadFlag(std::string_view section, std::string_view key, bool default_value) const;

  // Sets the entry to value: in place when it exists, else as the last entry of its
  // section, else in a new section at the end of the file (created when missing).
  // Raises EIniFileException when the file cannot be written; the old file then stays.
  void WriteText(std::string_view section, std::string_view key, std::string_view value);
  // Sets each entry as WriteText does, in the given order, and writes the file once: a
  // failure leaves the old file whole, never some of the entries written.
  void WriteEntries(std::string_view section,
                    const std::vector<std::pair<std::string, std::string>>& entries);
  // Writes the decimal form, with "-" for negative numbers.
  void WriteNumber(std::string_view section, std::string_view key, int32_t value);
  // Writes "1" for true and "0" for false.
  void WriteFlag(std::string_view section, std::string_view key, bool value);

 private:
  [[noreturn]] void RaiseUnwritable(std::string_view detail = {}) const;

  std::string path_;
};

}  // namespace orv
