// Writes the spoiler page of a spoiler.json, for the browser test's pages of made-up data:
//   render_page IN.json OUT.html
#include <exception>
#include <fstream>
#include <iostream>

#include "run/gui_description.h"
#include "run/spoiler_page.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: render_page IN.json OUT.html\n";
    return 2;
  }
  try {
    std::ifstream in(argv[1], std::ios::binary);
    const orvanta::ordered_json document = orvanta::ordered_json::parse(in);
    std::ofstream(argv[2], std::ios::binary)
        << orvanta::spoilerPage(document, orvanta::switchLabels(orvanta::readGuiDescription()));
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
