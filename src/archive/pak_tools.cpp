#include "archive/pak_tools.h"

#include <fstream>

#include "formats/pak_entry.h"
#include "support/files.h"
#include "support/paths.h"

namespace orvanta {

std::vector<std::string> listPak(const ROM& rom) {
  std::vector<std::string> lines;
  lines.reserve(rom.entries().size());
  for (const PakEntry& e : rom.entries()) {
    lines.push_back(shownName(e.name) + "\t" + std::to_string(e.size) + "\t" +
                    std::to_string(e.decompSize) + "\t" + (e.isComp != 0 ? "zlib" : "stored"));
  }
  return lines;
}

namespace {

// Compares the inline header at the entry's offset with its index record: every field but
// the tail (encryption flag and block size), which the index record does not keep.
std::optional<std::string> checkInlineHeader(ROM& rom, const PakEntry& e) {
  const uint64_t length = PakEntryRecord::encodedSize(e.isComp != 0, e.blockCount);
  if (e.base < 0 || !inBounds(rom.source().size(), static_cast<uint64_t>(e.base), length)) {
    return "inline header lies outside the archive";
  }
  Bytes header(static_cast<size_t>(length));
  rom.source().read(static_cast<uint64_t>(e.base), header);
  Cursor c(header);
  std::optional<PakEntryRecord> h;
  try {
    h = PakEntryRecord::read(c);
  } catch (const Error&) {
    // A header that does not even read as a record differs from any index record.
  }
  // Outside the try: a digest that cannot be read (the archive changed) is no difference.
  const auto blocks = rom.blocks(e);
  const bool same =
      h && h->offset == 0 && h->size == e.size && h->decompSize == e.decompSize &&
      h->compression == e.isComp && h->sha1 == rom.digest(e) &&
      (e.isComp == 0 || std::equal(h->blocks.begin(), h->blocks.end(), blocks.begin(), blocks.end(),
                                   [](const BlockRange& a, const BlockRange& b) {
                                     return a.start == b.start && a.end == b.end;
                                   }));
  if (!same) return "inline header differs from the index record";
  return std::nullopt;
}

}  // namespace

std::vector<std::string> checkPak(ROM& rom) {
  std::vector<std::string> faults;
  for (const PakEntry& e : rom.entries()) {
    const std::string name = shownName(e.name);
    try {
      if (auto fault = checkInlineHeader(rom, e)) faults.push_back(name + ": " + *fault);
      if (!rom.storedDigestMatches(e)) {
        faults.push_back(name + ": digest does not match the stored bytes");
      }
      // Counted, not kept: checking needs no memory for the files.
      const uint64_t size = rom.inflatedSize(e);
      if (size != static_cast<uint64_t>(e.decompSize)) {
        faults.push_back(name + ": holds " + std::to_string(size) + " bytes, the index says " +
                         std::to_string(e.decompSize));
      }
    } catch (const TooMuchWork& err) {
      faults.push_back(name + ": " + err.what());
      break;  // every entry after it would fail the same way
    } catch (const Error& err) {
      faults.push_back(name + ": " + err.what());
    }
  }
  return faults;
}

std::optional<std::filesystem::path> entryPathBelow(const std::filesystem::path& dir,
                                                    std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return std::nullopt;
  if (name.size() >= 2 && name[1] == ':') return std::nullopt;  // a drive letter
  std::filesystem::path relative;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (part.find('\0') != std::string_view::npos) return std::nullopt;
    if (!part.empty() && part != ".") relative /= pathFromUtf8(part);
    start = end + 1;
  }
  if (relative.empty()) return std::nullopt;
  return dir / relative;
}

ExtractResult extractAll(ROM& rom, const std::filesystem::path& dir, bool force) {
  ExtractResult result;
  result.faults = checkPak(rom);
  if (!result.faults.empty() && !force) return result;

  std::filesystem::create_directories(dir);
  const std::filesystem::path root = std::filesystem::canonical(dir);
  // True when path, with every link resolved, still lies below the target folder: a link
  // already inside it must not carry a write, or a new folder, elsewhere.
  const auto staysBelow = [&](const std::filesystem::path& path) {
    const std::filesystem::path real = std::filesystem::weakly_canonical(path);
    auto r = root.begin();
    auto p = real.begin();
    for (; r != root.end(); ++r, ++p) {
      if (p == real.end() || *p != *r) return false;
    }
    return true;
  };
  for (const PakEntry& e : rom.entries()) {
    const auto target = entryPathBelow(dir, e.name);
    if (!target) {
      result.refused.push_back("refused " + shownName(e.name) +
                               ": the name is absolute or leaves the target folder");
      continue;
    }
    // A name too long for the system, a file where a folder should go, a folder that cannot be
    // written to: this entry is not written, the others are.
    const auto notWritten = [&](const std::string& reason) {
      result.refused.push_back("not written " + shownName(e.name) + ": " + reason);
    };
    try {
      // Checked before any folder is made: creating the parents would already follow a link.
      if (!staysBelow(target->parent_path()) ||
          (std::filesystem::create_directories(target->parent_path()),
           std::filesystem::is_symlink(*target) || !staysBelow(*target))) {
        result.refused.push_back("refused " + shownName(e.name) +
                                 ": a link would carry it out of the target folder");
        continue;
      }
    } catch (const std::filesystem::filesystem_error& err) {
      notWritten(err.code().message());
      continue;
    }
    Bytes bytes;
    try {
      bytes = rom.readEntry(e);
    } catch (const Error& err) {
      if (!force) throw Error(shownName(e.name) + ": " + err.what());
      result.refused.push_back("not written " + shownName(e.name) + ": " + err.what());
      continue;
    }
    try {
      writeFileAtomically(*target, bytes);
    } catch (const Error& err) {
      notWritten(shownName(err.what()));  // the message holds the entry's name as a path
      continue;
    }
    ++result.written;
  }
  return result;
}

}  // namespace orvanta
