/*
 * Turns generated rows into data tables, encodes each table as a .uasset and .uexp pair, and packs
 * the pairs with filler entries into one archive for the PC edition or two for the console
 * edition. The table functions only build DataTable values; addTable encodes them, and archive
 * sorts the collected entries, rejects duplicate names and writes the pak bytes. The console
 * update is derived from the base entries, so it must be filled before the base is handed to
 * archive. Filler bytes come from fixed seeds, so the order of draws is part of the result.
 * Nothing touches the disk until writeSampleGame.
 */
#include "sample/sample_game.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "archive/pak_writer.h"
#include "asset/package_writer.h"
#include "formats/counted_string.h"
#include "sample/sample_content.h"
#include "support/error.h"
#include "support/files.h"
#include "support/paths.h"
#include "tables/game_schema.h"

namespace orvanta {

// Callers append folder names directly to this root, so it must end in a slash. Its first path
// component also names the folder that takes the Config entries.
std::string sampleContentRoot(Edition edition) {
  return (edition == Edition::pc ? schema::kPcEdition : schema::kConsoleEdition).contentRoot();
}

namespace {

using namespace package;
using sample::Content;

// ------------------------------------------------------------------ names

// A name as the engine stores it: a trailing "_<digits>" without a leading zero (or "_0") is
// kept as a number beside the base string, so "BT_ABI_249" is "BT_ABI" with number 250 while
// "BT_ABI_049" and "JOB00_ABI_01" are stored whole.
NameRef N(std::string_view text) {
  // Only the last underscore counts. The base before it and the digits after it must both be
  // non-empty, so "_5" and "ABC_" are stored whole.
  const size_t cut = text.rfind('_');
  if (cut != std::string_view::npos && cut > 0 && cut + 1 < text.size()) {
    const std::string_view digits = text.substr(cut + 1);
    // Nine digits are at most 999999999, which fits both std::stoul and uint32_t. A longer run of
    // digits stays part of the text.
    const bool numeric =
        digits.size() <= 9 && std::all_of(digits.begin(), digits.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c)) != 0;
        });
    // A leading zero would be lost in a number: "X_01" would read back as "X_1". A lone "0" has no
    // such problem and is split off.
    if (numeric && (digits.size() == 1 || digits[0] != '0')) {
      return NameRef::numbered(std::string(text.substr(0, cut)),
                               static_cast<uint32_t>(std::stoul(std::string(digits))));
    }
  }
  return NameRef(std::string(text));
}

// The 64-bit FNV-1a hash with a selectable start value; the multiplication wraps by design. The
// cast to uint8_t keeps the result the same whether plain char is signed or not.
uint64_t fnv(std::string_view text, uint64_t basis) {
  uint64_t h = basis;
  for (char c : text) h = (h ^ static_cast<uint8_t>(c)) * 0x100000001B3ull;
  return h;
}

// 32 upper-case hexadecimal digits derived from text: the GUID part of property names and the
// keys of text records.
std::string hex32(std::string_view text) {
  // Room for 32 digits and the terminating null.
  char buffer[33];
  // One hash yields only 16 digits, so the text is hashed twice from different start values. The
  // zero padding in the format keeps the length at 32 even when a hash is small.
  std::snprintf(buffer, sizeof buffer, "%016llX%016llX",
                static_cast<unsigned long long>(fnv(text, 0xCBF29CE484222325ull)),
                static_cast<unsigned long long>(fnv(text, 0x84222325CBF29CE4ull)));
  return buffer;
}

// The object name of a table's package.
std::string packageName(const schema::TablePath& table) { return std::string(table.objectName()); }

// A property name of an editor-made struct: "<base>_<id>_<32 hex digits>".
std::string prop(std::string_view base, int id) {
  // The digits are hashed from the base and the id together, so prop("ItemID", 2) gives
  // "ItemID_2_" and the same 32 digits on every run. Changing either argument changes the whole
  // name.
  const std::string head = std::string(base) + "_" + std::to_string(id);
  return head + "_" + hex32(head);
}

// ------------------------------------------------------------------ tables

// The value of a text record: flags, history type 0, an empty namespace, a 32-digit key and the
// source string (8-bit, or 16-bit for the few rows that carry a character beyond ASCII).
Bytes textValue(const sample::TextRow& row) {
  // The parts are written in the order a reader consumes them, with no padding between them, so
  // neither the order nor a width can change alone.
  Bytes v;
  le::append(v, 0, 4);
  v.push_back(0);
  CountedString::writeEmpty(v);
  // The key depends on the row name alone, so a row whose text differs between the older and the
  // newest table keeps its key.
  CountedString::write(v, hex32(row.row));
  if (!row.utf16) {
    CountedString::write(v, row.text);
  } else {
    // Widens byte by byte, which is right only because the row text is ASCII; a multi-byte UTF-8
    // character would be split into separate code units.
    std::u16string text(row.text.begin(), row.text.end());
    // The ellipsis, U+2026, is what makes the 16-bit form necessary. The stored text is therefore
    // longer than row.text by a space and this character.
    text += u" \u2026";
    CountedString::writeUtf16(v, text);
  }
  return v;
}

