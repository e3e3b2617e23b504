#include "bench/bench_support.h"

#include <cstdio>

#include "platform/env.h"

namespace orv::bench {
namespace {

void Collect(const std::string& path, std::vector<InputFile>* out) {
  Env* env = Env::Current();
  FileInfo info;
  if (!env->GetFileInfo(path, &info)) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return;
  }
  if (!(info.attributes & kAttrDirectory)) {
    out->push_back({path, info.size});
    return;
  }
  if (info.is_symlink) return;
  std::vector<FileInfo> entries;
  if (!env->ListDirectory(path, &entries)) return;
  for (const FileInfo& entry : entries) Collect(path + "/" + entry.name, out);
}

}  // namespace

std::vector<InputFile> ListInputs(const std::vector<std::string>& paths) {
  std::vector<InputFile> inputs;
  for (const std::string& path : paths) Collect(path, &inputs);
  return inputs;
}

int64_t FileSize(const std::string& path) {
  FileInfo info;
  return Env::Current()->GetFileInfo(path, &info) ? info.size : -1;
}

PeerRun RunGzipLike(const std::string& command, const std::vector<InputFile>& inputs,
                    const std::string& output) {
  Env* env = Env::Current();
  env->RemoveFile(output);
  PeerRun run;
  auto start = std::chrono::steady_clock::now();
  for (const InputFile& input : inputs) {
    int code = 0;
    if (!env->RunProcess(
            {"sh", "-c", "exec $0 -c -- \"$1\" >> \"$2\"", command, input.path, output}, &code) ||
        code != 0) {
      return run;
    }
  }
  run.seconds = SecondsSince(start);
  run.bytes = FileSize(output);
  run.ok = run.bytes >= 0;
  return run;
}

PeerRun RunZip(const std::vector<std::string>& paths, const std::string& output) {
  Env* env = Env::Current();
  env->RemoveFile(output);
  PeerRun run;
  std::vector<std::string> argv = {"zip", "-6", "-q", "-r", output};
  argv.insert(argv.end(), paths.begin(), paths.end());
  auto start = std::chrono::steady_clock::now();
  int code = 0;
  if (!env->RunProcess(argv, &code) || code != 0) return run;
  run.seconds = SecondsSince(start);
  run.bytes = FileSize(output);
  run.ok = run.bytes >= 0;
  return run;
}

void PrintComparison(const char* name, const PeerRun& peer, int64_t input_bytes, double our_seconds,
                     int64_t our_bytes) {
  if (!peer.ok) {
    std::printf("%-16s failed to run (not installed?)\n", name);
    return;
  }
  std::printf(
      "%-16s %14lld bytes  %8.2f s  %8.1f MiB/s   time ratio (ours/peer) %.3f   "
      "size ratio (ours/peer) %.4f\n",
      name, static_cast<long long>(peer.bytes), peer.seconds,
      MibPerSecond(input_bytes, peer.seconds), our_seconds / peer.seconds,
      double(our_bytes) / double(peer.bytes));
}

}  // namespace orv::bench
