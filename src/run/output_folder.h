// Where a run writes: its output folder "seed_<seed>" is written beside itself, in a staging
// folder of the same parent named ".seed_<seed>.partial-<process id>", and put in place only
// when complete. An earlier folder of that name is then moved aside, to
// ".seed_<seed>.earlier-<process id>", the staging folder renamed to the name, and the earlier
// one removed once the run keeps the new one; until then the earlier one can be put back. A run
// that fails or is stopped therefore leaves the earlier folder as it was, or no folder where
// there was none. What a run killed outright leaves of these folders is cleaned by the next run
// in the same folder; a folder of a process that is still running is never touched.
#pragma once

#include <filesystem>
#include <string>

namespace orvanta {

class StagedFolder {
 public:
  // Cleans what runs that are no longer running left beside target, refuses a target that
  // exists and is no folder (a plain file, a link: left alone, "<target> exists and is not a
  // folder"), and creates the staging folder.
  explicit StagedFolder(std::filesystem::path target);
  // Undoes whatever keep() has not made final.
  ~StagedFolder();
  StagedFolder(const StagedFolder&) = delete;
  StagedFolder& operator=(const StagedFolder&) = delete;

  // The staging folder, where the run writes.
  const std::filesystem::path& path() const { return staging_; }
  // The output folder as the player knows it.
  const std::filesystem::path& target() const { return target_; }

  // Moves an earlier folder of the target's name aside and the staging folder to the name.
  // Throws Error naming the target when either cannot be done; the earlier folder is then back
  // in place.
  void putInPlace();
  // Makes the new folder final: the earlier one is removed (what cannot be removed now is
  // cleaned by a later run).
  void keep();
  // The earlier state again: after putInPlace the new folder is taken away and the earlier one
  // put back; before it the staging folder is removed. Never throws; what cannot be undone now
  // is undone by a later run.
  void undo() noexcept;

  // message with each mention of the staging folder naming the target instead, as the player
  // knows the files of the run.
  std::string shown(std::string message) const;

 private:
  std::filesystem::path target_;
  std::filesystem::path staging_;
  std::filesystem::path earlier_;
  bool placed_ = false;
  bool movedEarlier_ = false;
  bool kept_ = false;
};

// Cleans the staging and earlier folders that runs which are no longer running (or this
// process, whose runs follow one another) left in folder: a staging folder is removed; an
// earlier folder goes back to its name when nothing holds it, else it is removed.
void cleanLeftOverRunFolders(const std::filesystem::path& folder);

}  // namespace orvanta
