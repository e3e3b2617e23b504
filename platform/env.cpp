// What every implementation of Env shares: which environment is in force. Each system's
// implementation file defines Env::Default, the real one.
#include "platform/env.h"

namespace orv {
namespace {
Env* g_current = nullptr;
}

Env* Env::Current() {
  return g_current ? g_current : Default();
}

void Env::SetCurrent(Env* env) {
  g_current = env;
}

}  // namespace orv
