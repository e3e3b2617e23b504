// Shared pieces of the benchmark programs: timing, file lists, running the peer tools.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace orv::bench {

// Seconds since start.
inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double MibPerSecond(int64_t bytes, double seconds) {
  return seconds > 0 ? double(bytes) / 1048576.0 / seconds : 0;
}

// Every regular file at or below the given paths, with its size.
struct InputFile {
  std::string path;
  int64_t size;
};
std::vector<InputFile> ListInputs(const std::vector<std::string>& paths);

// What one peer run produced.
struct PeerRun {
  bool ok = false;
  double seconds = 0;
  int64_t bytes = 0;  // size of what the peer wrote
};

// A gzip-like compressor (command with its options, such as "gzip -6"; it must take
// -c) of every input file, appended into output (one member per file).
PeerRun RunGzipLike(const std::string& command, const std::vector<InputFile>& inputs,
                    const std::string& output);
// zip -6 -r of the paths into a new archive output.
PeerRun RunZip(const std::vector<std::string>& paths, const std::string& output);

// Prints the peer's figures and how ours compare: our speed over the peer's, our size
// over the peer's.
void PrintComparison(const char* name, const PeerRun& peer, int64_t input_bytes, double our_seconds,
                     int64_t our_bytes);

int64_t FileSize(const std::string& path);

}  // namespace orv::bench
