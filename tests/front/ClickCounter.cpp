/*
 * Exposes the counter to reflection as state, with two operations that raise it, one also keeping
 * its argument.
 */
#include "tests/front/ClickCounter.h"

namespace furtif::test {

void ClickCounter::reflect(Reflector<ClickCounter>& r) {
  r.state("count", &ClickCounter::count);
  r.operation("Count", [](ClickCounter& c) { ++c.count; });
  r.operation("CountWith", [](ClickCounter& c, int arg) {
    ++c.count;
    c.lastArgument = arg;
  });
}

FURTIF_COMPONENT(ClickCounter)

}  // namespace furtif::test
