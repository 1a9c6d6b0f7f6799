// Runs the real `furtif` program, for tests of its command line, exit status and files.
#pragma once

#include <string>
#include <vector>

namespace furtif::test {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
  long peakMemoryKb = 0;  // the program's peak resident set
};

RunResult runFurtif(const std::vector<std::string>& args);
// Any program by its path, with `environment` ("NAME=value") added to this process's.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& environment = {});
std::string readText(const std::string& file);

}  // namespace furtif::test