// The object name is a parameter because the same builder serves the main table and the language
// tables, which are named differently.
DataTable gameTextTable(const std::string& objectName, const std::vector<sample::TextRow>& rows) {
  DataTable t{.objectName = objectName, .rowStruct = "GameTextData"};
  t.rows.reserve(rows.size());
  for (const sample::TextRow& row : rows) {
    t.rows.push_back({N(row.row), {{schema::gametext::kText, TextProp{textValue(row)}}}});
  }
  return t;
}

DataTable talkTable(const std::string& objectName, const std::vector<sample::TalkRow>& rows) {
  DataTable t{.objectName = objectName, .rowStruct = "TalkData"};
  t.rows.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const sample::TalkRow& row = rows[i];
    // The text is a string array with a single element, not a plain string. WindowType runs 0, 1,
    // 2, 0 with the row index.
    t.rows.push_back({N(row.row),
                      {{"SpeakerID", NameProp{N(row.speaker)}},
                       {schema::talk::kText, ArrayProp{StrArray{{row.text}}}},
                       {"WindowType", ByteProp{"None", static_cast<uint8_t>(i % 3)}},
                       {"VoiceID", NameProp{"None"}}}});
  }
  return t;
}

DataTable itemTable(const std::vector<sample::Item>& items) {
  DataTable t{.objectName = packageName(schema::items::kTable), .rowStruct = "ItemData"};
  t.rows.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const sample::Item& item = items[i];
    // Only categories 2 to 4 get any flags, and there two of three are set, shifted by the row
    // index: row 0 begins 0, 1, 1, 0 and row 1 begins 1, 1, 0, 1. Other items keep twelve zeros.
    std::vector<uint8_t> equip(12);
    for (size_t j = 0; j < 12; ++j)
      equip[j] = item.category >= 2 && item.category <= 4 && (i + j) % 3 != 0;
    // ItemID is the row's position plus one, so inserting an item renumbers those after it.
    // ParamBonus is filled from the position too: index 8 gives 1, 0, 3, 0.
    Fields f = {
        {prop("ItemID", 2), IntProp{static_cast<int32_t>(i + 1)}},
        {schema::items::kNameId, NameProp{N(item.nameRow)}},
        {prop("DetailID", 119), NameProp{N(item.detailRow)}},
        {schema::items::kSellPrice, IntProp{item.sellPrice}},
        {prop("Category", 121),
         EnumProp{"EITEM_CATEGORY", schema::enumerator("EITEM_CATEGORY", item.category)}},
        {schema::items::kBuyPrice, IntProp{item.buyPrice}},
        {prop("Rarity", 125), ByteProp{"None", static_cast<uint8_t>(item.rarity)}},
        {prop(schema::items::kKeyItemBase, 127), BoolProp{static_cast<uint8_t>(item.keyItem)}},
        {prop("Icon", 130), ObjectProp{0}},
        {prop("EquipJob", 133), ArrayProp{BoolArray{equip}}},
        {prop("ParamBonus", 136),
         ArrayProp{IntArray{{static_cast<int32_t>(i % 7), 0, static_cast<int32_t>(i % 5), 0}}}},
    };
    // Only items of category 0 carry UseEffect, so rows of this table differ in their number of
    // properties and a reader cannot count on a fixed layout. Index 10 gives effect type 2 and
    // value 50 * (1 + 1) = 100.
    if (item.category == 0) {
      f.push_back(
          {prop("UseEffect", 140),
           ArrayProp{StructArray{"ItemEffect",
                                 {},
                                 {{{"EffectType", IntProp{static_cast<int32_t>(i % 4)}},
                                   {"Value", IntProp{static_cast<int32_t>(50 * (i % 9 + 1))}}}}}}});
    }
    t.rows.push_back({N(item.row), std::move(f)});
  }
  return t;
}

// Yields the 12 raw bytes of three floats, x first. The small multiples of 12.5 passed here are
// exact in a float, so the bytes do not depend on rounding.
Bytes vector3(int x, int y, int z) {
  Bytes out;
  for (int v : {x, y, z}) {
    const float f = static_cast<float>(v) * 12.5f;
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);  // the float's bytes, as the game stores them
    le::append(out, bits, 4);
  }
  return out;
}

