#include "zip_testing/outside_readers.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/env.h"
#include "platform/path.h"
#include "platform/test_env.h"

namespace orv {
namespace {

constexpr const char* kScript = R"(import json, struct, sys, zipfile, zlib
archive, members, result = sys.argv[1], sys.argv[2], sys.argv[3]
errors = []

def effective_name(info):
    raw = info.orig_filename.encode('utf-8' if info.flag_bits & 0x800 else 'cp437')
    extra, i = info.extra, 0
    while i + 4 <= len(extra):
        ident, size = struct.unpack('<HH', extra[i:i + 4])
        data = extra[i + 4:i + 4 + size]
        if ident == 0x7075 and size >= 5 and data[0] == 1:
            if struct.unpack('<I', data[1:5])[0] != zlib.crc32(raw):
                errors.append('%r: Unicode path CRC does not match the name' % info.orig_filename)
            return data[5:].decode('utf-8')
        i += 4 + size
    return info.orig_filename

try:
    expected = json.load(open(members, encoding='utf-8'))
    with zipfile.ZipFile(archive) as zf:
        bad = zf.testzip()
        if bad is not None:
            errors.append('testzip: bad member %r' % bad)
        infos = zf.infolist()
        names = [effective_name(i) for i in infos]
        if names != [m[0] for m in expected]:
            errors.append('members %r, expected %r' % (names[:20], [m[0] for m in expected][:20]))
        for info, (name, source) in zip(infos, expected):
            if not source:
                if not info.is_dir() or info.file_size != 0:
                    errors.append('%r is no empty folder entry' % name)
                continue
            with zf.open(info) as member, open(source, 'rb') as original:
                while True:
                    a = member.read(1 << 20)
                    b = original.read(1 << 20)
                    if a != b:
                        errors.append('%r differs from %s' % (name, source))
                        break
                    if not a:
                        break
except Exception as e:
    errors.append('%s: %s' % (type(e).__name__, e))
open(result, 'w').write('\n'.join(errors))
)";

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Runs a shell command with its output into log; its exit code, or -1.
int Run(const std::string& command, const std::string& log) {
  int code = -1;
  if (!Env::Current()->RunProcess({"sh", "-c", command + " >'" + log + "' 2>&1"}, &code)) return -1;
  return code;
}

// The text in single quotes for the shell.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Whether two files hold the same bytes, compared piece by piece (an entry may be larger
// than memory).
bool SameContents(const std::string& a, const std::string& b) {
  std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
  if (!first || !second) return false;
  std::vector<char> x(1 << 20), y(1 << 20);
  for (;;) {
    first.read(x.data(), std::streamsize(x.size()));
    second.read(y.data(), std::streamsize(y.size()));
    if (first.gcount() != second.gcount()) return false;
    if (!std::equal(x.begin(), x.begin() + first.gcount(), y.begin())) return false;
    if (first.gcount() == 0) return true;
  }
}

// The value of a "key = value" line of 7z's technical listing.
bool Field(const std::string& line, const char* key, std::string* value) {
  const std::string prefix = std::string(key) + " = ";
  if (line.rfind(prefix, 0) != 0) return false;
  *value = line.substr(prefix.size());
  return true;
}

std::string Tail(const std::string& path) {
  std::string text;
  Env::Current()->ReadFile(path, &text);
  return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

}  // namespace

std::string CheckWithReaders(const std::string& archive,
                             const std::vector<ArchiveMember>& members) {
  Env* env = Env::Current();
  // The readers' logs and scripts go into a scratch folder that disappears afterwards,
  // so nothing is left beside the archive.
  TempFolder scratch;
  const std::string& work = scratch.path();
  std::string problems;

  std::string log = JoinPath(work, "unzip.log");
  int code = Run("unzip -t '" + archive + "'", log);
  // unzip calls an archive without entries "empty" and answers 1, a warning.
  bool empty_ok =
      members.empty() && code == 1 && Tail(log).find("zipfile is empty") != std::string::npos;
  if (code != 0 && !empty_ok)
    problems += "unzip -t ended with " + std::to_string(code) + ":\n" + Tail(log) + "\n";

  log = JoinPath(work, "7z.log");
  code = Run("7z t '" + archive + "'", log);
  if (code != 0) problems += "7z t ended with " + std::to_string(code) + ":\n" + Tail(log) + "\n";

  std::string list = "[";
  for (size_t i = 0; i < members.size(); ++i) {
    if (i > 0) list += ",\n";
    list += "[" + JsonString(members[i].name) + ", " + JsonString(members[i].source) + "]";
  }
  list += "]";
  std::string script = JoinPath(work, "check.py");
  std::string expected = JoinPath(work, "members.json");
  std::string result = JoinPath(work, "python.result");
  env->WriteFileAtomic(script, kScript);
  env->WriteFileAtomic(expected, list);
  log = JoinPath(work, "python.log");
  code = Run("python3 '" + script + "' '" + archive + "' '" + expected + "' '" + result + "'", log);
  std::string errors;
  if (code != 0 || !env->ReadFile(result, &errors)) {
    problems += "python3 ended with " + std::to_string(code) + ":\n" + Tail(log) + "\n";
  } else if (!errors.empty()) {
    problems += "Python's zipfile: " + errors + "\n";
  }
  return problems;
}

std::string CheckEncryptedWithReaders(const std::string& archive, const std::string& password,
                                      const std::vector<ArchiveMember>& members) {
  Env* env = Env::Current();
  TempFolder scratch;
  const std::string& work = scratch.path();
  std::string problems;
  const std::string log = JoinPath(work, "7z.log");
  int code = Run("7z t -p" + Quoted(password) + " " + Quoted(archive), log);
  if (code != 0) problems += "7z t ended with " + std::to_string(code) + ":\n" + Tail(log) + "\n";
  code = Run("7z t -p" + Quoted(password + "x") + " " + Quoted(archive), log);
  if (code == 0) problems += "7z t passed the archive with a wrong password\n";

  // Every member's name, whether 7z finds it encrypted and its method, in the
  // archive's order.
  code = Run("7z l -slt -p" + Quoted(password) + " " + Quoted(archive), log);
  std::string listing;
  env->ReadFile(log, &listing);
  if (code != 0) problems += "7z l ended with " + std::to_string(code) + ":\n" + Tail(log) + "\n";
  struct Listed {
    std::string path, method;
    bool encrypted = false, folder = false;
  };
  std::vector<Listed> listed;
  const size_t entries_start = listing.find("----------");
  size_t at = entries_start == std::string::npos ? listing.size() : entries_start;
  while (at < listing.size()) {
    size_t end = listing.find('\n', at);
    if (end == std::string::npos) end = listing.size();
    const std::string line = listing.substr(at, end - at);
    at = end + 1;
    std::string v;
    if (Field(line, "Path", &v)) {
      listed.push_back(Listed{v, "", false, false});
    } else if (listed.empty()) {
      continue;
    } else if (Field(line, "Method", &v)) {
      listed.back().method = v;
    } else if (Field(line, "Encrypted", &v)) {
      listed.back().encrypted = v == "+";
    } else if (Field(line, "Folder", &v)) {
      listed.back().folder = v == "+";
    }
  }
  if (listed.size() != members.size()) {
    problems += "7z lists " + std::to_string(listed.size()) + " members, expected " +
                std::to_string(members.size()) + "\n";
    return problems;
  }
  const std::string out = JoinPath(work, "out");
  code = Run("7z x -y -p" + Quoted(password) + " -o" + Quoted(out) + " " + Quoted(archive), log);
  if (code != 0) problems += "7z x ended with " + std::to_string(code) + ":\n" + Tail(log) + "\n";
  for (size_t i = 0; i < members.size(); ++i) {
    const ArchiveMember& member = members[i];
    std::string name = member.name;
    if (name.ends_with("/")) name.pop_back();
    if (listed[i].path != name) {
      problems +=
          "member " + std::to_string(i) + " is " + listed[i].path + ", expected " + name + "\n";
      continue;
    }
    if (member.source.empty()) {
      if (!listed[i].folder) problems += name + " is no folder entry\n";
      continue;
    }
    if (!SameContents(JoinPath(out, name), member.source))
      problems += name + ": 7z extracted other bytes than " + member.source + "\n";
    FileInfo source;
    env->GetFileInfo(member.source, &source);
    if (source.size > 0 && (!listed[i].encrypted || listed[i].method.rfind("AES-256", 0) != 0))
      problems += name + ": not encrypted with AES-256 (" + listed[i].method + ")\n";
  }
  return problems;
}

}  // namespace orv
