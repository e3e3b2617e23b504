// staging_bench: how fast the zip writer's staging buffer moves a stream much larger
// than its memory through its swap file.
//
//   staging_bench [MiB [CHUNK_BYTES [SWAP_FOLDER]]]
//
// Writes MiB mebibytes (default 1024) front to back in chunks of CHUNK_BYTES (default
// 65536), reads them back from the start, checks them, and prints the rate of each
// pass. Run it under `/usr/bin/time -v` for the peak memory and the processor time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "zip/virtual_memory_stream.h"

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A byte that depends on its offset.
uint8_t ByteAt(uint64_t offset) {
  return static_cast<uint8_t>((offset * 2654435761u) >> 13);
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t mib = argc > 1 ? std::atoll(argv[1]) : 1024;
  const int64_t chunk = argc > 2 ? std::atoll(argv[2]) : 65536;
  if (mib <= 0 || chunk <= 0) {
    std::fprintf(stderr, "usage: staging_bench [MiB [CHUNK_BYTES [SWAP_FOLDER]]]\n");
    return 2;
  }
  const int64_t total = mib * 1024 * 1024;
  // Chunk k is written from source + (k * chunk) % 4096, so that making the data costs
  // nothing inside the timed loop and no two neighbouring pages are alike.
  std::vector<uint8_t> source(static_cast<size_t>(chunk) + 4096);
  for (size_t i = 0; i < source.size(); ++i) source[i] = ByteAt(i);
  std::vector<uint8_t> buffer(static_cast<size_t>(chunk));

  orv::TVirtualMemoryStream stream;
  if (argc > 3) stream.SetSwapFolder(argv[3]);
  auto start = std::chrono::steady_clock::now();
  for (int64_t at = 0; at < total; at += chunk) {
    stream.Write(source.data() + at % 4096, static_cast<size_t>(std::min(chunk, total - at)));
  }
  double write_seconds = SecondsSince(start);

  stream.Seek(0);
  start = std::chrono::steady_clock::now();
  int64_t at = 0;
  bool same = true;
  while (size_t n = stream.Read(buffer.data(), buffer.size())) {
    // One byte in each page is enough to see a page that came from the wrong place.
    for (size_t i = 0; i < n; i += 4093) same &= buffer[i] == source[at % 4096 + i];
    at += static_cast<int64_t>(n);
  }
  double read_seconds = SecondsSince(start);
  same &= at == total;

  std::printf("bytes      %lld in chunks of %lld\n", static_cast<long long>(total),
              static_cast<long long>(chunk));
  std::printf("write      %.2f s  %.0f MiB/s\n", write_seconds, mib / write_seconds);
  std::printf("read back  %.2f s  %.0f MiB/s\n", read_seconds, mib / read_seconds);
  std::printf("contents   %s\n", same ? "identical" : "DIFFERENT");
  return same ? 0 : 1;
}
