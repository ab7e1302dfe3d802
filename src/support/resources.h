// Where the program's data files (the folder json/ with the GUI description and the reference
// data) are found.
#pragma once

#include <filesystem>

namespace orvanta {

// The path under which to open a resource given relative to the program, such as
// "json/gui.json": the relative path itself when something (file or folder) exists there as
// seen from the current working directory, else the path joined to the resource folder. The
// joined path is not checked; opening a missing file fails in the caller. So a json/ folder in
// the working directory takes precedence over the installed one, file by file.
std::filesystem::path get_filename(const std::filesystem::path& relative_path);

// The folder that holds the installed data files (json/ lies directly in it). Until set, it is
// the folder of the running executable, or the working directory at the time of the first call
// where the system cannot tell the executable's path.
const std::filesystem::path& resourceFolder();

// Sets the resource folder; the program calls it once at start-up with its own location.
// An empty path restores the default above.
void setResourceFolder(const std::filesystem::path& folder);

// The folder of the running executable, or an empty path where it cannot be found.
std::filesystem::path executableFolder();

}  // namespace orvanta
