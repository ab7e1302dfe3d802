/*
 * Resolves data file paths against the working directory first, then a resource folder. That
 * folder is one shared optional, which resourceFolder fills on first need and setResourceFolder
 * replaces or empties.
 */
#include "support/resources.h"

#include <optional>
#include <system_error>

#include "support/platform.h"

namespace orvanta {

namespace {

std::optional<std::filesystem::path>& folderSetting() {
  static std::optional<std::filesystem::path> folder;
  return folder;
}

}  // namespace

std::filesystem::path executableFolder() {
  const auto exe = platform::executablePath();
  if (exe.empty()) return {};
  return exe.parent_path();
}

// The reference points into the shared setting, so a later setResourceFolder changes or ends what
// it refers to.
const std::filesystem::path& resourceFolder() {
  auto& folder = folderSetting();
  if (!folder) {
    std::filesystem::path found = executableFolder();
    if (found.empty()) {
      std::error_code ec;
      // A failure here gives an empty path, which is stored too, so the lookup is not repeated.
      found = std::filesystem::current_path(ec);
    }
    folder = std::move(found);
  }
  return *folder;
}

void setResourceFolder(const std::filesystem::path& folder) {
  if (folder.empty()) {
    folderSetting().reset();
  } else {
    folderSetting() = folder;
  }
}

std::filesystem::path get_filename(const std::filesystem::path& relative_path) {
  // An error while testing (a folder that cannot be searched, say) counts as nothing there.
  std::error_code ec;
  if (std::filesystem::exists(relative_path, ec)) return relative_path;
  return resourceFolder() / relative_path;
}

}  // namespace orvanta
