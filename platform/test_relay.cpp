#include "platform/test_relay.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orv {
namespace {

// How often the threads look whether the relay closes.
constexpr int kPollMs = 50;

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Waits until fd can be read; false when the relay closes first.
bool Readable(int fd, const std::atomic<bool>& closing) {
  while (!closing) {
    pollfd wanted{fd, POLLIN, 0};
    if (::poll(&wanted, 1, kPollMs) > 0) return true;
  }
  return false;
}

}  // namespace

TestRelay::TestRelay(int target_port) : target_port_(target_port) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t size = sizeof(address);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ADD_FAILURE() << "cannot listen for the relay";
    return;
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
}

TestRelay::~TestRelay() {
  closing_ = true;
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& thread : threads_) thread.join();
  for (int fd : sockets_) ::close(fd);
  if (listener_ >= 0) ::close(listener_);
}

void TestRelay::Cut() {
  std::lock_guard<std::mutex> lock(sockets_mutex_);
  cut_ = true;
  for (int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
}

void TestRelay::Accept() {
  while (Readable(listener_, closing_)) {
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(target_port_);
    if (server < 0 ||
        ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
      ::close(client);
      if (server >= 0) ::close(server);
      continue;
    }
    std::lock_guard<std::mutex> lock(sockets_mutex_);
    if (cut_) {
      ::close(client);
      ::close(server);
      continue;
    }
    sockets_.push_back(client);
    sockets_.push_back(server);
    threads_.emplace_back([this, client, server] { Pass(client, server); });
    threads_.emplace_back([this, client, server] { Pass(server, client); });
  }
}

void TestRelay::Pass(int from, int to) {
  char buffer[65536];
  while (Readable(from, closing_)) {
    // Frozen: what arrives stays unread, and the sender waits for an answer.
    if (frozen_) {
      ::usleep(kPollMs * 1000);
      continue;
    }
    const ssize_t n = ::read(from, buffer, sizeof(buffer));
    if (n <= 0) {
      ::shutdown(to, SHUT_WR);
      return;
    }
    for (ssize_t sent = 0; sent < n;) {
      // A connection cut at the other end ends the pass; it raises no SIGPIPE.
      const ssize_t m = ::send(to, buffer + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
      if (m <= 0) return;
      sent += m;
    }
  }
}

}  // namespace orv
