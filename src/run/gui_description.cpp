/*
 * Turns the JSON of the GUI description into typed frames, items and entries, and gives up at the
 * first fault. The reader loads the file, the whole description is parsed from it, then the
 * settings tab, then one frame at a time, with small helpers fetching each field and checking its
 * kind. Callers hand those helpers a phrase for the thing being read, which becomes the subject of
 * the error message. Frames share nothing, so a toggle can refer only to its own frame.
 */
#include "run/gui_description.h"

#include <set>

#include "support/error.h"
#include "support/paths.h"
#include "support/resources.h"
#include "support/utf8.h"

namespace orvanta {
namespace {

// The fields of the description, each fault named by what holds the field and by its name.
const ordered_json& field(const ordered_json& item, std::string_view name, std::string_view what) {
  // A find on a JSON value that is no object gives end(), so a list entry that is a bare number or
  // text fails here as lacking the field. The reference returned points into item and lives no
  // longer than item does.
  const auto it = item.find(name);
  require(it != item.end(), "the GUI description's ", what, " has no \"", name, "\"");
  return *it;
}

std::string textField(const ordered_json& item, std::string_view name, std::string_view what) {
  const ordered_json& value = field(item, name, what);
  require(value.is_string(), "the GUI description's ", what, ": \"", name, "\" is not a text");
  return value.get<std::string>();
}

int64_t intField(const ordered_json& item, std::string_view name, std::string_view what) {
  const ordered_json& value = field(item, name, what);
  // A value held as floating point fails this test even when it is whole, as 5.0 would be.
  require(value.is_number_integer(), "the GUI description's ", what, ": \"", name,
          "\" is not a whole number");
  return value.get<int64_t>();
}

const ordered_json& listField(const ordered_json& item, std::string_view name,
                              std::string_view what) {
  const ordered_json& value = field(item, name, what);
  require(value.is_array(), "the GUI description's ", what, ": \"", name, "\" is not a list");
  return value;
}

// A help text: only a text is one; anything else shows no tooltip, as no help at all.
std::optional<std::string> helpOf(const ordered_json& item) {
  const auto it = item.find("help");
  if (it == item.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// An entry's "toggle": the earlier check button of its frame (masters) that it depends on.
std::optional<std::string> toggleOf(const ordered_json& entry, const std::string& what,
                                    const std::set<std::string, std::less<>>& masters) {
  if (!entry.contains("toggle")) return std::nullopt;
  std::string master = textField(entry, "toggle", what);
  require(masters.count(master) != 0, "the GUI description's ", what, " toggles on \"", master,
          "\", which is no earlier check button of its frame");
  return master;
}

GuiFrame parseFrame(const std::string& title, const ordered_json& items) {
  require(items.is_array(), "the GUI description's frame \"", title, "\" is not a list");
  GuiFrame frame{title, {}};
  // The names of the check buttons met so far in this frame. It grows with the loop: with items A
  // then B, B may toggle on A, but A naming B is refused. Spin boxes, radio groups and indent
  // entries never enter it.
  std::set<std::string, std::less<>> masters;
  for (const ordered_json& entry : items) {
    // Until the name is read, errors can point only to the frame; from itemWhat on they name the
    // item.
    const std::string what = "item of \"" + title + "\"";
    GuiItem item;
    item.name = textField(entry, "name", what);
    const std::string type = textField(entry, "type", what);
    item.label = textField(entry, "label", what);
    item.help = helpOf(entry);
    const std::string itemWhat = "item \"" + item.name + "\"";
    if (type == "checkbutton") {
      item.kind = GuiItem::Kind::kCheckButton;
      masters.insert(item.name);  // (an item may name itself: it is then never enabled)
      item.toggle = toggleOf(entry, itemWhat, masters);
      item.hasIndent = entry.contains("indent");
      if (item.hasIndent) {
        for (const ordered_json& child : listField(entry, "indent", itemWhat)) {
          const std::string childWhat = "indent entry of \"" + item.name + "\"";
          GuiIndentEntry indent;
          indent.name = textField(child, "name", childWhat);
          indent.label = textField(child, "label", childWhat);
          indent.help = helpOf(child);
          // The set already holds the parent item, so an entry may name its parent, while naming a
          // sibling entry is refused unless a check button so far has that name too.
          indent.toggle = toggleOf(child, "indent entry \"" + indent.name + "\"", masters);
          item.indent.push_back(std::move(indent));
        }
      }
    } else if (type == "spinbox") {
      item.kind = GuiItem::Kind::kSpinbox;
      const ordered_json& spin = field(entry, "spinbox", itemWhat);
      require(spin.is_object(), "the GUI description's ", itemWhat,
              ": \"spinbox\" is not an object");
      const std::string spinWhat = "spin box \"" + item.name + "\"";
      item.min = intField(spin, "min", spinWhat);
      item.max = intField(spin, "max", spinWhat);
      item.start = intField(spin, "default", spinWhat);
      require(item.min <= item.max, "the GUI description's ", spinWhat,
              " has \"min\" above \"max\"");
    } else if (type == "radiobutton") {
      item.kind = GuiItem::Kind::kRadioButton;
      for (const ordered_json& choice : listField(entry, "radio", itemWhat)) {
        const std::string choiceWhat = "radio entry of \"" + item.name + "\"";
        GuiRadioEntry radio;
        // Fetched with field and not textField, because a radio value may also be a number.
        radio.value = optionText(field(choice, "value", choiceWhat), choiceWhat);
        radio.label = textField(choice, "label", choiceWhat);
        radio.help = helpOf(choice);
        item.radio.push_back(std::move(radio));
      }
    } else {
      // The item is dropped before push_back, yet its name, type and label were still required
      // above.
      continue;  // no widget, no variable, no row
    }
    frame.items.push_back(std::move(item));
  }
  return frame;
}

}  // namespace

std::string optionText(const ordered_json& value, std::string_view what) {
  if (value.is_string()) return value.get<std::string>();
  // A boolean, null, list or object fails here. dump() writes a number as JSON does, so 3 becomes
  // "3" and 0.5 becomes "0.5".
  require(value.is_number(), "the GUI description's ", what,
          ": \"value\" is neither text nor a number");
  return value.dump();
}

std::vector<GuiFrame> parseSettingsTab(const ordered_json& settings) {
  require(settings.is_object(), "the GUI description's \"Settings\" is not an object");
  std::vector<GuiFrame> frames;
  for (const auto& [title, items] : settings.items()) frames.push_back(parseFrame(title, items));
  return frames;
}

GuiDescription parseGuiDescription(const ordered_json& gui) {
  require(gui.is_object(), "the GUI description does not hold an object");
  GuiDescription description;
  const auto tab = gui.find("Settings");
  require(tab != gui.end(), "the GUI description has no \"Settings\"");
  description.frames = parseSettingsTab(*tab);
  const auto rom = gui.find("ROM");
  require(rom != gui.end(), "the GUI description has no \"ROM\" entry");
  description.rom.name = textField(*rom, "name", "\"ROM\" entry");
  description.rom.label = textField(*rom, "label", "\"ROM\" entry");
  description.rom.help = helpOf(*rom);
  return description;
}

GuiDescription readGuiDescription() {
  const std::filesystem::path path = get_filename("json/gui.json");
  const ordered_json gui = readHjsonFile(path);  // its errors name the file already
  try {
    return parseGuiDescription(gui);
  } catch (const std::exception& e) {
    // Puts the path before the message, as in: json/gui.json: the GUI description has no
    // "Settings". Reading stays outside the try, or its errors would carry the path twice.
    throw Error(utf8Of(path) + ": " + e.what());
  }
}

}  // namespace orvanta
