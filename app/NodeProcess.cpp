// The headless program under node (cmake/WebNode.cmake): getpid is node's process id. Emscripten
// answers 42 in every program, and the temporary files named after the process (the bot's store,
// the bake's folder, the navigation cache's partial writes) would be shared by two runs at once.
#include <emscripten/emscripten.h>
#include <sys/types.h>
#include <unistd.h>

EM_JS(int, furtif_node_process_id, (), { return process.pid; });

extern "C" pid_t getpid(void) { return static_cast<pid_t>(furtif_node_process_id()); }