DataTable objectTable(const std::vector<sample::FieldObject>& objects) {
  DataTable t{.objectName = packageName(schema::objects::kTable), .rowStruct = "ObjectData"};
  t.rows.reserve(objects.size());
  for (size_t i = 0; i < objects.size(); ++i) {
    const sample::FieldObject& o = objects[i];
    const int n = static_cast<int>(i);
    // The object type is narrowed to one byte, so a value above 255 would lose its high bits,
    // while the comparisons below use the full value. Treasures get gimmick type 1 and an event
    // flag of 10000 plus their index, which no other row shares; the rest cycle through types 2 to
    // 6 with flag 0.
    Fields f = {
        {"MapID", IntProp{o.mapId}},
        {schema::objects::kObjectType, ByteProp{"None", static_cast<uint8_t>(o.objectType)}},
        {schema::objects::kIsMoney, BoolProp{static_cast<uint8_t>(o.isMoney)}},
        {schema::objects::kItemLabel, NameProp{N(o.label)}},
        {schema::objects::kItemCount, IntProp{o.count}},
        {"Position", StructProp{"Vector", {}, {}, vector3(n % 97, n % 89, n % 13)}},
        {"Rotation", StructProp{"Rotator", {}, {}, vector3(0, (n * 45) % 360, 0)}},
        {"GimmickType",
         EnumProp{
             "EGIMMICK_TYPE",
             schema::enumerator("EGIMMICK_TYPE",
                                o.objectType == schema::objects::kNoTreasure ? 2 + n % 5 : 1)}},
        {"EventFlag", IntProp{o.objectType == schema::objects::kNoTreasure ? 0 : 10000 + n}},
        {"Model", ObjectProp{0}},
    };
    // Every fourth row, from the first on, has one more property, so the row length varies here as
    // well.
    if (i % 4 == 0) f.push_back({"Tags", ArrayProp{NameArray{{"Field", N(o.row)}}}});
    t.rows.push_back({N(o.row), std::move(f)});
  }
  return t;
}

DataTable purchaseTable(const std::vector<sample::Purchase>& purchases) {
  DataTable t{.objectName = packageName(schema::purchases::kTable),
              .rowStruct = "PurchaseItemData"};
  t.rows.reserve(purchases.size());
  for (size_t i = 0; i < purchases.size(); ++i) {
    const sample::Purchase& p = purchases[i];
    // The shop label is the row name up to its last underscore: "AB_CD_03" gives "AB_CD". A name
    // without an underscore is taken whole, because substr accepts npos as a length.
    const std::string shop = p.row.substr(0, p.row.rfind('_'));
    // PurchaseType is derived from the NPC name: 1 when there is one, 0 for shop goods. The label
    // comes from the row name and not from the shop field, so renaming a row moves it to another
    // shop.
    t.rows.push_back(
        {N(p.row),
         {{"ShopLabel", NameProp{N(shop)}},
          {schema::purchases::kItemLabel, NameProp{N(p.label)}},
          {schema::purchases::kPrice, IntProp{p.price}},
          {"Stock", IntProp{p.stock}},
          {schema::purchases::kArrivalStatus, IntProp{p.arrivalStatus}},
          {schema::purchases::kProperSteal, IntProp{p.properSteal}},
          {"PurchaseType",
           EnumProp{"EPURCHASE_TYPE", schema::enumerator("EPURCHASE_TYPE", p.npc.empty() ? 0 : 1)}},
          {"IsHidden", BoolProp{0}}}});
  }
  return t;
}

// Ids step by 3 from idBase: 2, 5, 8 for characters and 50, 53, 56 for jobs. The same stat thus
// has a different property name in the two tables, and a lookup must go by the base name. Values
// are stored signed, so they must stay below 2^31.
StructProp statsStruct(const sample::StatsBlock& stats, int idBase) {
  Fields fields;
  for (size_t s = 0; s < stats.size(); ++s) {
    fields.push_back({prop(schema::kStatNames[s], idBase + 3 * static_cast<int>(s)),
                      IntProp{static_cast<int32_t>(stats[s])}});
  }
  return StructProp{"StatusParameter", {}, std::move(fields), std::nullopt};
}

DataTable characterTable(const std::vector<sample::Character>& characters) {
  DataTable t{.objectName = packageName(schema::characters::kTable),
              .rowStruct = "PlayableCharacterData"};
  for (const sample::Character& pc : characters) {
    // Labels and counts become two parallel arrays, matched by index. Free slots, with count 0,
    // are copied too; dropping them from one array would shift the later items against their
    // counts.
    std::vector<NameRef> labels;
    for (const std::string& label : pc.itemLabels) labels.push_back(N(label));
    std::vector<int32_t> counts(pc.itemCounts.begin(), pc.itemCounts.end());
    t.rows.push_back({N(pc.row),
                      {{prop("CharacterName", 12), NameProp{N(pc.nameRow)}},
                       {prop("FirstJob", 20),
                        EnumProp{"EJOB_TYPE", schema::enumerator("EJOB_TYPE", pc.firstJob)}},
                       {schema::characters::kStats, statsStruct(pc.stats, 2)},
                       {schema::characters::kItemLabels, ArrayProp{NameArray{labels}}},
                       {schema::characters::kItemCounts, ArrayProp{IntArray{counts}}},
                       {prop("Model", 185), ObjectProp{0}},
                       {prop("LearnedFlags", 190), ArrayProp{BoolArray{{1, 0, 0, 1}}}}}});
  }
  return t;
}

