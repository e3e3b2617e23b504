// zipbench [--compare] [--threads N] [--password-file FILE] [--each [--runs R]] ARCHIVE
// PATH...: writes a new archive of the given files and folders with the settings of the
// console program's compression stage (recursion, best method, normal deflation, N
// compression threads, 0 = every online core; with --password-file, every entry encrypted
// with the password on FILE's first line, as "Backup Password File" has the run do), timed
// from opening to release, and prints input bytes, output bytes, seconds and MiB/s. With --compare,
// gzip -6, libdeflate-gzip -6, pigz -6 (the last two when installed) and zip -6 run over the same
// input in the same run and the ratios of time and size are printed.
//
// With --each, every file at or below the paths is an input of its own (a benchmark
// corpus): each is archived alone, and with --compare gzip -6, libdeflate-gzip -6 and
// pigz -6 compress it in the same run, ours and the peers in turn, R times (default 1);
// one table row per input gives the medians: each tool's size, its ratio to gzip -6's,
// its wall time and the ratio to libdeflate-gzip -6's.
#include <algorithm>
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

namespace {

using namespace orv;

// One archive written as the console program writes it.
struct OurRun {
  bench::PeerRun run;
  int64_t input_bytes = 0;
  size_t entries = 0;
};

OurRun WriteArchive(const std::string& archive, const std::vector<std::string>& paths, int threads,
                    const std::string& password) {
  Env* env = Env::Current();
  OurRun ours;
  if (env->FileExists(archive) && !env->RemoveFile(archive)) {
    std::fprintf(stderr, "cannot delete the old %s\n", archive.c_str());
    return ours;
  }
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
      ours.input_bytes += int64_t(item->central.uncompressed_size);
      ++ours.entries;
    }
  } catch (const Error& e) {
    std::fprintf(stderr, "%s: %s\n", e.TypeName(), e.Message().c_str());
    return ours;
  }
  ours.run.seconds = bench::SecondsSince(start);
  ours.run.bytes = bench::FileSize(archive);
  ours.run.ok = ours.run.bytes >= 0;
  return ours;
}

// The median of each tool's runs on one input: ours first, then the peers.
constexpr const char* kPeers[] = {"gzip -6", "libdeflate-gzip -6", "pigz -6"};
constexpr size_t kTools = 1 + std::size(kPeers);

bench::PeerRun Median(std::vector<bench::PeerRun> runs) {
  for (const bench::PeerRun& run : runs) {
    if (!run.ok) return run;
  }
  std::sort(runs.begin(), runs.end(),
            [](const bench::PeerRun& a, const bench::PeerRun& b) { return a.seconds < b.seconds; });
  bench::PeerRun median = runs[runs.size() / 2];
  std::sort(runs.begin(), runs.end(),
            [](const bench::PeerRun& a, const bench::PeerRun& b) { return a.bytes < b.bytes; });
  median.bytes = runs[runs.size() / 2].bytes;
  return median;
}

