#include "zip/zip_names.h"

#include <algorithm>

#include "crc32/crc32.h"
#include "platform/env.h"

namespace orv {
namespace {

bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string UnicodePathData(const std::string& written, const std::string& utf8_name) {
  std::string data(1, '\x01');
  PutLittle32(data, Crc32Update(0, written.data(), written.size()));
  data += utf8_name;
  return data;
}

}  // namespace

bool IsValidUtf8(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length;
    uint32_t code;
    if (lead < 0x80) {
      ++at;
      continue;
    } else if ((lead >> 5) == 6) {
      length = 2;
      code = lead & 0x1F;
    } else if ((lead >> 4) == 14) {
      length = 3;
      code = lead & 0x0F;
    } else if ((lead >> 3) == 30) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    if (at + length > text.size()) return false;
    for (size_t i = 1; i < length; ++i) {
      unsigned char next = static_cast<unsigned char>(text[at + i]);
      if ((next >> 6) != 2) return false;
      code = (code << 6) | (next & 0x3F);
    }
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    at += length;
  }
  return true;
}

EncodedName EncodeStoredName(const std::string& name) {
  EncodedName result;
  result.bytes = name;
  // Pure ASCII is the same in every code page; a name that is not text at all (bytes
  // that are no UTF-8) is kept as it is rather than be mislabelled as UTF-8.
  if (IsAscii(name) || !IsValidUtf8(name)) return result;

  Env* env = Env::Current();
  std::string converted;
  struct Rule {
    TextEncoding code_page;
    uint8_t host;
    bool best_fit;
  };
  const Rule rules[] = {{TextEncoding::kOemCodePage, kHostMsDos, false},
                        {TextEncoding::kAnsiCodePage, kHostNtfs, false},
                        {TextEncoding::kOemCodePage, kHostMsDos, true},
                        {TextEncoding::kAnsiCodePage, kHostNtfs, true}};
  for (const Rule& rule : rules) {
    bool ok = rule.best_fit
                  ? env->ConvertTextBestFit(name, TextEncoding::kUtf8, rule.code_page, &converted)
                  : env->ConvertText(name, TextEncoding::kUtf8, rule.code_page, &converted);
    if (!ok) continue;
    result.bytes = converted;
    result.host = rule.host;
    result.unicode_path = UnicodePathData(converted, name);
    return result;
  }
  result.utf8 = true;
  return result;
}

std::string DecodeLoadedName(const TZipDirectoryFileHeader& header) {
  const std::string& bytes = header.name;
  if ((header.flags & kFlagUtf8Name) != 0) return bytes;
  if (!IsAscii(bytes) && IsValidUtf8(bytes)) return bytes;
  if (IsAscii(bytes)) return bytes;
  if (auto data = header.extra.Find(kUnicodePathExtraId)) {
    if (data->size() >= 5 && (*data)[0] == 1 &&
        GetLittle32(data->data() + 1) == Crc32Update(0, bytes.data(), bytes.size())) {
      return std::string(data->substr(5));
    }
  }
  const TextEncoding code_page = (header.version_made_by >> 8) == kHostMsDos
                                     ? TextEncoding::kOemCodePage
                                     : TextEncoding::kAnsiCodePage;
  std::string decoded;
  if (Env::Current()->ConvertText(bytes, code_page, TextEncoding::kUtf8, &decoded)) return decoded;
  return bytes;
}

}  // namespace orv
