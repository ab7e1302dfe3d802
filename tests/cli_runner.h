// Runs the programs (orvanta-cli, orvanta-randomizer) as a player would, for end-to-end tests.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace orvanta::testing {

struct CliResult {
  int status;       // exit status, -1 when the program did not exit normally
  std::string out;  // standard output and standard error together
};

// Runs a shell command line, collecting what it prints on both streams.
inline CliResult runCommand(const std::string& commandLine) {
  const std::string command = commandLine + " 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

#ifdef ORVANTA_CLI_PATH
inline CliResult runCli(const std::string& args) {
  return runCommand(std::string(ORVANTA_CLI_PATH) + " " + args);
}
#endif

}  // namespace orvanta::testing
