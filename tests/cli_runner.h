// Runs orvanta-cli as a program, for end-to-end tests.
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

inline CliResult runCli(const std::string& args) {
  const std::string command = std::string(ORVANTA_CLI_PATH) + " " + args + " 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace orvanta::testing
