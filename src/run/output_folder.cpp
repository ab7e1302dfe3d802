#include "run/output_folder.h"

#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "support/error.h"
#include "support/numbers.h"
#include "support/paths.h"
#include "support/platform.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStagingMark = ".partial-";
constexpr std::string_view kEarlierMark = ".earlier-";

fs::path besideTarget(const fs::path& target, std::string_view mark, uint64_t process) {
  std::string name = ".";
  name += utf8Of(target.filename());
  name += mark;
  name += std::to_string(process);
  return target.parent_path() / pathFromUtf8(name);
}

// A folder a run leaves beside its target: which target, which kind, which process.
struct RunFolder {
  std::string target;
  bool staging = false;
  uint64_t process = 0;
};

// name when it is exactly such a folder's: "." and "seed_" and a seed as a run names it, the
// mark, and a process id in plain decimal. Anything else is not a run's and is left alone.
std::optional<RunFolder> runFolder(const std::string& name) {
  if (name.rfind(".seed_", 0) != 0) return std::nullopt;
  for (const std::string_view mark : {kStagingMark, kEarlierMark}) {
    const size_t at = name.rfind(mark);
    if (at == std::string::npos) continue;
    const std::string seed = name.substr(6, at - 6);
    const std::string process = name.substr(at + mark.size());
    const std::optional<int64_t> seedValue = parseWholeNumber(seed);
    const std::optional<int64_t> processValue = parseWholeNumber(process, 1);
    if (!seedValue || std::to_string(*seedValue) != seed || !processValue ||
        std::to_string(*processValue) != process) {
      return std::nullopt;
    }
    return RunFolder{name.substr(1, at - 1), mark == kStagingMark,
                     static_cast<uint64_t>(*processValue)};
  }
  return std::nullopt;
}

bool present(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

void removeAll(const fs::path& path) noexcept {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

}  // namespace

void cleanLeftOverRunFolders(const fs::path& folder) {
  const fs::path dir = folder.empty() ? fs::path(".") : folder;
  std::vector<std::pair<fs::path, RunFolder>> found;
  try {
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
      std::optional<RunFolder> left = runFolder(utf8Of(entry.path().filename()));
      // Only folders, never a link to one: nothing is removed through a link.
      if (left && entry.is_directory() && !entry.is_symlink()) {
        found.emplace_back(entry.path(), std::move(*left));
      }
    }
  } catch (const fs::filesystem_error&) {
    return;  // a folder that cannot be listed: the run's own steps say what is wrong with it
  }
  const uint64_t self = platform::processId();
  for (const auto& [path, left] : found) {
    if (left.process != self && platform::processRunning(left.process)) continue;
    const fs::path target = folder / pathFromUtf8(left.target);
    if (!left.staging && !present(target)) {
      std::error_code ec;
      fs::rename(path, target, ec);
      if (!ec) continue;
    }
    removeAll(path);
  }
}

StagedFolder::StagedFolder(fs::path target)
    : target_(std::move(target)),
      staging_(besideTarget(target_, kStagingMark, platform::processId())),
      earlier_(besideTarget(target_, kEarlierMark, platform::processId())) {
  cleanLeftOverRunFolders(target_.parent_path());
  // A plain file of that name is not ours to replace: the run fails and leaves it alone.
  if (present(target_)) {
    require(fs::is_directory(fs::symlink_status(target_)), utf8Of(target_),
            " exists and is not a folder");
  }
  fs::create_directory(staging_);
}

StagedFolder::~StagedFolder() {
  if (!kept_) undo();
}

void StagedFolder::putInPlace() {
  if (present(target_)) {
    platform::renameFolder(target_, earlier_, utf8Of(target_));
    movedEarlier_ = true;
  }
  try {
    platform::renameFolder(staging_, target_, utf8Of(target_));
  } catch (...) {
    if (movedEarlier_) {
      std::error_code ignored;
      fs::rename(earlier_, target_, ignored);
      movedEarlier_ = false;
    }
    throw;
  }
  placed_ = true;
}

void StagedFolder::keep() {
  kept_ = true;
  if (movedEarlier_) removeAll(earlier_);
}

void StagedFolder::undo() noexcept {
  if (kept_) return;
  std::error_code ec;
  if (placed_) {
    // Renamed away first, so that the earlier folder can go back even when something keeps
    // the new one from being removed at once.
    fs::rename(target_, staging_, ec);
    if (ec) removeAll(target_);
    placed_ = false;
  }
  if (movedEarlier_ && !present(target_)) {
    fs::rename(earlier_, target_, ec);
    if (!ec) movedEarlier_ = false;
  }
  removeAll(staging_);
}

std::string StagedFolder::shown(std::string message) const {
  const std::string from = utf8Of(staging_);
  const std::string to = utf8Of(target_);
  for (size_t at = message.find(from); at != std::string::npos;
       at = message.find(from, at + to.size())) {
    message.replace(at, from.size(), to);
  }
  return message;
}

}  // namespace orvanta