DataTable jobTable(const std::vector<sample::Job>& jobs) {
  DataTable t{.objectName = packageName(schema::jobs::kTable), .rowStruct = "JobData"};
  for (size_t i = 0; i < jobs.size(); ++i) {
    const sample::Job& job = jobs[i];
    // Pairs support[k] with supportParams[k], which is stored as JobLevel, so the order of the
    // four entries must be the same in both arrays of the job.
    std::vector<Fields> support;
    for (size_t k = 0; k < 4; ++k) {
      support.push_back({{prop("AbilityLabel", 3), NameProp{N(job.support[k])}},
                         {prop("JobLevel", 6), IntProp{job.supportParams[k]}},
                         {prop("IsHidden", 9), BoolProp{0}}});
    }
    // The bool flags are widened to one byte each, 0 or 1, the element type that the array
    // property is given.
    std::vector<uint8_t> weapons(job.weapons.begin(), job.weapons.end());
    std::vector<NameRef> sets;
    for (const std::string& set : job.skillSets) sets.push_back(N(set));
    t.rows.push_back(
        {N(job.row),
         {{prop("JobNameID", 3), NameProp{N(job.nameRow)}},
          {schema::jobs::kStats, statsStruct(job.stats, 50)},
          {prop("JobCategory", 12),
           EnumProp{"EJOB_CATEGORY", schema::enumerator("EJOB_CATEGORY", job.advanced ? 1 : 0)}},
          {prop("IsAdvanced", 15), BoolProp{static_cast<uint8_t>(job.advanced)}},
          {prop("EquipWeapon", 30), ArrayProp{BoolArray{weapons}}},
          {prop("AbilitySets", 35), ArrayProp{NameArray{sets}}},
          {schema::jobs::kJPCost,
           ArrayProp{IntArray{std::vector<int32_t>(job.jpCosts.begin(), job.jpCosts.end())}}},
          {schema::jobs::kSupport, ArrayProp{StructArray{"JobSupportAbilityData", {}, support}}},
          {prop("Icon", 50), ObjectProp{0}}}});
  }
  return t;
}

DataTable abilitySetTable(const std::vector<sample::AbilitySet>& sets) {
  DataTable t{.objectName = packageName(schema::abilitySets::kTable),
              .rowStruct = "AbilitySetData"};
  t.rows.reserve(sets.size());
  for (size_t i = 0; i < sets.size(); ++i) {
    const sample::AbilitySet& set = sets[i];
    // The four abilities are separate properties, not an array; their index is the boost level, 0
    // to 3. SortOrder follows the row position, and only icon 1 marks a weapon skill.
    t.rows.push_back(
        {N(set.row),
         {{prop("SetName", 3), NameProp{N(set.nameRow)}},
          {schema::abilitySets::kAbilities[0], NameProp{N(set.abilities[0])}},
          {schema::abilitySets::kAbilities[1], NameProp{N(set.abilities[1])}},
          {schema::abilitySets::kAbilities[2], NameProp{N(set.abilities[2])}},
          {schema::abilitySets::kAbilities[3], NameProp{N(set.abilities[3])}},
          {prop("SortOrder", 24), IntProp{static_cast<int32_t>(i)}},
          {schema::abilitySets::kMenuIcon,
           ByteProp{schema::abilitySets::kIconEnum,
                    NameRef(schema::enumerator(schema::abilitySets::kIconEnum, set.icon))}},
          {prop("IsWeaponSkill", 28), BoolProp{static_cast<uint8_t>(set.icon == 1)}}}});
  }
  return t;
}

