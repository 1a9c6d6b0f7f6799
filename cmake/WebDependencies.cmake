# The browser build's libraries: static archives that scripts/web_deps.sh built with emscripten
# from Debian's sources into FURTIF_WEB_PREFIX, imported by full path (a bare -lSDL2_mixer
# would make emscripten download a port of its own). The targets and variables carry the names
# the desktop's packages give them, so the rest of the build reads the same on both.
set(FURTIF_WEB_PREFIX "$ENV{FURTIF_WEB_PREFIX}" CACHE PATH
  "The web dependency prefix: the last line `bash scripts/web_deps.sh` prints")
if(NOT FURTIF_WEB_PREFIX OR NOT IS_DIRECTORY "${FURTIF_WEB_PREFIX}/include" OR NOT IS_DIRECTORY "${FURTIF_WEB_PREFIX}/lib")
  message(FATAL_ERROR "FURTIF_WEB_PREFIX ('${FURTIF_WEB_PREFIX}') is not a web dependency prefix (no include/ "
    "and lib/ in it): run `bash scripts/web_deps.sh` and pass the folder it prints last as FURTIF_WEB_PREFIX")
endif()
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "FURTIF_WEB needs emscripten's toolchain: configure with the `web` preset")
endif()

# emcc needs its writable cache and the node modules its tools load (the prefix's web-env.sh);
# what configure saw goes with every compile and link, so a build started from a shell that did
# not source web-env.sh still works.
if(NOT DEFINED ENV{NODE_PATH} OR NOT DEFINED ENV{EM_CACHE})
  message(FATAL_ERROR "EM_CACHE and NODE_PATH are unset: `source ${FURTIF_WEB_PREFIX}/web-env.sh` first")
endif()
set(FURTIF_EMCC_ENVIRONMENT ${CMAKE_COMMAND} -E env "EM_CACHE=$ENV{EM_CACHE}" "EM_FROZEN_CACHE=$ENV{EM_FROZEN_CACHE}"
  "NODE_PATH=$ENV{NODE_PATH}")
set(CMAKE_CXX_COMPILER_LAUNCHER ${FURTIF_EMCC_ENVIRONMENT})
set(CMAKE_CXX_LINKER_LAUNCHER ${FURTIF_EMCC_ENVIRONMENT})

# Exceptions are off by default in emscripten; the game throws and catches (bad files, bad input).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

function(furtif_web_archive target file)
  set(path "${FURTIF_WEB_PREFIX}/lib/${file}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "the web dependency prefix has no ${file} (${path}): rebuild it with scripts/web_deps.sh")
  endif()
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${path}")
  if(ARGN)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ARGN}")
  endif()
endfunction()

function(furtif_web_headers target)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${FURTIF_WEB_PREFIX}/include")
endfunction()

set(include "${FURTIF_WEB_PREFIX}/include")
furtif_web_headers(nlohmann_json::nlohmann_json)
furtif_web_headers(glm::glm)
furtif_web_headers(CLI11::CLI11)
furtif_web_headers(FastFloat::fast_float)
furtif_web_archive(SQLite::SQLite3 libsqlite3.a "${include}")
furtif_web_archive(ZLIB::ZLIB libz.a "${include}")
furtif_web_archive(double-conversion::double-conversion libdouble-conversion.a "${include}")
furtif_web_archive(furtif_web_bullet_dynamics libBulletDynamics.a)
furtif_web_archive(furtif_web_bullet_collision libBulletCollision.a)
furtif_web_archive(furtif_web_linear_math libLinearMath.a)
set(BULLET_INCLUDE_DIRS "${include}/bullet")
set(BULLET_LIBRARIES furtif_web_bullet_dynamics furtif_web_bullet_collision furtif_web_linear_math)
furtif_web_archive(Recast libRecast.a)
furtif_web_archive(Detour libDetour.a)
furtif_web_archive(DetourCrowd libDetourCrowd.a)
set(FURTIF_RECAST_INCLUDE_DIR "${include}/recastnavigation")
set(FURTIF_STB_INCLUDE_DIR "${include}/stb")

# The front end's SDL: the window, audio and input (emscripten's backends, threads off), text
# through FreeType, and the mixer.
furtif_web_archive(furtif_web_sdl2 libSDL2.a)
furtif_web_archive(furtif_web_sdl2_ttf libSDL2_ttf.a)
furtif_web_archive(furtif_web_sdl2_mixer libSDL2_mixer.a)
furtif_web_archive(furtif_web_freetype libfreetype.a)
add_library(furtif_web_sdl INTERFACE)
target_include_directories(furtif_web_sdl SYSTEM INTERFACE "${include}/SDL2" "${include}")
target_link_libraries(furtif_web_sdl INTERFACE
  furtif_web_sdl2_ttf furtif_web_freetype furtif_web_sdl2_mixer furtif_web_sdl2 ZLIB::ZLIB)
