#include "console/unless_stopped.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/env.h"

namespace orv {
namespace {

// A stop is looked for this often while a call runs.
constexpr std::chrono::milliseconds kStopCheck{50};

// What the call's thread and the waiting caller share; it lives as long as either.
struct CallState {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::exception_ptr error;
};

}  // namespace

bool CallUnlessStopped(std::function<void()> call, std::chrono::milliseconds grace) {
  auto shared = std::make_shared<CallState>();
  std::thread thread([shared, call = std::move(call)] {
    std::exception_ptr error;
    try {
      call();
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->done = true;
    shared->error = error;
    shared->ended.notify_all();
  });

  Env* env = Env::Current();
  std::optional<std::chrono::steady_clock::time_point> give_up;
  std::unique_lock<std::mutex> lock(shared->mutex);
  while (!shared->ended.wait_for(lock, kStopCheck, [&] { return shared->done; })) {
    if (!give_up && env->StopRequested()) give_up = std::chrono::steady_clock::now() + grace;
    if (give_up && std::chrono::steady_clock::now() >= *give_up) {
      thread.detach();
      return false;
    }
  }
  lock.unlock();
  // A call that returned leaves nothing running behind it: what it held is released
  // before the caller goes on.
  thread.join();
  if (shared->error) std::rethrow_exception(shared->error);
  return true;
}

}  // namespace orv
