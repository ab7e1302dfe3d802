// orvanta-randomizer: the window. No argument opens it with every switch off; one argument
// names a settings file that presets it; more print the usage line (on standard output, where
// the program's lines go) and end with status 2, as every usage error of the programs does.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "gui/gui_application.h"
#include "support/error.h"
#include "support/hjson.h"
#include "support/paths.h"
#include "support/platform.h"

int main(int argc, char** argv) {
  orvanta::platform::prepareConsole();
  const std::vector<std::string> words = orvanta::platform::commandLine(argc, argv);
  if (words.size() > 2) {
    std::cout << "Usage: orvanta-randomizer [settings.json]" << std::endl;
    return 2;
  }
  try {
    std::optional<orvanta::ordered_json> file;
    if (words.size() == 2) {
      file = orvanta::readSettingsFile(orvanta::pathFromUtf8(words[1]));
      orvanta::require(file->is_object(), words[1], ": the settings file does not hold an object");
    }
    orvanta::GuiApplication app(file);
    app.mainloop();
  } catch (const std::exception& e) {
    std::cerr << "orvanta-randomizer: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