DataTable abilityTable(const std::vector<sample::Ability>& abilities) {
  DataTable t{.objectName = packageName(schema::abilities::kTable), .rowStruct = "AbilityData"};
  t.rows.reserve(abilities.size());
  for (size_t i = 0; i < abilities.size(); ++i) {
    const sample::Ability& a = abilities[i];
    const auto n = static_cast<int32_t>(i);
    // Enumerated values are stored by enumerator name, looked up from the index, except the
    // target, which is a plain byte. HitCount and EffectValues are derived from the row index:
    // index 52 gives 2 hits and the values 2, 0, 100.
    Fields f = {
        {schema::abilities::kDisplayName, NameProp{N(a.nameRow)}},
        {schema::abilities::kDetail, NameProp{N(a.detailRow)}},
        {prop("AbilityType", 8),
         EnumProp{"EABILITY_TYPE", schema::enumerator("EABILITY_TYPE", a.abilityType)}},
        {prop("TargetType", 15), ByteProp{"None", static_cast<uint8_t>(a.target)}},
        {prop("Attribute", 31),
         ArrayProp{ByteArray{{NameRef(schema::enumerator("EATTRIBUTE_TYPE", a.attribute))}}}},
        {prop("HitCount", 44), IntProp{1 + n % 3}},
        {prop("EffectValues", 60), ArrayProp{IntArray{{n % 50, 0, 100}}}},
        {prop("AnimLabels", 77),
         ArrayProp{StrArray{{"AN_" + a.row + "_Start", "AN_" + a.row + "_Hit"}}}},
        {schema::abilities::kCostValue, IntProp{a.cost}},
        {schema::abilities::kCostType,
         ByteProp{schema::abilities::kCostTypeEnum,
                  NameRef(schema::enumerator(schema::abilities::kCostTypeEnum, a.costType))}},
        {schema::abilities::kDependWeapon, BoolProp{static_cast<uint8_t>(a.dependWeapon)}},
        {schema::abilities::kRestrictWeapon,
         ByteProp{schema::abilities::kWeaponEnum,
                  NameRef(schema::enumerator(schema::abilities::kWeaponEnum, a.restrictWeapon))}},
        {schema::abilities::kAbilityRatio, IntProp{a.ratio}},
        {prop("Icon", 160), ObjectProp{0}},
        {prop("CanBoost", 170), BoolProp{static_cast<uint8_t>(a.abilityType < 5)}},
    };
    // Only abilities of type 5 carry SubEffects, and they are also outside the CanBoost test,
    // which needs a type below 5. Index 10 gives effect type 4 lasting 2 turns.
    if (a.abilityType == 5) {
      f.push_back({prop("SubEffects", 90),
                   ArrayProp{StructArray{
                       "AbilityEffect",
                       {},
                       {{{"EffectType", IntProp{n % 6}}, {"Turns", IntProp{1 + n % 3}}}}}}});
    }
    t.rows.push_back({N(a.row), std::move(f)});
  }
  return t;
}

// Small tables of the same names elsewhere in the tree, and the other languages' texts.
DataTable enemyJobTable() {
  // Shares its object name with the main job table, but has another row struct and lies in the
  // Enemy folder. Code that looks for a table by file name alone would meet both.
  DataTable t{.objectName = packageName(schema::jobs::kTable), .rowStruct = "EnemyJobData"};
  for (int i = 1; i <= 20; ++i) {
    t.rows.push_back({N("eENEMY_JOB_" + std::to_string(i)),
                      {{"Level", IntProp{i}}, {"Weakness", ArrayProp{IntArray{{i % 6, i % 7}}}}}});
  }
  return t;
}

DataTable enemyAbilityTable() {
  DataTable t{.objectName = packageName(schema::abilities::kTable),
              .rowStruct = "EnemyAbilityData"};
  // Row and ability numbers run in step, EN_AI_1 with EN_ABI_1001. The rate runs from 10 to 90 and
  // is 0 in every tenth row.
  for (int i = 1; i <= 40; ++i) {
    t.rows.push_back({N("EN_AI_" + std::to_string(i)),
                      {{"Ability", NameProp{N("EN_ABI_" + std::to_string(1000 + i))}},
                       {"Rate", IntProp{10 * (i % 10)}}}});
  }
  return t;
}

// ------------------------------------------------------------------ other entries

class Filler {
 public:
  // Fills the whole pool once, so that later entries need only a copy of a slice. The pool starts
  // at full size, which lets the loop write in place.
  explicit Filler(uint64_t seed) : dice_(seed), pool_(kPoolSize) {
    // A pool of bytes that compress moderately, sliced into the entries.
    const std::string_view words[] = {"Mesh",   "Texture", "Material", "Bone",  "Socket", "Vertex",
                                      "Normal", "Tangent", "LOD",      "Sound", "Wave",   "Cue"};
    for (size_t at = 0; at < kPoolSize;) {
      // One draw decides the whole piece. Seven times out of eight it is a word, which repeats and
      // compresses; otherwise it is six bytes of the draw itself, which hardly do. Dividing by 8
      // before choosing the word keeps that choice apart from the first test.
      const uint64_t r = next();
      Bytes chunk = le::encode(r, 6);
      // The view may point into chunk, so chunk has to be a named variable that lives until the
      // copy below.
      const ByteView piece = r % 8 != 0 ? bytesOf(words[r / 8 % 12]) : ByteView(chunk);
      // Cuts the last piece short so that it ends exactly at the end of the pool.
      const size_t n = std::min(piece.size(), kPoolSize - at);
      std::copy_n(piece.begin(), n, pool_.begin() + static_cast<ptrdiff_t>(at));
      at += n;
    }
  }

  // size, bytes and direct callers share this one sequence. An extra draw anywhere changes the
  // contents of the entries made after it.
  uint64_t next() { return dice_.next(); }

  // Out of 1000 draws on average, 40 give an empty entry, 600 give 16 to 255 bytes, 300 give 256
  // to 1023, 58 give 1024 to 8191, and 2 give one block to just under three.
  size_t size() {
    const uint64_t r = next() % 1000;
    if (r < 40) return 0;
    if (r < 640) return 16 + next() % 240;
    if (r < 940) return 256 + next() % 768;
    if (r < 998) return 1024 + next() % 7168;
    return kPakBlockSize + next() % (2 * kPakBlockSize);  // several blocks
  }

