// orvanta-cli: the engine without a window, for scripts, tests, benchmarks and modders.
#include <CLI/CLI.hpp>
#include <iostream>

int main(int argc, char** argv) {
  CLI::App app{"Orvanta Randomizer command line"};
  app.require_subcommand(1);
  CLI11_PARSE(app, argc, argv);
  return 0;
}
