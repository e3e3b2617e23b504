// Programs started on Windows: the command line as CommandLineToArgvW reads it back, and
// RunProcess starting a small program of the tests (orv_echo_arguments, beside the test
// program) under Wine, which echoes its arguments to standard error.
#include <gtest/gtest.h>
#include <windows.h>
// Not before <windows.h>, which it needs.
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/test_env.h"
#include "platform/windows_command_line.h"
#include "platform/windows_env.h"
#include "platform/windows_text.h"

namespace orv {
namespace {

// The arguments the system reads back from a command line.
std::vector<std::string> ReadBack(const std::string& line) {
  std::wstring wide;
  EXPECT_TRUE(WideFromUtf8(line, &wide));
  int count = 0;
  LPWSTR* parts = ::CommandLineToArgvW(wide.c_str(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8FromWide(parts[i]));
  ::LocalFree(parts);
  return arguments;
}

const std::vector<std::string> kArguments = {
    "plain",
    "",
    "two words",
    "tab\there",
    "say \"hi\"",
    "C:\\Program Files\\ORV3\\",
    "C:\\Program Files\\ORV3\\ORV_RoveRurare_Console.exe",
    "back\\\\slashes\\\\\"quoted\\\"",
    "\\\\server\\share\\",
    "end\\",
    "Z\xC3\xBCrich \xF0\x9F\x98\x80",
};

TEST(WindowsCommandLineTest, ArgumentsAreQuotedAsTheSystemReadsThemBack) {
  const struct {
    const char* argument;
    const char* quoted;
  } cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\Program Files\\ORV3\\", "\"C:\\Program Files\\ORV3\\\\\""},
      {"C:\\ORV3\\", "C:\\ORV3\\"},
      {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(QuotedArgument(c.argument), c.quoted);
  }
  std::vector<std::string> argv = {"C:\\Program Files\\ORV3\\helper.exe"};
  argv.insert(argv.end(), kArguments.begin(), kArguments.end());
  EXPECT_EQ(ReadBack(CommandLineOf(argv)), argv);
}

std::string EchoProgram() {
  return JoinPath(HoldingFolder(Env::Default()->ExecutablePath()), "orv_echo_arguments.exe");
}

// Runs argv through RunProcess with this process's standard error swapped for a pipe;
// gives what the program left in *errors and what reached the pipe in *passed_on.
bool RunWithErrorsCaught(const std::vector<std::string>& argv, int* code, std::string* reason,
                         std::string* errors, std::string* passed_on) {
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, nullptr, 1 << 20)) return false;
  HANDLE old_error = ::GetStdHandle(STD_ERROR_HANDLE);
  ::SetStdHandle(STD_ERROR_HANDLE, write_end);
  const bool ran = Env::Default()->RunProcess(argv, code, reason, errors);
  ::SetStdHandle(STD_ERROR_HANDLE, old_error);
  ::CloseHandle(write_end);
  passed_on->clear();
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(read_end, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    passed_on->append(buffer, n);
  }
  ::CloseHandle(read_end);
  return ran;
}

TEST(WindowsProcessTest, AProgramGetsItsArgumentsAndItsErrorOutputIsKeptAndPassedOn) {
  std::vector<std::string> argv = {EchoProgram()};
  argv.insert(argv.end(), kArguments.begin(), kArguments.end());
  int code = -1;
  std::string reason, errors, passed_on;
  ASSERT_TRUE(RunWithErrorsCaught(argv, &code, &reason, &errors, &passed_on)) << reason;
  EXPECT_EQ(code, static_cast<int>(kArguments.size()));
  std::string expected;
  for (const std::string& argument : kArguments) expected += argument + "\n";
  EXPECT_EQ(errors, expected);
  EXPECT_EQ(passed_on, expected) << "what the program writes still reaches standard error";
}

TEST(WindowsProcessTest, OnlyTheFirstBytesOfTheErrorOutputAreKeptAndAllArePassedOn) {
  const std::string long_argument(3 * Env::kKeptErrorOutput, 'x');
  int code = -1;
  std::string reason, errors, passed_on;
  ASSERT_TRUE(
      RunWithErrorsCaught({EchoProgram(), long_argument}, &code, &reason, &errors, &passed_on))
      << reason;
  EXPECT_EQ(code, 1);
  EXPECT_EQ(errors, std::string(Env::kKeptErrorOutput, 'x'));
  EXPECT_EQ(passed_on, long_argument + "\n");
}

TEST(WindowsProcessTest, ProgramsAreFoundOnThePathAndAMissingOneIsNotStarted) {
  Env* env = Env::Default();
  int code = -1;
  std::string reason;
  // cmd.exe lies in the system folder, which PATH names.
  ASSERT_TRUE(env->RunProcess({"cmd", "/c", "exit 3"}, &code, &reason)) << reason;
  EXPECT_EQ(code, 3);
  EXPECT_FALSE(env->RunProcess({"orv-no-such-program"}, &code, &reason));
  EXPECT_EQ(reason, WindowsErrorReason(ERROR_FILE_NOT_FOUND));
  TempFolder dir;
  EXPECT_FALSE(env->RunProcess({dir / "none.exe"}, &code, &reason));
  EXPECT_FALSE(reason.empty());
  // A program of the current folder is not found by its bare name.
  const std::string current = env->CurrentDirectory();
  ASSERT_TRUE(env->ChangeCurrentFolder(HoldingFolder(EchoProgram())));
  const bool found = env->RunProcess({"orv_echo_arguments"}, &code, &reason);
  ASSERT_TRUE(env->ChangeCurrentFolder(current));
  EXPECT_FALSE(found);
}

}  // namespace
}  // namespace orv
