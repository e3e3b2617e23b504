// TThreadPool: a fixed set of worker threads that run submitted tasks in the order
// given. Each task's future reports its end and carries its exception.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace orv {

class TThreadPool {
 public:
  explicit TThreadPool(int threads);
  // Waits for the tasks already started; tasks not yet started are dropped.
  ~TThreadPool();
  TThreadPool(const TThreadPool&) = delete;
  TThreadPool& operator=(const TThreadPool&) = delete;

  std::future<void> Submit(std::function<void()> task);

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace orv
