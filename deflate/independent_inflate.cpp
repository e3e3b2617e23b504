// What the independent decoder does alike in both builds: a byte string decoded through
// files, by whichever InflateFile the build has (python_inflate.cpp on Linux,
// zlib_inflate.cpp on Windows).
#include "deflate/independent_inflate.h"

#include "platform/env.h"
#include "platform/path.h"

namespace orv {

InflateResult InflateBytes(const std::string& folder, std::string_view deflated,
                           std::string* inflated) {
  Env* env = Env::Current();
  const std::string source = JoinPath(folder, "bytes.deflated");
  const std::string target = JoinPath(folder, "bytes.inflated");
  InflateResult result;
  if (!env->WriteFileAtomic(source, deflated)) {
    result.error = "cannot write the deflated bytes";
    return result;
  }
  result = InflateFile(folder, source, target);
  if (result.ok && !env->ReadFile(target, inflated)) {
    result.ok = false;
    result.error = "cannot read the inflated bytes";
  }
  return result;
}

}  // namespace orv
