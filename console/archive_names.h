// The names the destination copy gives archives in the destination folder, one form per
// naming scheme, and which scheme a name found there belongs to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "settings/run_plan.h"

namespace orv {

inline constexpr char ArchiveBaseName[] = "ORV3BAK";  // destination names start so
inline constexpr char ArchiveExtension[] = ".ZIP";    // ... and end so
// The date pattern (platform/format_stamp.h) of a dated name's stamp: local time to the
// minute.
inline constexpr char kDatedArchiveStamp[] = "yyyymmdd_hhnn";

// The fixed scheme's name: ORV3BAK.ZIP.
std::string FixedArchiveName();
// The numbered scheme's name of copy number: ORV3BAK<number>.ZIP.
std::string NumberedArchiveName(int32_t number);
// The dated scheme's name for a stamp written with kDatedArchiveStamp:
// ORV3BAK_<stamp>.ZIP.
std::string DatedArchiveName(const std::string& stamp);

// The scheme that names an archive so, exactly in one of the three forms above (a copy
// number from 1 without leading zeros, a stamp of eight and four digits), with the
// letter case of the names only where file names ignore it; nothing for any other name.
std::optional<NamingScheme> SchemeOfArchiveName(const std::string& name);

}  // namespace orv
