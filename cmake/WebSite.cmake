# The browser's program and the site around it, in build/web/site/: furtif.js (emscripten's
# loader, with the game's own JavaScript), furtif.wasm, furtif.data (the packed file system)
# and, copied as they are, the files of the source folder web/ (the page, its manifest, its
# service worker, its icons). Included from app/CMakeLists.txt.
set(FURTIF_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(FURTIF_WEB_NAVMESH_DIR "" CACHE PATH
  "Navigation meshes baked ahead for the site's /navmesh (`furtif bake --cache DIR` with a desktop build); empty: levels bake at load")

add_executable(furtif_web WebMain.cpp)
furtif_program(furtif_web)
# The page's assets are the packed ones; it names their folder itself.
set(FURTIF_SITE_ASSETS_DIR /assets)
target_compile_definitions(furtif_web PRIVATE FURTIF_SITE_ASSETS_DIR="${FURTIF_SITE_ASSETS_DIR}")
target_link_libraries(furtif_web PRIVATE furtif_front)
set_target_properties(furtif_web PROPERTIES OUTPUT_NAME furtif SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${FURTIF_SITE_DIR})

# The packed file system, at the paths the programs use (CMakeLists.txt, front/CMakeLists.txt).
set(FURTIF_WEB_PACKED
  "${CMAKE_SOURCE_DIR}/assets@${FURTIF_SITE_ASSETS_DIR}"
  "${FURTIF_SOUNDS_DIR}@/sounds"
  "${FURTIF_FONT_SOURCE}@${FURTIF_RUNTIME_FONT_FILE}")
if(FURTIF_WEB_NAVMESH_DIR)
  if(NOT IS_DIRECTORY "${FURTIF_WEB_NAVMESH_DIR}")
    message(FATAL_ERROR "FURTIF_WEB_NAVMESH_DIR ('${FURTIF_WEB_NAVMESH_DIR}') is not a folder")
  endif()
  list(APPEND FURTIF_WEB_PACKED "${FURTIF_WEB_NAVMESH_DIR}@/navmesh")
endif()
file(GLOB_RECURSE FURTIF_WEB_PACKED_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
list(APPEND FURTIF_WEB_PACKED_FILES ${FURTIF_FONT_SOURCE})

# JavaScript the wasm needs lives beside the C++ it serves.
file(GLOB_RECURSE FURTIF_WEB_PRE_JS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/engine/*.pre.js ${CMAKE_SOURCE_DIR}/front/*.pre.js ${CMAKE_SOURCE_DIR}/app/*.pre.js)
file(GLOB_RECURSE FURTIF_WEB_LIB_JS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/engine/*.lib.js ${CMAKE_SOURCE_DIR}/front/*.lib.js ${CMAKE_SOURCE_DIR}/app/*.lib.js)

# JavaScript-only library functions are named with a '$', which no command line keeps whole
# through CMake, ninja and the shell: emcc reads the list from a file.
set(FURTIF_WEB_LIBRARY_FUNCTIONS ${CMAKE_BINARY_DIR}/web-library-functions.txt)
file(WRITE ${FURTIF_WEB_LIBRARY_FUNCTIONS} "$autoResumeAudioContext\n$dynCall\n")

set(FURTIF_WEB_LINK_OPTIONS
  # The page's test hook beside main; the page drives the program through a global Module.
  -sEXPORTED_FUNCTIONS=[_main,_furtif_web_dump,_furtif_web_ready]
  -sEXPORTED_RUNTIME_METHODS=[UTF8ToString,ccall,cwrap,FS]
  -sMODULARIZE=0
  # Levels and their navigation meshes grow the heap as they load.
  -sALLOW_MEMORY_GROWTH=1
  # The renderer is GLES 3.0: WebGL2 or nothing.
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  # SDL's audio resumes the page's AudioContext on a gesture, and calls back through dynCall.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${FURTIF_WEB_LIBRARY_FUNCTIONS}
  # The preferences store's folder is an IndexedDB mount.
  -lidbfs.js)
foreach(packed ${FURTIF_WEB_PACKED})
  list(APPEND FURTIF_WEB_LINK_OPTIONS "SHELL:--preload-file ${packed}")
endforeach()
foreach(script ${FURTIF_WEB_PRE_JS})
  list(APPEND FURTIF_WEB_LINK_OPTIONS "SHELL:--pre-js ${script}")
endforeach()
foreach(script ${FURTIF_WEB_LIB_JS})
  list(APPEND FURTIF_WEB_LINK_OPTIONS "SHELL:--js-library ${script}")
endforeach()
target_link_options(furtif_web PRIVATE ${FURTIF_WEB_LINK_OPTIONS})
# Relinked (and so repacked) when a packed file or a script changes.
set_property(TARGET furtif_web APPEND PROPERTY LINK_DEPENDS
  ${FURTIF_WEB_PACKED_FILES} ${FURTIF_WEB_PRE_JS} ${FURTIF_WEB_LIB_JS})
add_dependencies(furtif_web furtif_sounds)

# The page and what comes with it, written by hand in web/.
if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/web)
  file(GLOB_RECURSE FURTIF_WEB_PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
  set(FURTIF_SITE_PAGE_FILES)
  foreach(source ${FURTIF_WEB_PAGE_FILES})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/web ${source})
    add_custom_command(OUTPUT ${FURTIF_SITE_DIR}/${relative}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${FURTIF_SITE_DIR}/${relative}
      DEPENDS ${source} VERBATIM)
    list(APPEND FURTIF_SITE_PAGE_FILES ${FURTIF_SITE_DIR}/${relative})
  endforeach()
  add_custom_target(furtif_site_page ALL DEPENDS ${FURTIF_SITE_PAGE_FILES})
endif()

# The service worker's list of the site's files, written once the rest of the site is: a plain
# build leaves a site that keeps itself offline.
add_custom_target(furtif_site_worker ALL
  COMMAND ${CMAKE_COMMAND} -DSITE=${FURTIF_SITE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/WebServiceWorkerFiles.cmake
  COMMENT "Listing the site's files for its service worker" VERBATIM)
add_dependencies(furtif_site_worker furtif_web)
if(TARGET furtif_site_page)
  add_dependencies(furtif_site_worker furtif_site_page)
endif()
