#include "settings/settings_file.h"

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

// The file's lines without their line ends; a CR before the LF belongs to the line end.
std::vector<std::string> SplitLines(const std::string& contents) {
  std::vector<std::string> lines;
  size_t start = StartsWithByteOrderMark(contents) ? kByteOrderMark.size() : 0;
  while (start < contents.size()) {
    size_t end = contents.find('\n', start);
    if (end == std::string::npos) end = contents.size();
    size_t stop = end;
    if (stop > start && contents[stop - 1] == '\r') --stop;
    lines.emplace_back(contents, start, stop - start);
    start = end + 1;
  }
  return lines;
}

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

// Where a section lies in the list of lines: its header line and the line after its
// last line. When the section is missing, header is npos.
struct SectionRange {
  size_t header = std::string::npos;
  size_t end = 0;
};

SectionRange FindSection(const std::vector<std::string>& lines, std::string_view section) {
  SectionRange range;
  for (size_t i = 0; i < lines.size(); ++i) {
    auto name = SectionOf(lines[i]);
    if (!name) continue;
    if (range.header != std::string::npos) {
      range.end = i;
      return range;
    }
    if (SameTextIgnoringCase(*name, section)) range.header = i;
  }
  range.end = lines.size();
  return range;
}

// The line index of the key's entry inside the section, or npos.
size_t FindEntry(const std::vector<std::string>& lines, const SectionRange& range,
                 std::string_view key) {
  for (size_t i = range.header + 1; i < range.end; ++i) {
    auto entry = EntryOf(lines[i]);
    if (entry && SameTextIgnoringCase(entry->key, key)) return i;
  }
  return std::string::npos;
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

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)) {}

std::string SettingsFile::ReadText(std::string_view section, std::string_view key,
                                   std::string_view default_value) const {
  std::string contents;
  if (!Env::Current()->ReadFile(path_, &contents)) return std::string(default_value);
  std::vector<std::string> lines = SplitLines(contents);
  SectionRange range = FindSection(lines, section);
  if (range.header == std::string::npos) return std::string(default_value);
  size_t at = FindEntry(lines, range, key);
  if (at == std::string::npos) return std::string(default_value);
  std::string_view value = Trim(EntryOf(lines[at])->value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value.substr(0, kMaxValueLength));
}

int32_t SettingsFile::ReadNumber(std::string_view section, std::string_view key,
                                 int32_t default_value) const {
  return ParseSettingsNumber(ReadText(section, key, "")).value_or(default_value);
}

bool SettingsFile::ReadFlag(std::string_view section, std::string_view key,
                            bool default_value) const {
  return ReadNumber(section, key, default_value ? 1 : 0) != 0;
}

void SettingsFile::WriteText(std::string_view section, std::string_view key,
                             std::string_view value) {
  // A line break, or a key or section that its own syntax would end early, would make
  // lines that read back as something else.
  if (HasLineBreak(section) || section.find(']') != std::string_view::npos) {
    RaiseUnwritable("the section name \"" + std::string(section) + "\" is not allowed");
  }
  if (Trim(key).empty() || HasLineBreak(key) || key.find('=') != std::string_view::npos) {
    RaiseUnwritable("the key name \"" + std::string(key) + "\" is not allowed");
  }
  if (HasLineBreak(value)) {
    RaiseUnwritable("the value of \"" + std::string(key) + "\" holds a line break");
  }

  Env* env = Env::Current();
  std::string contents;
  // An existing file that cannot be read must not be replaced by one holding only
  // this entry.
  if (env->FileExists(path_) && !env->ReadFile(path_, &contents)) RaiseUnwritable();
  std::vector<std::string> lines = SplitLines(contents);
  std::string entry_line = std::string(key) + "=" + std::string(value);

  SectionRange range = FindSection(lines, section);
  if (range.header == std::string::npos) {
    // A blank line sets the new section apart from the one before it.
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry_line);
  } else if (size_t at = FindEntry(lines, range, key); at != std::string::npos) {
    // The entry keeps its key as spelled in the file.
    lines[at] = std::string(EntryOf(lines[at])->key) + "=" + std::string(value);
  } else {
    // After the section's last non-blank line, so that the blank lines separating it
    // from the next section stay below the new entry.
    size_t insert_at = range.end;
    while (insert_at > range.header + 1 && Trim(lines[insert_at - 1]).empty()) --insert_at;
    lines.insert(lines.begin() + static_cast<ptrdiff_t>(insert_at), entry_line);
  }

  std::string output(StartsWithByteOrderMark(contents) ? kByteOrderMark : "");
  for (const std::string& line : lines) {
    output += line;
    output += "\r\n";
  }
  if (!env->WriteFileAtomic(path_, output)) RaiseUnwritable();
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
