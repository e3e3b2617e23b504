// The number of processor cores online, for sizing pools of worker threads.
#pragma once

namespace orv {

// At least 1.
int OnlineCores();

}  // namespace orv
