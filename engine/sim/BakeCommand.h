// `furtif bake`: bakes the navigation mesh of every scene of the build list (or of one) into the
// navigation cache, so that levels load their mesh instead of baking it.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace furtif {

struct BakeOptions {
  std::string scene;             // build-list index, scene name or scene file; empty: every scene
  std::filesystem::path cache;   // the cache folder; empty: the default one
  std::filesystem::path assets;  // folder holding scenes.json
  bool quiet = false;            // no line per scene
};

// 0 when every mesh is in the cache, 2 for a bad scene (named), 1 for other failures.
int runBake(const BakeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace furtif
