// TestRelay: a TCP relay between a program under test and a server, which a test can
// freeze: from then on nothing passes either way while every connection stays open, as
// when the server's machine stops answering; or cut: every connection is closed and no
// new one taken, as when the server stops, while the real server goes on serving others.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orv {

class TestRelay {
 public:
  // Listens on a free port of 127.0.0.1 and passes each connection on to target_port there.
  explicit TestRelay(int target_port);
  // Closes every connection.
  ~TestRelay();
  TestRelay(const TestRelay&) = delete;
  TestRelay& operator=(const TestRelay&) = delete;

  int Port() const { return port_; }
  // Nothing passes any more, in either direction.
  void Freeze() { frozen_ = true; }
  // Every connection is closed at both ends, and later ones are refused.
  void Cut();

 private:
  void Accept();
  void Pass(int from, int to);

  int target_port_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> frozen_{false};
  std::atomic<bool> closing_{false};
  std::atomic<bool> cut_{false};
  std::mutex sockets_mutex_;
  std::thread acceptor_;
  std::vector<int> sockets_;          // made by the acceptor alone, under sockets_mutex_
  std::vector<std::thread> threads_;  // likewise
};

}  // namespace orv
