// Compares two `furtif sim --dump` files: the determinism checks (and `furtif_dump_diff`, for
// any two runs that should agree) report the first difference by object and field.
#pragma once

#include <optional>
#include <string>

namespace furtif::test {

// Nothing when the two texts are identical byte for byte; otherwise where they first differ:
// `objects[3] 'Level/Enemy[0]'.components[1] NPC_Enemy.fields.speed: 3.5 vs 3.25`, a top-level
// key (`time: 1.5 vs 1.6`), or, for texts whose values agree, the first differing line.
// Text that is not JSON is compared by line alone.
std::optional<std::string> firstDumpDifference(const std::string& first, const std::string& second);

}  // namespace furtif::test
