# The headless program and the guards' benchmark of the browser build, run under node: the same
# wasm code as the page's, checked against the desktop without a browser (docs/web.md, "The same
# game on both"). Included from app/CMakeLists.txt in the web build.
#
#   node build/web/node/furtif.js sim|bot|bake ...     the desktop's `furtif`, same arguments
#   node build/web/node/guards_bench.js ...            bench/guards_bench.cpp (docs/performance.md)
#
# NODERAWFS: the programs read and write the machine's own files, so the assets are the source
# tree's (as the desktop build's, unless $FURTIF_ASSETS says otherwise) and a --prefs or --dump
# path means what it means to the desktop program. The preferences store is the browser's
# (BrowserFlusher: no threads), on that real file; the page's *.pre.js (the IndexedDB mount of
# /prefs, the canvas) are not linked, its *.lib.js are (the functions the C++ calls).
set(FURTIF_NODE_DIR ${CMAKE_BINARY_DIR}/node)

set(FURTIF_NODE_LINK_OPTIONS
  -sENVIRONMENT=node -sNODERAWFS=1
  # main's return value and exit() end node with that status, as on the desktop.
  -sEXIT_RUNTIME=1
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  # The desktop's main thread has 8 MiB; the bake's and the JSON readers' recursion get twice that.
  -sTOTAL_STACK=16777216
  # Compiled as it loads, from the file: emscripten's asynchronous path would hand the .wasm's
  # path to node's fetch, which takes no file paths.
  -sWASM_ASYNC_COMPILATION=0
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/app/NodeEnvironment.js"
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/app/NodeFileSystem.js")
file(GLOB_RECURSE FURTIF_NODE_LIB_JS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/engine/*.lib.js ${CMAKE_SOURCE_DIR}/app/*.lib.js)
foreach(script ${FURTIF_NODE_LIB_JS})
  list(APPEND FURTIF_NODE_LINK_OPTIONS "SHELL:--js-library ${script}")
endforeach()

# The program itself: app/main.cpp, without the front end (`furtif play` is the page's).
add_executable(furtif_node ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp ${CMAKE_CURRENT_SOURCE_DIR}/NodeProcess.cpp)
target_link_libraries(furtif_node PRIVATE furtif_core furtif_bot furtif_check CLI11::CLI11)
target_compile_definitions(furtif_node PRIVATE FURTIF_VERSION="${PROJECT_VERSION}")
# Asyncify as the page has it (cmake/WebAsyncify.cmake): the connectivity check waits on fetch.
target_link_options(furtif_node PRIVATE ${FURTIF_NODE_LINK_OPTIONS})
set_target_properties(furtif_node PROPERTIES OUTPUT_NAME furtif SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${FURTIF_NODE_DIR})
set_property(TARGET furtif_node APPEND PROPERTY LINK_DEPENDS
  ${CMAKE_SOURCE_DIR}/app/NodeEnvironment.js ${CMAKE_SOURCE_DIR}/app/NodeFileSystem.js ${FURTIF_NODE_LIB_JS})

# The guards' frames and cone, with Google Benchmark from the prefix (scripts/web_deps.sh), twice:
# guards_bench.js is the wasm code alone; guards_bench_asyncify.js is instrumented as the page's
# program is (cmake/WebAsyncify.cmake), which is what a phone runs (docs/performance.md).
set(FURTIF_WEB_BENCHMARK ${FURTIF_WEB_PREFIX}/lib/libbenchmark.a)
if(EXISTS ${FURTIF_WEB_BENCHMARK})
  furtif_web_archive(benchmark::benchmark libbenchmark.a "${FURTIF_WEB_PREFIX}/include")
  foreach(variant guards_bench guards_bench_asyncify)
    set(target furtif_node_${variant})
    add_executable(${target} ${CMAKE_SOURCE_DIR}/bench/guards_bench.cpp ${CMAKE_CURRENT_SOURCE_DIR}/NodeProcess.cpp)
    target_link_libraries(${target} PRIVATE furtif_core benchmark::benchmark)
    target_link_options(${target} PRIVATE ${FURTIF_NODE_LINK_OPTIONS})
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${variant} SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${FURTIF_NODE_DIR})
  endforeach()
  # The directory's link options carry Asyncify into every program; the plain one drops it.
  get_target_property(plain_options furtif_node_guards_bench LINK_OPTIONS)
  if(plain_options AND FURTIF_WEB_ASYNC_LINK_OPTIONS)
    list(REMOVE_ITEM plain_options ${FURTIF_WEB_ASYNC_LINK_OPTIONS})
    set_target_properties(furtif_node_guards_bench PROPERTIES LINK_OPTIONS "${plain_options}")
  endif()
else()
  message(STATUS "${FURTIF_WEB_BENCHMARK} is missing: no guards_bench for node (scripts/web_deps.sh builds it)")
endif()
