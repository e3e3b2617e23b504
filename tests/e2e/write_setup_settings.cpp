// Writes the settings file that the setup form's Save writes for the given inputs, on
// Linux, so that the Windows window's file (tests/wine/run_setup_window_under_wine.sh)
// can be compared with it byte for byte. The inputs are the discovered connection and
// the form's values as the user left them; the file lands in FOLDER.
//
//   orv_write_setup_settings FOLDER HOST PORT ALIAS CLIENT_LIBRARY DATABASE_PATH
//                            DRIVE DOCMAN(0|1) MODE(Numbered|Dated) LIMIT MANAGER
//                            ERRORS_ONLY(0|1) TIME
//
// Exit code 0 when the file was written, 1 otherwise, 2 on wrong arguments.
#include <cstdio>
#include <string>

#include "platform/env.h"
#include "setup/form_model.h"
#include "setup/naming_mode.h"

int main(int argc, char** argv) {
  if (argc != 14) {
    std::fprintf(stderr,
                 "usage: orv_write_setup_settings FOLDER HOST PORT ALIAS CLIENT_LIBRARY "
                 "DATABASE_PATH DRIVE DOCMAN MODE LIMIT MANAGER ERRORS_ONLY TIME\n");
    return 2;
  }
  orv::SetupFormModel model;
  std::string folder = argv[1];
  if (folder.back() != orv::kPathSeparator) folder += orv::kPathSeparator;
  model.ExeFolder = folder;
  model.Discovered.host = argv[2];
  model.Discovered.port = argv[3];
  model.Discovered.alias = argv[4];
  model.Discovered.client_library = argv[5];
  model.Discovered.database_path = argv[6];
  model.EditDrive(argv[7]);
  model.SetDocMan(std::string(argv[8]) == "1");
  model.ChooseNamingMode(std::string(argv[9]) == "Dated" ? orv::NamingMode::kDated
                                                         : orv::NamingMode::kNumbered);
  model.EditLimit(argv[10]);
  model.EditManager(argv[11]);
  model.SetErrorsOnly(std::string(argv[12]) == "1");
  model.EditTime(argv[13]);
  if (!model.SaveSettings()) {
    std::fprintf(stderr, "the settings file could not be written in %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
