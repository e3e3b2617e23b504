#include "platform/test_attacker.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/env.h"

namespace orv {

int AsNobody(const std::string& command) {
  int code = -1;
  std::string reason;
  EXPECT_TRUE(Env::Default()->RunProcess(
      {"runuser", "-u", "nobody", "--", "/bin/sh", "-c", command}, &code, &reason))
      << reason;
  return code;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

AttackerFolder::AttackerFolder() : path_(parent_ / "shared") {
  std::filesystem::permissions(parent_.path(), std::filesystem::perms(0755));
  std::filesystem::create_directory(path_);
  std::filesystem::permissions(path_, std::filesystem::perms(0755));
  EXPECT_TRUE(Env::Default()->ChangeOwner(path_, kNobodyUserId));
}

}  // namespace orv
