// orvanta-randomizer: the window. No argument opens it with every switch off; one argument
// names a settings file that presets it; more print the usage line.
#include <iostream>
#include <optional>

#include "gui/gui_application.h"
#include "support/error.h"
#include "support/hjson.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::cout << "Usage: orvanta-randomizer [settings.json]" << std::endl;
    return 0;
  }
  try {
    std::optional<orvanta::ordered_json> file;
    if (argc == 2) {
      file = orvanta::readHjsonFile(argv[1]);
      orvanta::require(file->is_object(), argv[1], ": the settings file does not hold an object");
    }
    orvanta::GuiApplication app(file);
    app.mainloop();
  } catch (const std::exception& e) {
    std::cerr << "orvanta-randomizer: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
