# Asyncify for the browser build. The connectivity check (engine/web/BrowserFetch.cpp) waits for
# the page's fetch in the middle of a frame: the wasm stack is unwound into the page and rewound
# once the fetch settles, so every function that can be on the stack then must be instrumented.
# Included by the top-level CMakeLists.txt when FURTIF_WEB is on; every link of the web build
# takes FURTIF_WEB_ASYNC_LINK_OPTIONS (add_link_options below).
#
# FURTIF_WEB_ASYNCIFY chooses how:
#   all     -sASYNCIFY: every function from which the fetch can be reached, any indirect call
#           (virtual calls, std::function, the operations scene files bind by name) counting as
#           able to reach it. Correct whatever a scene binds; measured on this machine (docs/web.md,
#           "Asyncify"): furtif.wasm 8.3 MB instead of 5.2 MB, a quiet level's frame 0.27 ms
#           instead of 0.10 ms in node.
#   listed  -sASYNCIFY_IGNORE_INDIRECT with the functions of cmake/WebAsyncifyAdd.txt (wildcards;
#           names as the wasm's name section writes them, libc++'s std::__2), and the exception
#           helpers invoke_* as imports that can unwind: 6.6 MB, 0.16 ms. Sound only while that
#           list holds every indirect call's target on the way from the page's frame to the
#           fetch (the main loop's callback, the frame's std::function, a component's update,
#           the bound operations of GameManager and NewMenu, the web client); emscripten 3.1.6's
#           own assertions refuse it (they forbid unwinding through invoke_* when indirect calls
#           are ignored), so it cannot be checked in a debug build. For measurements.
set(FURTIF_WEB_ASYNCIFY all CACHE STRING "How the browser build instruments for the connectivity check's wait: all or listed")
set_property(CACHE FURTIF_WEB_ASYNCIFY PROPERTY STRINGS all listed)

set(FURTIF_WEB_ASYNC_LINK_OPTIONS
  -sASYNCIFY=1
  # The wait is deepest in a frame: the main loop's callback, the world's step, a component or
  # a bound operation, the web client. 64 KiB holds its locals with room to spare.
  -sASYNCIFY_STACK_SIZE=65536)
if(FURTIF_WEB_ASYNCIFY STREQUAL "listed")
  list(APPEND FURTIF_WEB_ASYNC_LINK_OPTIONS
    -sASYNCIFY_IGNORE_INDIRECT=1
    "-sASYNCIFY_IMPORTS=[invoke_*]"
    # From a file: the names hold spaces, commas and brackets no command line keeps whole.
    -sASYNCIFY_ADD=@${CMAKE_CURRENT_LIST_DIR}/WebAsyncifyAdd.txt)
elseif(NOT FURTIF_WEB_ASYNCIFY STREQUAL "all")
  message(FATAL_ERROR "FURTIF_WEB_ASYNCIFY is '${FURTIF_WEB_ASYNCIFY}': 'all' or 'listed'")
endif()
add_link_options(${FURTIF_WEB_ASYNC_LINK_OPTIONS})
