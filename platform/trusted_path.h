// What the administrators' run may run and load: files and folders that only the
// administrators may change (on Linux, root's that neither their group nor others may
// write; on Windows, owned by SYSTEM, Administrators or TrustedInstaller and writable by
// no other account, as Env::ChangeableByOthers judges each entry). Anything else could be
// replaced, or rewritten, by an account that would then act as the administrator.
#pragma once

#include <string>
#include <vector>

namespace orv {

// The first place that relying on path would trust although someone other than the
// administrators could change it, described as "<path> (<what is wrong>)": the path with
// its control characters escaped and Env::ChangeableByOthers' words, as in
// "/opt/orv3 (root, 0775)" or "C:\ORV3 (BUILTIN\Users, may be changed by BUILTIN\Users)".
// The places are the entry at path (links followed), every folder from the one it is
// named in up to the volume's root and, when links lead elsewhere, every folder from the
// one of the file they end at up to the root: whoever may change any of them may put
// another file in its place. A folder that others may write is never relied on, sticky or
// not. Where nothing stands at path, the nearest folder above it that exists and the
// folders above that are the places, since whoever may write there could put something at
// path. Empty when the administrators may rely on path. A relative path is taken from the
// current directory.
std::string UnsafePlaceOf(const std::string& path);

// UnsafePlaceOf for a file that holds the administrators' secret, and then the file
// itself (where its links end) as Env::ReadableByOthers judges it: nobody else may read
// it either. The first place found, described as UnsafePlaceOf describes it, or empty.
std::string UnsafeSecretPlaceOf(const std::string& path);

// UnsafePlaceOf for each path in turn; the first place found, or empty.
std::string FirstUnsafePlace(const std::vector<std::string>& paths);

// The files that loading a shared library by name may lead the system's loader to before
// its own folders: for a name with a folder, that path. For a bare name on Linux, the
// file of that name in each folder of LD_LIBRARY_PATH ("$ORIGIN" there is the program's
// folder, an empty entry the current directory; the system's own library folders are
// root's); on Windows, the file beside the program and then the system folder's.
std::vector<std::string> LibraryFilesOf(const std::string& name);

// The message that names a place the administrators may not rely on:
// "Unsafe permissions: <path> (<what is wrong>)."
std::string UnsafePermissionsText(const std::string& place);

}  // namespace orv
