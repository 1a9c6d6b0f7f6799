# The tools a web build runs while it builds (they never ship): front/tools/ built on the host
# by the host's compiler, as a project of its own, since the rest of the build makes wasm.
include(ExternalProject)
set(FURTIF_HOST_CXX c++ CACHE STRING "The host's C++ compiler, for the tools the web build runs")
set(FURTIF_HOST_TOOLS_DIR ${CMAKE_BINARY_DIR}/host-tools)
set(FURTIF_HOST_SYNTH ${FURTIF_HOST_TOOLS_DIR}/furtif_synth)
ExternalProject_Add(furtif_host_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/front/tools
  BINARY_DIR ${FURTIF_HOST_TOOLS_DIR}
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${FURTIF_HOST_CXX} -DCMAKE_BUILD_TYPE=Release
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${FURTIF_HOST_SYNTH}
  INSTALL_COMMAND "")
