/*
 * Builds the SQL statements the query layer sends, and reads two values out of server text: the
 * table after FROM in a SELECT, and the major and minor version digits. Every function works on
 * bytes with ASCII rules, so a letter outside A-Z and a-z is never a word character and any name
 * holding one gets quoted.
 */
#include "fbaccess/sql_text.h"

#include "platform/text.h"

namespace orv {
namespace {

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
// '$' counts as a word character, so a name such as MON$DATABASE stays unquoted.
bool IsWordChar(char c) {
  return IsLetter(c) || IsDigit(c) || c == '_' || c == '$';
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ", ";
    text += items[i];
  }
  return text;
}

}  // namespace

std::string SqlIdentifier(const std::string& name) {
  // A name with a double quote at both ends is kept as written.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') return name;
  const std::string upper = UpperAscii(name);
  // Plain means non-empty, beginning with a letter and made only of word characters; an empty name
  // therefore comes out as two double quotes.
  bool plain = !upper.empty() && IsLetter(upper[0]);
  for (char c : upper) plain = plain && IsWordChar(c);
  if (plain) return upper;
  std::string quoted = "\"";
  for (char c : upper) {
    quoted += c;
    // An embedded double quote is doubled, so a"b is written "A""B".
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string TableOfSelect(const std::string& sql) {
  size_t i = 0;
  const size_t n = sql.size();
  while (i < n) {
    const char c = sql[i];
    // Quoted text is skipped to its closing character, or to the end when unclosed, so a FROM
    // inside a literal or a quoted name is never matched.
    if (c == '\'' || c == '"') {  // skip a literal or a quoted name
      const size_t close = sql.find(c, i + 1);
      i = close == std::string::npos ? n : close + 1;
      continue;
    }
    if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      const size_t eol = sql.find('\n', i);
      i = eol == std::string::npos ? n : eol + 1;
      continue;
    }
    if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const size_t close = sql.find("*/", i + 2);
      i = close == std::string::npos ? n : close + 2;
      continue;
    }
    if (IsWordChar(c)) {
      size_t end = i;
      while (end < n && IsWordChar(sql[end])) ++end;
      // Whole words are compared, so a column named fromage does not count as FROM.
      if (SameTextIgnoringCase(std::string_view(sql).substr(i, end - i), "FROM")) {
        size_t start = end;
        while (start < n && static_cast<unsigned char>(sql[start]) <= ' ') ++start;
        if (start >= n) return "";
        if (sql[start] == '"') {
          const size_t close = sql.find('"', start + 1);
          // A quoted table name is returned with its quotes; an unclosed one yields empty text.
          return close == std::string::npos ? "" : sql.substr(start, close - start + 1);
        }
        size_t stop = start;
        while (stop < n && IsWordChar(sql[stop])) ++stop;
        // When FROM is followed by a character that is neither a word character nor a quote, such
        // as a parenthesis, this range is empty.
        return sql.substr(start, stop - start);
      }
      i = end;
      continue;
    }
    ++i;
  }
  return "";
}

std::string InsertReturningText(const std::string& table, const std::vector<std::string>& columns,
                                const std::string& key_column, const std::string& generator) {
  std::vector<std::string> values;
  for (const std::string& column : columns) {
    // Every column equal to key_column, compared exactly, takes the generator's next value instead
    // of a placeholder.
    values.push_back(column == key_column ? "NEXT VALUE FOR " + generator : "?");
  }
  // Lines are joined by CR alone, and the RETURNING line keeps a trailing blank; the test pins
  // this text byte for byte.
  return "INSERT INTO " + table + "\r  (" + Joined(columns) + ")\rVALUES\r  (" + Joined(values) +
         ")\rRETURNING \r  " + key_column;
}

std::string InsertText(const std::string& table, const std::vector<std::string>& columns) {
  const std::vector<std::string> values(columns.size(), "?");
  return "INSERT INTO " + table + "\r\n  (" + Joined(columns) + ")\r\nVALUES\r\n  (" +
         Joined(values) + ")";
}

std::string GeneratorQueryText(const std::string& generator, int step) {
  return "SELECT GEN_ID(" + generator + ", " + std::to_string(step) + ") FROM RDB$DATABASE";
}

ServerVersion ParseServerVersion(const std::string& text) {
  ServerVersion version;
  if (text.size() <= 6) return version;
  const size_t dot = text.find('.');
  // The dot must be at the third position (counted from 1) or later, with a digit after.
  if (dot == std::string::npos || dot < 2 || dot + 1 >= text.size()) return version;
  // find gives npos, larger than any index, when there is no blank, so only a blank before the dot
  // rejects the text.
  if (text.find(' ') < dot) return version;
  if (!IsDigit(text[dot - 1]) || !IsDigit(text[dot + 1])) return version;
  // With "LI-V3.0.11.33637", the dot is at index 5, and the digits on either side give 3 and 0.
  version.major = text[dot - 1] - '0';
  version.minor = text[dot + 1] - '0';
  return version;
}

}  // namespace orv
