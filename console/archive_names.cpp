#include "console/archive_names.h"

#include <algorithm>

#include "platform/env.h"
#include "platform/text.h"

namespace orv {
namespace {

bool AllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string FixedArchiveName() {
  return std::string(ArchiveBaseName) + ArchiveExtension;
}

std::string NumberedArchiveName(int32_t number) {
  return ArchiveBaseName + std::to_string(number) + ArchiveExtension;
}

std::string DatedArchiveName(const std::string& stamp) {
  return std::string(ArchiveBaseName) + "_" + stamp + ArchiveExtension;
}

std::optional<NamingScheme> SchemeOfArchiveName(const std::string& name) {
  const std::string text = kCaseSensitiveFileNames ? name : UpperAscii(name);
  const std::string base = ArchiveBaseName;
  const std::string extension = ArchiveExtension;
  if (text.size() < base.size() + extension.size() || text.rfind(base, 0) != 0 ||
      text.compare(text.size() - extension.size(), extension.size(), extension) != 0) {
    return std::nullopt;
  }
  const std::string middle = text.substr(base.size(), text.size() - base.size() - extension.size());
  if (middle.empty()) return NamingScheme::kFixed;
  if (AllDigits(middle) && middle[0] != '0' && middle.size() <= 9) return NamingScheme::kNumbered;
  // "_yyyymmdd_hhnn"
  if (middle.size() == 14 && middle[0] == '_' && middle[9] == '_' &&
      AllDigits(middle.substr(1, 8)) && AllDigits(middle.substr(10, 4))) {
    return NamingScheme::kDated;
  }
  return std::nullopt;
}

}  // namespace orv
