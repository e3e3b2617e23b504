#include "settings/settings_file.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/env.h"
#include "platform/text.h"

namespace orv {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The UTF-8 byte order mark that some editors put before the first line. It is not
// part of the first line's text, so a section line after it is still found.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool StartsWithByteOrderMark(const std::string& contents) {
  return contents.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0;
}

// Walks the file's lines in place, without their line ends; a CR before the LF belongs
// to the line end. The byte order mark is not part of the first line.
class LineWalk {
 public:
  explicit LineWalk(std::string_view contents, size_t from = 0)
      : contents_(contents),
        at_(from == 0 && contents.starts_with(kByteOrderMark) ? kByteOrderMark.size() : from) {}

  // The next line, and where it began; false at the end of the text.
  bool Next(std::string_view* line, size_t* begin = nullptr) {
    if (at_ >= contents_.size()) return false;
    size_t end = contents_.find('\n', at_);
    if (end == std::string_view::npos) end = contents_.size();
    size_t stop = end;
    if (stop > at_ && contents_[stop - 1] == '\r') --stop;
    if (begin) *begin = at_;
    *line = contents_.substr(at_, stop - at_);
    at_ = end + 1;
    return true;
  }

 private:
  std::string_view contents_;
  size_t at_;
};

// The name of a section line "[Name]", blanks around the name removed.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  size_t close = line.rfind(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

struct Entry {
  std::string_view key;    // trimmed
  std::string_view value;  // as written after the first "="
};

std::optional<Entry> EntryOf(std::string_view line) {
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return Entry{Trim(line.substr(0, equals)), line.substr(equals + 1)};
}

// A value as read: outer blanks and then one enclosing pair of quotes removed, cut to
// the longest value.
std::string ValueOf(std::string_view written) {
  std::string_view value = Trim(written);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value.substr(0, SettingsFile::kMaxValueLength));
}

void AppendLine(std::string& output, std::string_view line) {
  output += line;
  output += "\r\n";
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

std::optional<int32_t> ParseSettingsNumber(std::string text) {
  if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.replace(0, 2, "$");
  }
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  // Accumulated as a magnitude; the most negative number is one beyond the largest.
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && LowerAscii(c) >= 'a' && LowerAscii(c) <= 'f') {
      digit = LowerAscii(c) - 'a' + 10;
    } else {
      return std::nullopt;
    }
    magnitude = magnitude * base + digit;
    if (magnitude > limit) return std::nullopt;
  }
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

const std::string* SettingsSection::Find(std::string_view key) const {
  for (const auto& [asked, value] : values_) {
    if (SameTextIgnoringCase(asked, key)) return &value;
  }
  return nullptr;
}

std::string SettingsSection::ReadText(std::string_view key, std::string_view default_value) const {
  const std::string* value = Find(key);
  return value ? *value : std::string(default_value);
}

int32_t SettingsSection::ReadNumber(std::string_view key, int32_t default_value) const {
  return ParseSettingsNumber(ReadText(key, "")).value_or(default_value);
}

bool SettingsSection::ReadFlag(std::string_view key, bool default_value) const {
  return ReadNumber(key, default_value ? 1 : 0) != 0;
}

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)) {}

SettingsSection SettingsFile::ReadSection(std::string_view section,
                                          std::initializer_list<std::string_view> keys,
                                          const SectionKeyVisitor& each_key) const {
  std::string contents;
  if (!Env::Current()->ReadFile(path_, &contents)) return SettingsSection();
  return ReadSectionOfText(contents, section, keys, each_key);
}

SettingsSection ReadSectionOfText(std::string_view contents, std::string_view section,
                                  std::initializer_list<std::string_view> keys,
                                  const SectionKeyVisitor& each_key) {
  SettingsSection read;
  LineWalk walk(contents);
  std::string_view line;
  bool inside = false;
  while (walk.Next(&line)) {
    if (auto name = SectionOf(line)) {
      // Only the first occurrence of the section is read.
      if (inside) break;
      inside = SameTextIgnoringCase(*name, section);
      continue;
    }
    if (!inside) continue;
    auto entry = EntryOf(line);
    if (!entry) continue;
    if (each_key) each_key(entry->key);
    for (std::string_view key : keys) {
      if (SameTextIgnoringCase(entry->key, key) && !read.Find(key)) {
        read.values_.emplace_back(key, ValueOf(entry->value));
      }
    }
  }
  return read;
}

std::string SettingsFile::ReadText(std::string_view section, std::string_view key,
                                   std::string_view default_value) const {
  return ReadSection(section, {key}).ReadText(key, default_value);
}

int32_t SettingsFile::ReadNumber(std::string_view section, std::string_view key,
                                 int32_t default_value) const {
  return ReadSection(section, {key}).ReadNumber(key, default_value);
}

