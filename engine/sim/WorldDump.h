// The JSON picture of a world that `furtif sim --dump` writes (format: docs/sim.md).
#pragma once

#include <nlohmann/json.hpp>

#include "platform/World.h"

namespace furtif {

nlohmann::json dumpWorld(World& world);

}  // namespace furtif
