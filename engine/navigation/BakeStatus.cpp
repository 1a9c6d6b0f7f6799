/*
 * Builds the two unsuccessful outcomes; the fault text must not be empty, because ok() looks at
 * nothing else.
 */
#include "engine/navigation/BakeStatus.h"

#include <utility>

namespace furtif {

BakeStatus BakeStatus::refused(const Collider& culprit, std::string fault) {
  BakeStatus status;
  status.fault = std::move(fault);
  status.culprit = &culprit;
  return status;
}

BakeStatus BakeStatus::failed(std::string fault) {
  BakeStatus status;
  status.fault = std::move(fault);
  return status;
}

}  // namespace furtif