  // n must be smaller than the pool: an equal size would divide by zero, a larger one would wrap.
  // A draw is spent even when n is 0. Slices of different entries may overlap.
  Bytes bytes(size_t n) {
    const size_t at = next() % (kPoolSize - n);
    return Bytes(pool_.begin() + static_cast<ptrdiff_t>(at),
                 pool_.begin() + static_cast<ptrdiff_t>(at + n));
  }

 private:
  // Larger than the largest entry.
  static constexpr size_t kPoolSize = 1 << 18;
  sample::Dice dice_;
  Bytes pool_;
};

// An archive entry before packing: its full path from the archive root, its own copy of the bytes,
// and whether the writer is to compress it.
struct Entry {
  std::string name;
  Bytes bytes;
  bool compressed;
};

// Goes by the file suffix, case included. Anything not listed, such as .uexp, .ubulk and .umap, is
// compressed.
bool compressedByDefault(std::string_view path) {
  return !(path.ends_with(".uasset") || path.ends_with(".ini") || path.ends_with(".mp4"));
}

// At least count entries of assets the program never opens, in groups as the cook writes them.
std::vector<Entry> fillerEntries(const std::string& game, size_t count) {
  Filler filler(0x53414D504C45ull);
  std::vector<Entry> out;
  // The count is tested only between groups. The largest group, a character, adds 10 entries, so
  // the list can pass count by up to 9; with a count of 0 the three Config files remain.
  out.reserve(count + 16);
  // The flag is worked out first because the path is moved away in the next statement. The size
  // has been drawn by the caller by then, so an entry's size draw comes before its content draw.
  auto add = [&](std::string path, size_t size) {
    const bool compressed = compressedByDefault(path);
    out.push_back({std::move(path), filler.bytes(size), compressed});
  };
  for (const char* ini : {"DefaultEngine.ini", "DefaultGame.ini", "DefaultInput.ini"}) {
    // The Config folder lies beside the content folder, so only the first component of the root is
    // used. Sizes run from 200 to 999 bytes.
    add(std::string(game.substr(0, game.find('/'))) + "/Config/" + ini, 200 + filler.next() % 800);
  }
  const char* const characterKinds[] = {"Player", "NPC", "Enemy", "Boss", "Monster"};
  const char* const regions[] = {"Cliff", "Desert", "Forest", "Mountain",
                                 "Plain", "River",  "Sea",    "Snow"};
  const char* const mapParts[] = {"P", "Geo", "Light", "Sound", "Event"};
  // The longest name, "BP_Gimmick_" with a 20-digit number, needs 31 characters and the
  // terminating null.
  char id[32];
  // g % 8 picks the kind and n = g / 8 counts within it, so names of one kind never repeat, as
  // archive requires. For example, g = 17 gives n = 2 in case 1, the map Forest00.
  for (size_t g = 0; out.size() < count; ++g) {
    const size_t n = g / 8;
    switch (g % 8) {
      case 0: {
        const char* kind = characterKinds[n % 5];
        std::snprintf(id, sizeof id, "%s_%04zu", kind, n);
        const std::string dir = game + "Character/" + kind + "/" + id + "/";
        for (const char* ext : {".uasset", ".uexp"})
          add(dir + "Mesh/SK_" + id + ext, filler.size());
        for (const char* tex : {"_D", "_N"}) {
          for (const char* ext : {".uasset", ".uexp", ".ubulk"}) {
            add(dir + "Texture/T_" + id + tex + ext, filler.size());
          }
        }
        for (const char* ext : {".uasset", ".uexp"})
          add(dir + "Anim/A_" + id + "_Idle" + ext, filler.size());
        break;
      }
      case 1: {
        std::snprintf(id, sizeof id, "%s%02zu", regions[n % 8], n / 8 % 100);
        const std::string dir = game + "Maps/" + regions[n % 8] + "/" + id + "/";
        // Eight regions with 100 numbers each make 800 maps. Larger n returns to the same folders
        // with another part, and a number is added to keep names distinct: n = 800 gives
        // Cliff00_Geo0, and n = 4805 gives River00_Geo1.
        const std::string part = std::string(id) + "_" + mapParts[n / 800 % 5] +
                                 (n >= 800 ? std::to_string(n / 4000) : "");
        add(dir + part + ".umap", filler.size());
        for (const char* ext : {".uasset", ".uexp", ".ubulk"})
          add(dir + part + "_BuiltData" + ext, filler.size());
        break;
      }
      case 2:
        std::snprintf(id, sizeof id, "SE_%05zu", n);
        for (const char* ext : {".uasset", ".uexp", ".ubulk"})
          add(game + "Sound/SE/" + id + ext, filler.size());
        break;
      case 3:
        std::snprintf(id, sizeof id, "T_UI_%05zu", n);
        for (const char* ext : {".uasset", ".uexp"})
          add(game + "UI/Texture/" + id + ext, filler.size());
        break;
      case 4:
        std::snprintf(id, sizeof id, "P_%05zu", n);
        for (const char* ext : {".uasset", ".uexp"})
          add(game + "Effect/Particle/" + id + ext, filler.size());
        break;
      case 5:
        std::snprintf(id, sizeof id, "BP_Gimmick_%05zu", n);
        for (const char* ext : {".uasset", ".uexp"})
          add(game + "Blueprint/Field/" + id + ext, filler.size());
        break;
      case 6:
        std::snprintf(id, sizeof id, "M_Engine_%05zu", n);
        for (const char* ext : {".uasset", ".uexp"}) {
          add(std::string("Engine/Content/EngineMaterials/") + id + ext, filler.size());
        }
        break;
      default:
        std::snprintf(id, sizeof id, "MV_%04zu.mp4", n);
        // Movies are streamed from elsewhere in the shipped game: most entries are empty.
        add(game + "Movies/" + id, n % 4 == 0 ? filler.size() : 0);
        break;
    }
  }
  return out;
}

