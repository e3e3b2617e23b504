// Places that the run trusts on Windows, for the tests: a folder or file of the
// Administrators group that SYSTEM and Administrators alone may change, as an installed
// program folder is. Windows only.
//
// Wine keeps neither the owner nor the access list it is given: it turns the list into
// the Unix permission bits of the file and describes every file as owned by the account
// that runs the test, with entries for SYSTEM, that account and Everyone made from those
// bits; and it adds what the folder passes on to a list put on an existing entry, so that
// an entry below a folder that lets Everyone read stays readable. A run under Wine would
// therefore trust no place at all; the test environment is told instead which places
// stand in for the administrators' own.
#pragma once

#include <string>

#include "platform/test_env.h"

namespace orv {

// Gives the entry at path to Administrators with a protected list granting full control
// to SYSTEM and Administrators alone (passed on to what is made below a folder), as
// Windows keeps it. When env is given, path and every folder above it up to the root are
// also added to env->administrators_only, so that UnsafePlaceOf(path) is empty in the
// test, under Wine as on a Windows whose temporary folder is the user's. A test failure
// when the system refuses the owner or the list.
void MakeAdministratorsOnly(const std::string& path, TestEnv* env = nullptr);

}  // namespace orv
