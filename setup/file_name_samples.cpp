/*
 * Builds the text of the samples box from fixed lines, independent of any setting.
 */
#include "setup/file_name_samples.h"

#include <iterator>

namespace orv {

std::string FileNameSamplesText() {
  const char* lines[] = {"These are samples of how numbered or dated file names will look:",
                         "",
                         "SINGLE BACKUP:",
                         "       Choosing only 1 backup copy:",
                         "              ORV3BAK.ZIP",
                         "",
                         "MULTIPLE BACKUPS:",
                         "       Fixed Number File Name:",
                         "              ORV3BAK5.ZIP",
                         "",
                         "       Dated File Name (YYYYMMDD_HHMM):",
                         "              ORV3BAK_20260717_1604.ZIP"};
  std::string text = lines[0];
  // Each later line is prefixed with a carriage return, so none trails the last and each empty
  // entry still gives a blank line.
  for (size_t i = 1; i < std::size(lines); ++i) text += std::string("\r") + lines[i];
  return text;
}

}  // namespace orv