// The other languages' text tables: small, never opened by the program.
void addLanguageTables(const std::string& game, std::vector<Entry>& entries) {
  for (const char* language : {"JP", "FR", "DE"}) {
    std::vector<sample::TextRow> text;
    std::vector<sample::TalkRow> talk;
    for (int i = 1; i <= 300; ++i) {
      text.push_back({"SYS_MSG_" + std::to_string(i),
                      std::string("[") + language + "] text " + std::to_string(i)});
      if (i <= 100)
        talk.push_back(
            {"TX_LINE_" + std::to_string(i), std::string("[") + language + "] line", "NPC"});
    }
    // The object name inside the package and the file name are built from the same string, so they
    // agree.
    const std::string textName = std::string("GameText") + language;
    const std::string talkName = std::string("TalkData_") + language;
    const std::string textFolder(schema::gametext::kTable.folder());
    const std::string talkFolder(schema::talk::kTable.folder());
    // Both tables are encoded before the loop body runs. The elements of the braced list are
    // const, so their bytes are copied into the entries, which is acceptable for tables this
    // small.
    for (const auto& [path, pair] :
         {std::pair{game + textFolder + textName, writeDataTable(gameTextTable(textName, text))},
          std::pair{game + talkFolder + talkName, writeDataTable(talkTable(talkName, talk))}}) {
      entries.push_back({path + ".uasset", pair.uasset, false});
      entries.push_back({path + ".uexp", pair.uexp, true});
    }
  }
}

// The path comes without a suffix; both halves share it. The .uexp half is marked compressed,
// while the .uasset half is so only on request, which gives the base archive tables of both forms.
void addTable(std::vector<Entry>& entries, const std::string& path, const DataTable& table,
              bool compressUasset = false) {
  PackagePair pair = writeDataTable(table);
  entries.push_back({path + ".uasset", std::move(pair.uasset), compressUasset});
  entries.push_back({path + ".uexp", std::move(pair.uexp), true});
}

// Takes the entries by value because it reorders them. A caller that still needs its list in the
// original order has to read it before moving it in.
Bytes archive(std::vector<Entry> entries) {
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  // After sorting, equal names are neighbours, so comparing adjacent pairs finds any duplicate.
  // Starting at 1 also covers an empty list.
  for (size_t i = 1; i < entries.size(); ++i) {
    require(entries[i - 1].name != entries[i].name, "sample archive entry ", entries[i].name,
            " made twice");
  }
  std::vector<PakWriteEntry> write;
  write.reserve(entries.size());
  for (const Entry& e : entries) write.push_back({e.name, e.bytes, e.compressed});
  return writePak("../../../", kPakKeptValue, write);
}

}  // namespace

SampleGame buildSampleGame(Edition edition, int scale) {
  // The check must come before the cast below: a negative scale would turn into a huge entry
  // count. Scale 2 asks for 60000 filler entries.
  require(scale >= 1, "the sample game's scale must be 1 or more, not ", scale);
  return buildSampleGame(edition, scale, 30000 * static_cast<size_t>(scale));
}

