// The SQL texts the query writes itself, as pure functions: identifiers, the INSERT of
// a stored row in its two forms, the generator query, and the reading of the table a
// SELECT names and of the server's version text.
#pragma once

#include <string>
#include <vector>

namespace orv {

// A table, column or generator name as written into a statement: upper case without
// quotes; enclosed in double quotes when it then holds a character other than A-Z,
// 0-9, "_" and "$" or does not begin with a letter. A name already in double quotes is
// kept as it is.
std::string SqlIdentifier(const std::string& name);

// The table named after the first FROM of a SELECT (outside quotes and string
// literals), as written there; empty when there is none.
std::string TableOfSelect(const std::string& sql);

// The INSERT of the returning form, lines separated by CR alone:
//   INSERT INTO T / (columns) / VALUES / (values) / RETURNING / key column
// The key column's value item is "NEXT VALUE FOR " + generator, every other one "?".
// columns are the listed column names in order (already written as identifiers).
std::string InsertReturningText(const std::string& table, const std::vector<std::string>& columns,
                                const std::string& key_column, const std::string& generator);

// The INSERT of the separate-generator form, lines separated by CR LF, every value "?".
std::string InsertText(const std::string& table, const std::vector<std::string>& columns);

// "SELECT GEN_ID(generator, step) FROM RDB$DATABASE".
std::string GeneratorQueryText(const std::string& generator, int step);

struct ServerVersion {
  int major = 0;
  int minor = 0;
};

// From a version text such as "LI-V3.0.11.33637 Firebird 3.0": the digit before the
// first "." and the one after it, provided the text is longer than 6 characters, the
// "." is at the third position or later and no blank comes before it; otherwise 0.0.
ServerVersion ParseServerVersion(const std::string& text);

}  // namespace orv
