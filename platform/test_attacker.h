// The attacker of the tests: an account without privileges ("nobody") that acts for
// real, and a folder it owns, as a shared folder or a user's home would be.
#pragma once

#include <cstdint>
#include <string>

#include "platform/test_env.h"

namespace orv {

// The account that plays the attacker in the tests: any local user without privileges.
inline constexpr int64_t kNobodyUserId = 65534;

// Runs a shell command line as the account "nobody" and gives its exit code.
int AsNobody(const std::string& command);

// Quotes text for a POSIX shell.
std::string Quoted(const std::string& text);

// A folder that "nobody" owns and may change as it likes, without a sticky bit, as a
// shared destination or a current folder others can write to: it can rename, replace
// and remove the entries of other accounts there. It lies in a folder everyone can pass
// through, and goes with everything in it at the end.
class AttackerFolder {
 public:
  AttackerFolder();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  TempFolder parent_;
  std::string path_;
};

}  // namespace orv