bool SettingsFile::ReadFlag(std::string_view section, std::string_view key,
                            bool default_value) const {
  return ReadSection(section, {key}).ReadFlag(key, default_value);
}

namespace {

// The text with the entry key=value set in section: in place of its first entry in the
// section's first occurrence, else as the last entry of that section, else in a new
// section at the end.
std::string WithEntry(const std::string& contents, std::string_view section, std::string_view key,
                      std::string_view value) {
  const std::string entry_line = std::string(key) + "=" + std::string(value);

  // One walk copies the lines into the new text and places the entry: in place of its
  // first entry in the section's first occurrence, or after that section's last
  // non-blank line. Blank lines met inside the section are held back (as where they
  // begin) until a non-blank line or the section's end shows where they belong.
  std::string output(StartsWithByteOrderMark(contents) ? kByteOrderMark : "");
  // Room for every line end written as CR LF, so the text is never moved while it grows.
  output.reserve(output.size() + contents.size() +
                 static_cast<size_t>(std::count(contents.begin(), contents.end(), '\n')) +
                 section.size() + entry_line.size() + 16);
  LineWalk walk(contents);
  std::string_view line;
  size_t begin = 0;
  bool found_section = false;
  bool inside = false;
  bool written = false;
  std::optional<size_t> held_blanks;
  bool last_blank = true;
  auto release_blanks = [&](size_t until) {
    if (!held_blanks) return;
    LineWalk again(contents, *held_blanks);
    std::string_view blank;
    size_t at = 0;
    while (again.Next(&blank, &at) && at < until) AppendLine(output, blank);
    held_blanks.reset();
  };
  while (walk.Next(&line, &begin)) {
    last_blank = Trim(line).empty();
    if (auto name = SectionOf(line)) {
      if (inside && !written) {
        AppendLine(output, entry_line);
        written = true;
      }
      release_blanks(begin);
      inside = !found_section && SameTextIgnoringCase(*name, section);
      found_section = found_section || inside;
      AppendLine(output, line);
      continue;
    }
    if (!inside || written) {
      AppendLine(output, line);
      continue;
    }
    if (last_blank) {
      if (!held_blanks) held_blanks = begin;
      continue;
    }
    release_blanks(begin);
    auto entry = EntryOf(line);
    if (entry && SameTextIgnoringCase(entry->key, key)) {
      // The entry keeps its key as spelled in the file.
      AppendLine(output, std::string(entry->key) + "=" + std::string(value));
      written = true;
    } else {
      AppendLine(output, line);
    }
  }
  if (inside && !written) {
    AppendLine(output, entry_line);
    written = true;
  }
  release_blanks(contents.size());
  if (!found_section) {
    // A blank line sets the new section apart from the one before it.
    if (!last_blank) AppendLine(output, "");
    AppendLine(output, "[" + std::string(section) + "]");
    AppendLine(output, entry_line);
  }
  return output;
}

}  // namespace

void SettingsFile::WriteText(std::string_view section, std::string_view key,
                             std::string_view value) {
  WriteEntries(section, {{std::string(key), std::string(value)}});
}

void SettingsFile::WriteEntries(std::string_view section,
                                const std::vector<std::pair<std::string, std::string>>& entries) {
  // A line break, or a key or section that its own syntax would end early, would make
  // lines that read back as something else.
  if (HasLineBreak(section) || section.find(']') != std::string_view::npos) {
    RaiseUnwritable("the section name \"" + std::string(section) + "\" is not allowed");
  }
  for (const auto& [key, value] : entries) {
    if (Trim(key).empty() || HasLineBreak(key) || key.find('=') != std::string_view::npos) {
      RaiseUnwritable("the key name \"" + key + "\" is not allowed");
    }
    if (HasLineBreak(value)) RaiseUnwritable("the value of \"" + key + "\" holds a line break");
  }

  Env* env = Env::Current();
  std::string contents;
  // An existing file that cannot be read must not be replaced by one holding only
  // these entries.
  if (env->FileExists(path_) && !env->ReadFile(path_, &contents)) RaiseUnwritable();
  for (const auto& [key, value] : entries) contents = WithEntry(contents, section, key, value);
  if (!env->WriteFileAtomicThroughLinks(path_, contents)) RaiseUnwritable();
}

void SettingsFile::WriteNumber(std::string_view section, std::string_view key, int32_t value) {
  WriteText(section, key, std::to_string(value));
}

void SettingsFile::WriteFlag(std::string_view section, std::string_view key, bool value) {
  WriteText(section, key, value ? "1" : "0");
}

void SettingsFile::RaiseUnwritable(std::string_view detail) const {
  std::string message = "Unable to write to " + path_;
  if (!detail.empty()) message += ": " + std::string(detail);
  throw EIniFileException(message);
}

}  // namespace orv
