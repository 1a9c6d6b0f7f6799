// A test component whose operations count the taps that reach them.
#pragma once

#include "platform/Component.h"
#include "platform/Reflection.h"

namespace furtif::test {

class ClickCounter : public Component {
 public:
  static void reflect(Reflector<ClickCounter>& r);
  int count = 0;
  int lastArgument = -1;
};

}  // namespace furtif::test
