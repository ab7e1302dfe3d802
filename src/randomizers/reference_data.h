// The reference data files beside the program (json/ability.json, json/chests.json, ...): what
// the game's tables do not say about treasure slots, skill sets, capture skills and weapons.
#pragma once

#include <string>
#include <string_view>

#include "support/hjson.h"

namespace orvanta {

// Reads the file that relativePath names ("json/chests.json"), found through get_filename,
// whole into an ordered mapping with its keys in file order. Throws an Error naming the file
// when it cannot be opened or parsed, or does not hold an object.
ordered_json loadReference(std::string_view relativePath);

// The field of a reference entry; throws an Error naming the file, the key and the field
// when the entry or the field is missing.
const ordered_json& referenceField(const ordered_json& data, std::string_view file,
                                   std::string_view key, std::string_view field);

// The field of an entry already found (the value of key in file); throws an Error naming the
// file, the key and the field when the entry is no object or the field is missing.
const ordered_json& entryField(const ordered_json& entry, std::string_view file,
                               std::string_view key, std::string_view field);

// How runs and `check` word a slot of the skill set shuffle that is no job skill set: the
// set table lacks the row ("AbilitySetData: "<slot>": " + kSetRowMissing), or the ability
// file lacks the entry of the row's first ability ("<file>: "<ability>": " +
// firstAbilityMissing(slot)).
inline constexpr std::string_view kSetRowMissing = "expected this job skill set row, found none";
std::string firstAbilityMissing(std::string_view slot);

}  // namespace orvanta
