// The seed hash: five words that two players compare to learn that they play the same
// randomization. They are taken from a SHA-1 over the files of the patch archive, so they
// differ whenever the game files, the release, the settings or the seed make the patch differ.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "archive/rom.h"
#include "support/sha1.h"

namespace orvanta {

// One file of a patch archive: its name as the archive holds it and its bytes.
struct HashedFile {
  std::string_view name;
  ByteView bytes;
};

// The digest of files in their order: each one's name and bytes, both with their lengths.
Sha1 seedDigest(std::span<const HashedFile> files);
// The five words of a digest, joined by single blanks.
std::string seedHashWords(const Sha1& digest);
// The words of the patch archive that rom would write now (its replaced files, in the
// archive's order).
std::string seedHash(const ROM& rom);

}  // namespace orvanta
