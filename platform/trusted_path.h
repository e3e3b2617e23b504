// What root may run and load: files and folders that root owns and that neither their
// group nor anyone else may write. Anything else could be replaced, or rewritten, by an
// account that would then act as root.
#pragma once

#include <string>
#include <vector>

namespace orv {

// The first place that relying on path would trust although someone other than root could
// change it, described as "<path> (<owner>, <mode>)": the path with its control characters
// escaped, the owner's account name (or number) and the permission bits in four octal
// digits, as in "/opt/orv3 (root, 0775)". The places are the entry at path (links
// followed), every folder from the one it is named in up to the root and, when links lead
// elsewhere, every folder from the one of the file they end at up to the root: whoever may
// change any of them may put another file in its place. A folder that others may write is
// never relied on, sticky or not. Where nothing stands at path, the nearest folder above
// it that exists and the folders above that are the places, since whoever may write
// there could put something at path. Empty when root may rely on path. A relative path is
// taken from the current directory.
std::string UnsafePlaceOf(const std::string& path);

// UnsafePlaceOf for each path in turn; the first place found, or empty.
std::string FirstUnsafePlace(const std::vector<std::string>& paths);

// The files that loading a shared library by name may lead the system's loader to before
// its own folders: for a name with a folder, that path; for a bare name, the file of that
// name in each folder of LD_LIBRARY_PATH ("$ORIGIN" there is the program's folder, an
// empty entry the current directory). The system's own library folders are root's.
std::vector<std::string> LibraryFilesOf(const std::string& name);

// The message that names a place root refuses to rely on:
// "Unsafe permissions: <path> (<owner>, <mode>)."
std::string UnsafePermissionsText(const std::string& place);

}  // namespace orv
