// furtif_dump_diff FIRST SECOND: exit 0 when the two dumps are identical byte for byte; else
// exit 1 naming the first differing object and field; exit 2 when a file cannot be read.
#include <fstream>
#include <iostream>
#include <sstream>

#include "tests/support/DumpDiff.h"

namespace {

bool readWhole(const char* file, std::string& text) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: furtif_dump_diff FIRST SECOND\n";
    return 2;
  }
  std::string first;
  std::string second;
  for (int i : {1, 2}) {
    if (!readWhole(argv[i], i == 1 ? first : second)) {
      std::cerr << "furtif_dump_diff: cannot read '" << argv[i] << "'\n";
      return 2;
    }
  }
  if (auto difference = furtif::test::firstDumpDifference(first, second)) {
    std::cout << argv[1] << " and " << argv[2] << " differ: " << *difference << '\n';
    return 1;
  }
  return 0;
}
