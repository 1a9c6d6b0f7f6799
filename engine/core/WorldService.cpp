/*
 * Builds the shared registration list on the first call, so callers during static initialisation
 * find it ready.
 */
#include "platform/WorldService.h"

namespace furtif {

std::vector<ServiceRegistration>& serviceRegistrations() {
  static std::vector<ServiceRegistration> registrations;
  return registrations;
}

}  // namespace furtif
