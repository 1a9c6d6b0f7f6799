// Compiled by the include fences' tests (tests/CMakeLists.txt) with the flags of a fenced target:
// FURTIF_PROBE_HEADER names the one header it tries to include.
#include FURTIF_PROBE_HEADER
