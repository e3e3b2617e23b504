// The environment that the client library's tests load libraries through, shared by the
// cases both builds run (client_library_test.cpp) and the Linux-only ones
// (client_library_posix_test.cpp).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/env_wrapper.h"
#include "platform/path.h"

namespace orv {

// Records every load, refuses the names it is told to and stands in for the ones it is
// told are there: a stand-in exports nothing, so every entry point is bound to its stub.
// Told nothing, it loads every library as the system does. The test program's folder and
// those above it, where a library without a folder is looked for beside the program, are
// wherever the build lies (a clone in a folder anyone may write, say): they count as the
// administrators', as an installed program's would; every other place is judged as the
// system says.
class LoadRecorder : public EnvWrapper {
 public:
  LoadRecorder() : EnvWrapper(Env::Default()) {
    std::string folder = HoldingFolder(Env::Default()->ExecutablePath());
    program_folders_.insert(folder);
    while (folder.size() > RootOf(folder).size() && folder.size() > 1) {
      folder = HoldingFolder(folder);
      program_folders_.insert(folder);
    }
    Env::SetCurrent(this);
  }
  ~LoadRecorder() override { Env::SetCurrent(nullptr); }
  std::string ChangeableByOthers(const std::string& path, ReliedOn how) override {
    return program_folders_.count(path) ? std::string() : EnvWrapper::ChangeableByOthers(path, how);
  }
  void* LoadSharedLibrary(const std::string& name, std::string* reason = nullptr) override {
    loads.push_back(name);
    if (refused.count(name)) return nullptr;
    if (present.count(name)) return &stand_in_;
    return EnvWrapper::LoadSharedLibrary(name, reason);
  }
  void* LibrarySymbol(void* library, const std::string& name) override {
    return library == &stand_in_ ? nullptr : EnvWrapper::LibrarySymbol(library, name);
  }
  std::vector<std::string> loads;
  std::set<std::string> refused;
  std::set<std::string> present;

 private:
  int stand_in_ = 0;
  std::set<std::string> program_folders_;
};

}  // namespace orv