// otherEntries sets the filler count apart from the scale, so a caller can have a small archive
// with full tables. It is a lower bound, as fillerEntries finishes the group it has begun.
SampleGame buildSampleGame(Edition edition, int scale, size_t otherEntries) {
  require(scale >= 1, "the sample game's scale must be 1 or more, not ", scale);
  const Content content = sample::makeContent(scale);
  const std::string game = sampleContentRoot(edition);
  // Gives the full path without a suffix, in the form addTable expects.
  const auto path = [&](const schema::TablePath& table) { return game + std::string(table.entry); };

  std::vector<Entry> base = fillerEntries(game, otherEntries);
  addLanguageTables(game, base);
  addTable(base, game + "DataTable/Enemy/" + packageName(schema::jobs::kTable), enemyJobTable());
  addTable(base, game + "DataTable/Enemy/" + packageName(schema::abilities::kTable),
           enemyAbilityTable());

  // The newest text and item tables are built once, since either edition needs them: the PC
  // edition in its base archive, the console edition in its update.
  const DataTable newestText =
      gameTextTable(packageName(schema::gametext::kTable), content.gameText);
  const DataTable newestItems = itemTable(content.items);
  // Exactly one version of these two tables may go into the base, because both versions have the
  // same path and archive would reject the pair.
  if (edition == Edition::pc) {
    addTable(base, path(schema::gametext::kTable), newestText);
    addTable(base, path(schema::items::kTable), newestItems);
  } else {
    addTable(base, path(schema::gametext::kTable),
             gameTextTable(packageName(schema::gametext::kTable),
                           sample::olderGameText(content.gameText)));
    addTable(base, path(schema::items::kTable), itemTable(sample::olderItems(content.items)));
  }
  addTable(base, path(schema::talk::kTable),
           talkTable(packageName(schema::talk::kTable), content.talk));
  addTable(base, path(schema::objects::kTable), objectTable(content.objects));
  addTable(base, path(schema::characters::kTable), characterTable(content.characters), true);
  addTable(base, path(schema::purchases::kTable), purchaseTable(content.purchases));
  addTable(base, path(schema::abilities::kTable), abilityTable(content.abilities));
  addTable(base, path(schema::abilitySets::kTable), abilitySetTable(content.abilitySets), true);
  addTable(base, path(schema::jobs::kTable), jobTable(content.jobs));

  SampleGame out;
  // The PC edition ends here with a single archive. What follows applies to the console edition
  // only and still reads base.
  if (edition == Edition::pc) {
    out.paksFolder = schema::kPcEdition.contentRoot() + "Paks";
    out.archives.push_back({std::string(schema::kPcEdition.baseArchive), archive(std::move(base))});
    return out;
  }

  // The update archive: the newest tables, newer copies of some other entries, and a few
  // entries that only it holds. Everything in it is compressed.
  std::vector<Entry> update;
  addTable(update, path(schema::gametext::kTable), newestText);
  addTable(update, path(schema::items::kTable), newestItems);
  // A separate generator with its own seed, so the bytes of the added entries do not depend on how
  // many draws the base filler made.
  Filler filler(0x5550444154450ull);
  // Takes entries 0, 97, 194 and so on, in the order they were added, since base has not been
  // sorted. This has to happen before base is moved into archive below.
  for (size_t i = 0; i < base.size(); i += 97) {
    // Tables are passed over: the newest text and items are already in the update, where a second
    // copy would be a duplicate, and a changed byte would spoil the encoding of the others.
    if (base[i].name.find("/DataTable/") != std::string::npos) continue;
    Bytes bytes = base[i].bytes;
    // XOR with a non-zero value always changes the byte, so the copy differs from the base while
    // its size stays the same. An empty entry is repeated as it is.
    if (!bytes.empty()) bytes[0] ^= 0x5A;
    update.push_back({base[i].name, std::move(bytes), true});
  }
  for (const char* added :
       {"DLC/Costume/SK_Costume_0001.uasset", "DLC/Costume/SK_Costume_0001.uexp"}) {
    update.push_back({game + added, filler.bytes(700), true});
  }
  // Overrides the flags set by addTable, which leaves .uasset halves uncompressed by default.
  for (Entry& e : update) e.compressed = true;

  out.paksFolder = "RomFS/" + schema::kConsoleEdition.contentRoot() + "Paks";
  // The base goes first and the update second, so readers of out.archives can rely on that order.
  out.archives.push_back(
      {std::string(schema::kConsoleEdition.baseArchive), archive(std::move(base))});
  out.archives.push_back(
      {std::string(schema::kConsoleEdition.updateArchive), archive(std::move(update))});
  return out;
}

std::filesystem::path writeSampleGame(const std::filesystem::path& dir, Edition edition,
                                      int scale) {
  // The whole game is built in memory first, so a failure while building leaves the disk
  // untouched.
  const SampleGame game = buildSampleGame(edition, scale);
  const std::filesystem::path paks = dir / game.paksFolder;
  std::error_code ec;
  // An existing folder is no error here. The error_code form is used so that a failure can be
  // reported with the path in the program's own Error type.
  std::filesystem::create_directories(paks, ec);
  if (ec) throw Error("cannot create " + utf8Of(paks) + ": " + ec.message());
  // Each archive is replaced as a whole, but the set is not: if the second console file fails, the
  // first stays written.
  for (const SampleArchive& a : game.archives) writeFileAtomically(paks / a.fileName, a.bytes);
  return paks;
}

// Takes no edition, because makeContent knows only the scale. Scale 1 is the cheapest one that
// holds everything the reference files describe.
std::vector<std::pair<std::string, ordered_json>> sampleReferenceData() {
  return sample::referenceData(sample::makeContent(1));
}

std::string referenceFileText(const ordered_json& content) {
  return content.dump(2, ' ', true) + "\n";
}

}  // namespace orvanta
