/*
 * Turns the patched files of a ROM into five words. seedHash collects the files in the ROM's
 * order, seedDigest feeds their names and bytes into one SHA-1, and seedHashWords looks up one
 * word for each of the first five digest bytes. The word list, its order and the byte layout of
 * the digest input all shape the result, so a change to one of them gives other words for the same
 * patch.
 */
#include "run/seed_hash.h"

#include <array>
#include <vector>

#include "support/bytes.h"

namespace orvanta {
namespace {

// Short, plain words that read well aloud and differ in more than a letter or two.
constexpr std::array<std::string_view, 256> kWords = {
    "actor",  "adobe",  "agent",  "album",  "alley",  "amber",  "anchor", "ankle",  "apple",
    "apron",  "arena",  "arrow",  "ash",    "atlas",  "aunt",   "autumn", "axe",    "badge",
    "bagel",  "baker",  "ball",   "banjo",  "barn",   "basil",  "bay",    "beach",  "bean",
    "bear",   "bee",    "bell",   "belt",   "bench",  "bike",   "bird",   "blade",  "bloom",
    "boat",   "bolt",   "bone",   "boot",   "bottle", "bowl",   "brain",  "branch", "bread",
    "brick",  "brook",  "broom",  "bubble", "bugle",  "bunny",  "butter", "button", "cactus",
    "cake",   "camel",  "candle", "canoe",  "canyon", "cape",   "carpet", "carrot", "castle",
    "cat",    "cedar",  "chair",  "chalk",  "cherry", "chess",  "chest",  "chick",  "circle",
    "clay",   "cliff",  "cloud",  "clover", "coast",  "coat",   "coffee", "coin",   "comet",
    "copper", "coral",  "corn",   "cotton", "cow",    "crab",   "crane",  "creek",  "crow",
    "crown",  "cup",    "dawn",   "deer",   "desert", "dice",   "dog",    "donkey", "door",
    "dragon", "drum",   "duck",   "dune",   "earth",  "easel",  "echo",   "elbow",  "elk",
    "ember",  "engine", "falcon", "farm",   "fence",  "ferry",  "fiddle", "field",  "fig",
    "fire",   "fish",   "flag",   "flute",  "foam",   "fog",    "forest", "fox",    "frog",
    "frost",  "fudge",  "garlic", "gate",   "gecko",  "giant",  "ginger", "glove",  "goat",
    "goose",  "grape",  "grass",  "guitar", "gull",   "hammer", "harbor", "hat",    "hawk",
    "hazel",  "helmet", "hill",   "hive",   "honey",  "horn",   "horse",  "hut",    "iris",
    "iron",   "island", "ivory",  "jacket", "jam",    "jar",    "jelly",  "judge",  "kettle",
    "key",    "kiwi",   "knee",   "knot",   "ladder", "lamp",   "lemon",  "lily",   "lion",
    "lizard", "llama",  "lodge",  "marble", "meadow", "melon",  "mirror", "mitten", "mole",
    "moon",   "moss",   "moth",   "mouse",  "mule",   "nest",   "net",    "noodle", "oar",
    "ocean",  "olive",  "onion",  "otter",  "owl",    "paddle", "panda",  "paper",  "parrot",
    "peach",  "pebble", "pepper", "piano",  "pigeon", "pillow", "pine",   "pirate", "plum",
    "pond",   "pony",   "quilt",  "rabbit", "radio",  "raft",   "raven",  "reef",   "ribbon",
    "ring",   "river",  "robin",  "rocket", "ruby",   "saddle", "sail",   "salad",  "sand",
    "scarf",  "seal",   "sheep",  "shell",  "ship",   "shoe",   "skate",  "sled",   "snail",
    "sock",   "spoon",  "squid",  "star",   "storm",  "straw",  "sugar",  "table",  "tiger",
    "toast",  "tomato", "train",  "tulip",  "turtle", "violin", "wagon",  "walnut", "whale",
    "wind",   "wolf",   "yarn",   "zebra",
};

// Every word is there and differs from every other; a repeated word would make two hashes
// look alike.
constexpr bool allDifferent(const std::array<std::string_view, 256>& words) {
  // Compares each pair once. The test for empty words matters because an array with fewer than 256
  // initializers still compiles and leaves the rest as empty views.
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i].empty()) return false;
    for (size_t j = i + 1; j < words.size(); ++j) {
      if (words[i] == words[j]) return false;
    }
  }
  return true;
}

// Checked while compiling, so a list that is short or repeats a word does not build.
static_assert(allDifferent(kWords));

// Writes the length as eight bytes, lowest first, whatever the machine's own byte order: 258
// becomes 2, 1 and six zeros.
void putLength(Sha1Stream& sha, uint64_t length) {
  uint8_t bytes[8];
  for (size_t i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(length >> (8 * i));
  sha.update(ByteView(bytes, 8));
}

}  // namespace

Sha1 seedDigest(std::span<const HashedFile> files) {
  Sha1Stream sha;
  for (const HashedFile& file : files) {
    // The lengths mark where each part ends. Without them a file "ab" holding "c" and a file "a"
    // holding "bc" would feed the same bytes to the digest.
    putLength(sha, file.name.size());
    sha.update(bytesOf(file.name));
    putLength(sha, file.bytes.size());
    sha.update(file.bytes);
  }
  return sha.finish();
}

std::string seedHashWords(const Sha1& digest) {
  std::string words;
  for (size_t i = 0; i < 5; ++i) {
    if (i > 0) words += ' ';
    // A digest byte runs from 0 to 255 and the list has 256 words, so the index is in range
    // without a check: bytes 0, 1, 2 give "actor adobe agent". Five bytes make 2^40 combinations.
    words += kWords[digest[i]];
  }
  return words;
}

std::string seedHash(const ROM& rom) {
  // The entries are views of names and bytes held elsewhere, so they are digested before this
  // function returns. With no patched file the digest is that of empty input, which still gives
  // five words.
  std::vector<HashedFile> files;
  for (const CachedFile& file : rom.data()) {
    if (file.isPatched) files.push_back({file.path, file.bytes});
  }
  return seedHashWords(seedDigest(files));
}

}  // namespace orvanta
