// deflatebench [--compare] [--option normal|maximum|fast|superfast] FILE...: times the
// deflate encoder alone on each file (read from disk, compressed output counted and
// dropped; the normal option unless another is named) and, with --compare, gzip -6 on
// the same file.
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/bench_support.h"
#include "deflate/deflate.h"
#include "deflate/test_streams.h"
#include "platform/env.h"
#include "zip/file_stream.h"

namespace {

orv::TDeflationOption OptionNamed(const char* name) {
  if (std::strcmp(name, "normal") == 0) return orv::doNormal;
  if (std::strcmp(name, "maximum") == 0) return orv::doMaximum;
  if (std::strcmp(name, "fast") == 0) return orv::doFast;
  if (std::strcmp(name, "superfast") == 0) return orv::doSuperFast;
  return orv::doInvalid;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orv;
  int first = 1;
  bool compare = false;
  TDeflationOption option = doNormal;
  for (;;) {
    if (first < argc && std::strcmp(argv[first], "--compare") == 0) {
      compare = true;
      ++first;
    } else if (first + 1 < argc && std::strcmp(argv[first], "--option") == 0) {
      option = OptionNamed(argv[first + 1]);
      first += 2;
    } else {
      break;
    }
  }
  if (first >= argc || option == doInvalid) {
    std::fprintf(stderr,
                 "usage: deflatebench [--compare] [--option normal|maximum|fast|superfast] "
                 "FILE...\n");
    return 2;
  }
  for (int i = first; i < argc; ++i) {
    std::string path = argv[i];
    std::string reason;
    auto file = Env::Current()->OpenFile(path, OpenMode::kRead, &reason);
    if (!file) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), reason.c_str());
      return 1;
    }
    FileStream source(std::move(file));
    orv::CountingStream target;
    auto start = std::chrono::steady_clock::now();
    uint32_t crc = Deflate(source, target, option);
    double seconds = bench::SecondsSince(start);
    int64_t input = source.Position();
    std::printf("%s\n", path.c_str());
    std::printf(
        "deflate  %14lld bytes  %8.2f s  %8.1f MiB/s   in %lld bytes, crc %08x, "
        "size/in %.4f\n",
        static_cast<long long>(target.Size()), seconds, bench::MibPerSecond(input, seconds),
        static_cast<long long>(input), crc, double(target.Size()) / double(input));
    if (compare) {
      std::string out = Env::Current()->TempFolder() + "/deflatebench.gz";
      bench::PeerRun gzip = bench::RunGzipLike("gzip -6", {{path, input}}, out);
      bench::PrintComparison("gzip -6", gzip, input, seconds, target.Size());
      Env::Current()->RemoveFile(out);
    }
  }
  return 0;
}