// Archives every input alone, with the peers in turn when compare is set, and prints a
// row of medians per input.
int RunEach(const std::string& archive, const std::vector<std::string>& paths, int threads,
            const std::string& password, bool compare, int runs) {
  Env* env = Env::Current();
  std::vector<bench::InputFile> inputs = bench::ListInputs(paths);
  std::sort(inputs.begin(), inputs.end(),
            [](const bench::InputFile& a, const bench::InputFile& b) { return a.path < b.path; });
  const std::string gz = archive + ".peer.gz";
  std::printf("%d run(s) each, medians; size: bytes (x gzip -6), time: s (x libdeflate-gzip -6)\n",
              runs);
  std::printf("%-22s %8s |", "input", "MiB");
  const char* names[kTools] = {"ours", kPeers[0], kPeers[1], kPeers[2]};
  for (const char* name : names) std::printf(" %-35s|", name);
  std::printf("\n");
  bool smaller_everywhere = true;
  double slowest = 0;
  for (const bench::InputFile& input : inputs) {
    std::vector<bench::PeerRun> results[kTools];
    for (int r = 0; r < runs; ++r) {
      OurRun ours = WriteArchive(archive, {input.path}, threads, password);
      if (!ours.run.ok) return 1;
      results[0].push_back(ours.run);
      if (!compare) continue;
      for (size_t t = 1; t < kTools; ++t) {
        results[t].push_back(bench::RunGzipLike(kPeers[t - 1], {input}, gz));
      }
    }
    bench::PeerRun median[kTools];
    for (size_t t = 0; t < kTools; ++t) {
      if (!results[t].empty()) median[t] = Median(results[t]);
    }
    std::string name = input.path.substr(input.path.find_last_of('/') + 1);
    std::printf("%-22s %8.1f |", name.c_str(), double(input.size) / 1048576.0);
    for (size_t t = 0; t < kTools; ++t) {
      if (!median[t].ok) {
        std::printf(" %-35s|", t == 0 || !compare ? "" : "did not run");
        continue;
      }
      std::printf(" %11lld", static_cast<long long>(median[t].bytes));
      if (median[1].ok) {
        std::printf(" (%.4f)", double(median[t].bytes) / double(median[1].bytes));
      } else {
        std::printf("         ");
      }
      std::printf(" %6.2f s", median[t].seconds);
      if (median[2].ok) {
        std::printf(" (%.2f)|", median[t].seconds / median[2].seconds);
      } else {
        std::printf("       |");
      }
    }
    std::printf("\n");
    if (median[1].ok) smaller_everywhere &= median[0].bytes <= median[1].bytes;
    if (median[2].ok) slowest = std::max(slowest, median[0].seconds / median[2].seconds);
  }
  if (compare) {
    std::printf(
        "ours at or below gzip -6's size on every input: %s; largest time ratio to "
        "libdeflate-gzip -6: %.2f\n",
        smaller_everywhere ? "yes" : "no", slowest);
  }
  env->RemoveFile(gz);
  env->RemoveFile(archive);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  bool compare = false;
  bool each = false;
  int threads = 0;
  int runs = 1;
  std::string password;
  for (;;) {
    if (first < argc && std::strcmp(argv[first], "--compare") == 0) {
      compare = true;
      ++first;
    } else if (first < argc && std::strcmp(argv[first], "--each") == 0) {
      each = true;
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
    } else if (first + 1 < argc && std::strcmp(argv[first], "--runs") == 0) {
      runs = std::max(1, std::atoi(argv[first + 1]));
      first += 2;
    } else {
      break;
    }
  }
  if (argc - first < 2) {
    std::fprintf(
        stderr,
        "usage: zipbench [--compare] [--threads N] [--password-file FILE] [--each [--runs R]] "
        "ARCHIVE PATH...\n");
    return 2;
  }
  Env* env = Env::Current();
  std::string archive = env->FullPath(argv[first]);
  std::vector<std::string> paths;
  for (int i = first + 1; i < argc; ++i) paths.push_back(env->FullPath(argv[i]));
  if (each) return RunEach(archive, paths, threads, password, compare, runs);

  OurRun ours = WriteArchive(archive, paths, threads, password);
  if (!ours.run.ok) return 1;
  const int64_t input_bytes = ours.input_bytes;
  const double seconds = ours.run.seconds;
  const int64_t output_bytes = ours.run.bytes;
  std::printf("input    %14lld bytes in %zu entries\n", static_cast<long long>(input_bytes),
              ours.entries);
  std::printf("zipbench%s %14lld bytes  %8.2f s  %8.1f MiB/s   size/input %.4f\n",
              password.empty() ? "" : " (encrypted)", static_cast<long long>(output_bytes), seconds,
              bench::MibPerSecond(input_bytes, seconds),
              double(output_bytes) / double(input_bytes));
  if (compare) {
    std::vector<bench::InputFile> inputs = bench::ListInputs(paths);
    std::string gz = archive + ".peer.gz";
    std::string zip = archive + ".peer.zip";
    for (const char* peer : kPeers) {
      bench::PrintComparison(peer, bench::RunGzipLike(peer, inputs, gz), input_bytes, seconds,
                             output_bytes);
    }
    bench::PrintComparison("zip -6", bench::RunZip(paths, zip), input_bytes, seconds, output_bytes);
    env->RemoveFile(gz);
    env->RemoveFile(zip);
  }
  return 0;
}
