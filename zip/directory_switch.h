// DirectorySwitch: makes a folder the process's current directory for the life of the
// object and restores the previous one on the way out, also after an error.
#pragma once

#include <optional>
#include <string>

#include "platform/env.h"
#include "platform/error.h"

namespace orv {

class DirectorySwitch {
 public:
  // An empty folder leaves the current directory as it is. Raises EInOutError with the
  // system's reason when the folder cannot be made current.
  explicit DirectorySwitch(const std::string& folder) {
    if (folder.empty()) return;
    Env* env = Env::Current();
    std::string saved = env->CurrentDirectory();
    std::string reason;
    if (!env->SetCurrentDirectory(folder, &reason)) throw EInOutError(reason);
    saved_ = std::move(saved);
  }
  ~DirectorySwitch() {
    if (saved_) Env::Current()->SetCurrentDirectory(*saved_);
  }
  DirectorySwitch(const DirectorySwitch&) = delete;
  DirectorySwitch& operator=(const DirectorySwitch&) = delete;

 private:
  std::optional<std::string> saved_;
};

}  // namespace orv
