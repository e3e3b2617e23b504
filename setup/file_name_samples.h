// The text of the "File Name Samples" box that the "More Info." link opens: fixed
// samples of the archive names each naming mode gives, not computed from the settings.
#pragma once

#include <string>

namespace orv {

// Twelve lines joined by single carriage returns, with none after the last.
std::string FileNameSamplesText();

}  // namespace orv
