// A small program for the tests of WindowsEnv::RunProcess: writes each argument it was
// given (as the C runtime split its command line) to standard error, one a line, in
// UTF-8, and ends with the number of arguments as its exit code. Windows only.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string argument(static_cast<size_t>(size > 0 ? size : 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, argument.data(), size, nullptr, nullptr);
    argument.pop_back();  // the terminating zero
    text += argument + "\n";
  }
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
  return argc - 1;
}
