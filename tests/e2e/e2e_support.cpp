#include "tests/e2e/e2e_support.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/env.h"
#include "platform/path.h"
#include "platform/test_env.h"
#include "platform/test_process.h"

namespace orv {
namespace {

// Quotes text for a POSIX shell.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The log's lines, each ended by CR LF; a last line without its CR LF is left out.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

}  // namespace

std::string InstallConsoleProgram(const std::string& program_folder) {
  const std::string binary = JoinPath(program_folder, "ORV_RoveRurare_Console");
  std::filesystem::copy_file(ORV_CONSOLE_BINARY, binary,
                             std::filesystem::copy_options::overwrite_existing);
  return binary;
}

ConsoleRun RunConsoleProgram(const std::string& program_folder, const std::string& current_folder,
                             RunEnvironment environment,
                             const std::optional<Interruption>& interruption) {
  namespace fs = std::filesystem;
  const std::string binary = InstallConsoleProgram(program_folder);
  // env takes an argument with "=" for a variable, so under an empty environment the
  // program is started through a link whose path has none; the program still finds its
  // folder, as the running executable is the file the link points to.
  TempFolder launcher;
  std::string start = "LC_ALL=C LANG= exec " + Quoted(binary);
  if (environment == RunEnvironment::kEmpty) {
    const std::string link = launcher / "ORV_RoveRurare_Console";
    fs::create_symlink(binary, link);
    start = "exec env -i " + Quoted(link);
  }
  const std::string command = "cd " + Quoted(current_folder) + " && " + start + " >" +
                              Quoted(JoinPath(current_folder, "stdout.txt")) + " </dev/null";
  const std::string log_path = JoinPath(current_folder, "ORV_Backup.log");
  Env* env = Env::Default();
  ConsoleRun run;
  run.start = env->Clock();
  TestProcess process({"/bin/sh", "-c", command});
  std::optional<int> exit_code;
  const auto limit_end = std::chrono::steady_clock::now() + kConsoleRunLimit;
  if (interruption) {
    // The log is looked at while the run goes on; the signal goes once the mark is there.
    while (!(exit_code = process.WaitAtMost(std::chrono::milliseconds(20))) &&
           std::chrono::steady_clock::now() < limit_end) {
      std::string contents;
      if (!env->ReadFile(log_path, &contents) ||
          contents.find(interruption->mark + "\r\n") == std::string::npos) {
        continue;
      }
      if (interruption->action) interruption->action();
      if (interruption->signal != 0) process.Signal(interruption->signal);
      run.interrupted = true;
      run.interrupt_time = env->Clock();
      exit_code = process.WaitAtMost(interruption->limit);
      break;
    }
  } else {
    exit_code = process.WaitAtMost(std::chrono::duration_cast<std::chrono::milliseconds>(
        limit_end - std::chrono::steady_clock::now()));
  }
  run.end = env->Clock();
  EXPECT_TRUE(exit_code.has_value()) << "the program was still running and was killed";
  run.exit_code = exit_code.value_or(-1);
  env->ReadFile(JoinPath(current_folder, "stdout.txt"), &run.output);
  std::string contents;
  run.log_found = env->ReadFile(log_path, &contents);
  run.log_ends_with_crlf = contents.ends_with("\r\n");
  run.log = CrLfLines(contents);
  return run;
}

}  // namespace orv
