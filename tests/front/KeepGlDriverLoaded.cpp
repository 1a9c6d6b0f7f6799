// Mesa unloads its GL driver before the leak checker reports, which leaves the driver's own
// allocations with no module name to suppress them by (tests/front/lsan.supp). Holding the
// driver open keeps its name on them.
#include <dlfcn.h>

namespace {

[[maybe_unused]] void* const heldDriver =
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);

}  // namespace
