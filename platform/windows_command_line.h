// The command line of a program started on Windows: one string, which the started
// program splits into its arguments as CommandLineToArgvW (and the C runtime) do. Pure
// text, Windows' rules only.
#pragma once

#include <string>
#include <vector>

namespace orv {

// An argument as it must stand in a command line to be read back as it is: untouched
// when it is not empty and holds no blank, tab or quote; otherwise in quotes, with each
// quote escaped by a backslash and the backslashes before a quote (or the closing quote)
// doubled.
std::string QuotedArgument(const std::string& argument);

// The command line of argv: the program's name first, in quotes when it holds a blank or
// a tab (it is read without escapes, so it may hold no quote), then each argument quoted
// as QuotedArgument does, separated by one blank.
std::string CommandLineOf(const std::vector<std::string>& argv);

}  // namespace orv
