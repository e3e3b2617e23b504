// zipbench [--compare] [--threads N] [--password-file FILE] ARCHIVE PATH...: writes a
// new archive of the given files and folders with the settings of the console program's
// compression stage (recursion, best method, normal deflation, N compression threads, 0 =
// every online core; with --password-file, every entry encrypted with the password on
// FILE's first line, as "Backup Password File" has the run do), timed from opening to
// release, and prints input bytes, output bytes, seconds and MiB/s. With --compare, gzip -6,
// libdeflate-gzip -6, pigz -6 (the last two when installed) and zip -6 run over the same input in
// the same run and the ratios of time and size are printed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "console/password_file.h"
#include "platform/env.h"
#include "platform/error.h"
#include "zip/zipper.h"

int main(int argc, char** argv) {
  using namespace orv;
  int first = 1;
  bool compare = false;
  int threads = 0;
  std::string password;
  for (;;) {
    if (first < argc && std::strcmp(argv[first], "--compare") == 0) {
      compare = true;
      ++first;
    } else if (first + 1 < argc && std::strcmp(argv[first], "--threads") == 0) {
      threads = std::atoi(argv[first + 1]);
      first += 2;
    } else if (first + 1 < argc && std::strcmp(argv[first], "--password-file") == 0) {
      std::string contents;
      if (!Env::Current()->ReadFile(argv[first + 1], &contents) ||
          (password = PasswordOfFileContents(contents)).empty()) {
        std::fprintf(stderr, "no password in %s\n", argv[first + 1]);
        return 2;
      }
      first += 2;
    } else {
      break;
    }
  }
  if (argc - first < 2) {
    std::fprintf(stderr,
                 "usage: zipbench [--compare] [--threads N] [--password-file FILE] ARCHIVE "
                 "PATH...\n");
    return 2;
  }
  Env* env = Env::Current();
  std::string archive = env->FullPath(argv[first]);
  std::vector<std::string> paths;
  for (int i = first + 1; i < argc; ++i) paths.push_back(env->FullPath(argv[i]));
  if (env->FileExists(archive) && !env->RemoveFile(archive)) {
    std::fprintf(stderr, "cannot delete the old %s\n", archive.c_str());
    return 1;
  }

  int64_t input_bytes = 0;
  size_t entries = 0;
  auto start = std::chrono::steady_clock::now();
  try {
    TZipper zipper;
    zipper.SetFileName(archive);
    zipper.SetStoreOptions(soRecurse);
    zipper.SetCompressionMethodToUse(smBestMethod);
    zipper.SetDeflationOption(doNormal);
    zipper.SetCompressionThreads(threads);
    zipper.SetPassword(password);
    for (const std::string& path : paths) {
      zipper.AddMatchingFiles(env->DirectoryExists(path) ? path + "/*" : path, kAllAttributes);
    }
    zipper.WriteArchive();
    for (const auto& item : zipper.Archive()->Items()) {
      input_bytes += int64_t(item->central.uncompressed_size);
      ++entries;
    }
  } catch (const Error& e) {
    std::fprintf(stderr, "%s: %s\n", e.TypeName(), e.Message().c_str());
    return 1;
  }
  double seconds = bench::SecondsSince(start);
  int64_t output_bytes = bench::FileSize(archive);

  std::printf("input    %14lld bytes in %zu entries\n", static_cast<long long>(input_bytes),
              entries);
  std::printf("zipbench%s %14lld bytes  %8.2f s  %8.1f MiB/s   size/input %.4f\n",
              password.empty() ? "" : " (encrypted)", static_cast<long long>(output_bytes), seconds,
              bench::MibPerSecond(input_bytes, seconds),
              double(output_bytes) / double(input_bytes));
  if (compare) {
    std::vector<bench::InputFile> inputs = bench::ListInputs(paths);
    std::string gz = archive + ".peer.gz";
    std::string zip = archive + ".peer.zip";
    for (const char* peer : {"gzip -6", "libdeflate-gzip -6", "pigz -6"}) {
      bench::PrintComparison(peer, bench::RunGzipLike(peer, inputs, gz), input_bytes, seconds,
                             output_bytes);
    }
    bench::PrintComparison("zip -6", bench::RunZip(paths, zip), input_bytes, seconds, output_bytes);
    env->RemoveFile(gz);
    env->RemoveFile(zip);
  }
  return 0;
}
