#!/usr/bin/env bash
# Builds every C/C++ library of the browser build from Debian's source packages with emscripten,
# into a prefix cached outside the clone, and prints that prefix as the last line of stdout.
#
#   bash scripts/web_deps.sh            reuse the cached prefix, or build it
#   bash scripts/web_deps.sh --check    then link a program against every archive and run it in node
#   bash scripts/web_deps.sh --rebuild  build the prefix anew even when it is cached
#
# FURTIF_WEB_CACHE   cache root (default: ${XDG_CACHE_HOME:-$HOME/.cache}/furtif-web)
# FURTIF_WEB_JOBS    parallel compile jobs (default: every core)
#
# The prefix is named after a hash of the source versions, the emscripten version, the flags and
# this file, so any change builds a new one; it is built aside and renamed into place only once
# complete. The system's apt configuration is only read: sources are fetched through a scratch
# list of deb-src lines made from the system's own deb lines.
set -euo pipefail

# Debian 12 source packages, pinned so a cached prefix is found without asking the archive. They
# are the versions the desktop build links (recastnavigation must match it exactly: the desktop
# bakes the navigation meshes the browser loads). zlib's later +deb12u1 only changes minizip.
sources=(
  "zlib 1:1.2.13.dfsg-1"
  "freetype 2.12.1+dfsg-5+deb12u4"
  "libsdl2 2.26.5+dfsg-1"
  "libsdl2-ttf 2.20.1+dfsg-2"
  "libsdl2-mixer 2.6.2+dfsg-2"
  "bullet 3.24+dfsg-2"
  "sqlite3 3.40.1-2+deb12u2"
  "recastnavigation 1.5.1+git20210215.e75adf8-1"
  "double-conversion 3.2.1-1"
)
# The desktop's development package built from each source, to warn when the two drift apart.
declare -A desktop_package=(
  [zlib]=zlib1g-dev [freetype]=libfreetype-dev [libsdl2]=libsdl2-dev
  [libsdl2-ttf]=libsdl2-ttf-dev [libsdl2-mixer]=libsdl2-mixer-dev [bullet]=libbullet-dev
  [sqlite3]=libsqlite3-dev [recastnavigation]=librecast-dev
  [double-conversion]=libdouble-conversion-dev
)

# Header-only libraries copied from the host: folder under /usr/include and its package.
header_libraries=(
  "glm libglm-dev"
  "nlohmann nlohmann-json3-dev"
  "CLI libcli11-dev"
  "fast_float libfast-float-dev"
  "stb libstb-dev"
)

tools=(emscripten binaryen nodejs cmake ninja-build build-essential dpkg-dev tcl xz-utils bzip2)

# No fused multiply-adds, as on the desktop, so both builds round alike.
common_flags="-ffp-contract=off"
release_flags="-O2 -DNDEBUG"
c_flags="$common_flags"
cxx_flags="$common_flags -fexceptions"
# No threads in our wasm; what the desktop's Debian build sets and the game may see
# (secure delete, LIKE on blobs, URIs, limits); WAL stays, the store picks its journal at run time.
sqlite_defines="-DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_SECURE_DELETE \
-DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_ALLOW_ROWID_IN_VIEW -DSQLITE_USE_URI=1 \
-DSQLITE_MAX_SCHEMA_RETRY=25 -DSQLITE_MAX_VARIABLE_NUMBER=250000 \
-DHAVE_USLEEP=1 -DHAVE_LOCALTIME_R=1 -DHAVE_GMTIME_R=1"

archives=(libSDL2.a libSDL2_ttf.a libfreetype.a libSDL2_mixer.a libBulletDynamics.a
  libBulletCollision.a libLinearMath.a libsqlite3.a libz.a libRecast.a libDetour.a
  libDetourCrowd.a libdouble-conversion.a)
include_entries=(SDL2/SDL.h SDL2/SDL_ttf.h SDL2/SDL_mixer.h freetype2/ft2build.h
  bullet/btBulletDynamicsCommon.h recastnavigation/DetourCrowd.h sqlite3.h zlib.h
  double-conversion/double-conversion.h glm/glm.hpp nlohmann/json.hpp CLI/CLI.hpp
  fast_float/fast_float.h stb/stb_image.h)

log() { echo "web-deps: $*" >&2; }
die() { log "error: $*"; exit 1; }

usage() {
  sed -n '2,10p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
}

script_path="$(readlink -f "${BASH_SOURCE[0]}")"
script_dir="$(dirname "$script_path")"
# A CI runner may start us without HOME: the account's home is the same folder.
home="${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}"
root="${FURTIF_WEB_CACHE:-${XDG_CACHE_HOME:-$home/.cache}/furtif-web}"
jobs="${FURTIF_WEB_JOBS:-$(nproc)}"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || die "FURTIF_WEB_JOBS must be a positive number, not '$jobs'"
[[ "$root" = /* ]] || die "the cache root must be an absolute path, not '$root'"

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# As scripts/setup.sh does: nothing to do when everything is there.
install_missing_packages() {
  local wanted=("${tools[@]}") missing=() entry p
  for entry in "${header_libraries[@]}"; do wanted+=("${entry#* }"); done
  for p in "${wanted[@]}"; do installed "$p" || missing+=("$p"); done
  if [ ${#missing[@]} -eq 0 ]; then return; fi
  local sudo=
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
  log "installing ${#missing[@]} Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update >&2
  $sudo apt-get install -y --no-install-recommends "${missing[@]}" >&2
}

package_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true; }

# Debian's emscripten and the LLVM it drives; their package versions name them more exactly
# than `emcc --version`, and cost no compiler start.
emscripten_version() {
  local version p
  version="$(package_version emscripten)"
  [ -n "$version" ] || version="$(emcc --version | head -n 1)"
  for p in clang-14 lld-14 llvm-14; do version="$version $p=$(package_version "$p")"; done
  echo "$version"
}

cache_key() {
  local entry
  {
    printf 'source %s\n' "${sources[@]}"
    for entry in "${header_libraries[@]}"; do echo "header ${entry#* } $(package_version "${entry#* }")"; done
    echo "emscripten $(emscripten_version)"
    echo "flags $c_flags | $cxx_flags | $release_flags | $sqlite_defines"
    sha256sum < "$script_path"
  } | sha256sum | cut -c1-16
}

# The emscripten package ships a frozen, read-only cache of its own libraries; ours is writable
# and shared by every prefix, and emscripten builds into it what it needs on first use.
# Every emcc checks that the cache matches its version under the cache's lock, which parallel
# compiles then queue for: one check here (it clears a cache of another version), none after.
setup_emscripten_environment() {
  export EM_CACHE="$root/emcache"
  export EM_FROZEN_CACHE=
  export NODE_PATH=/usr/share/nodejs
  export EMCC_CORES="$jobs"
  mkdir -p "$EM_CACHE"
  unset EMCC_SKIP_SANITY_CHECK
  emcc -print-search-dirs > /dev/null || die "emcc does not run (is emscripten installed?)"
  export EMCC_SKIP_SANITY_CHECK=1
}

# ---- sources -------------------------------------------------------------------------------------

apt_dir="$root/apt"
source_dir="$root/sources"
apt_options=()

# One-line sources (`deb [options] URI suite components`) as deb822 deb-src stanzas.
one_line_to_deb822() {
  awk '
    { sub(/^[ \t]+/, "") }
    /^deb[ \t]/ {
      line = $0; sub(/^deb[ \t]+/, "", line); sub(/[ \t]#.*$/, "", line)
      options = ""
      if (line ~ /^\[/) {
        close_at = index(line, "]"); if (close_at == 0) next
        options = substr(line, 2, close_at - 2); line = substr(line, close_at + 1)
      }
      n = split(line, field, /[ \t]+/); k = 0
      for (i = 1; i <= n; i++) if (field[i] != "") word[++k] = field[i]
      if (k < 2) next
      print "Types: deb-src"; print "URIs: " word[1]; print "Suites: " word[2]
      if (k > 2) { components = word[3]; for (i = 4; i <= k; i++) components = components " " word[i]; print "Components: " components }
      m = split(options, option, /[ \t]+/)
      for (i = 1; i <= m; i++) {
        if (split(option[i], pair, "=") != 2) continue
        name = tolower(pair[1])
        if (name == "signed-by") print "Signed-By: " pair[2]
        else if (name == "check-valid-until") print "Check-Valid-Until: " pair[2]
        else if (name == "check-date") print "Check-Date: " pair[2]
        else if (name == "inrelease-path") print "InRelease-Path: " pair[2]
      }
      print ""
    }'
}

# deb822 stanzas of Types deb as Types deb-src, with every field but the ones that speak of binary
# packages or lower the checks: an unsigned or weakly signed source is refused.
deb822_to_deb_src() {
  sed -e '/^#/d' -e 's/^[ \t]*$//' | awk '
    BEGIN { RS = ""; FS = "\n" }
    {
      types = ""; enabled = "yes"; kept = ""; keep = 0
      for (i = 1; i <= NF; i++) {
        line = $i
        if (line ~ /^[ \t]/) { if (keep) kept = kept "\n" line; continue }
        name = tolower(substr(line, 1, index(line, ":") - 1))
        value = substr(line, index(line, ":") + 1); gsub(/^[ \t]+|[ \t]+$/, "", value)
        keep = 0
        if (name == "types") types = " " value " "
        else if (name == "enabled") enabled = tolower(value)
        else if (name !~ /^(architectures|trusted|allow-insecure|allow-weak|allow-downgrade-to-insecure|targets|languages)$/) {
          kept = kept (kept == "" ? "" : "\n") line; keep = 1
        }
      }
      if (types ~ /[ \t]deb[ \t]/ && enabled != "no") print "Types: deb-src\n" kept "\n"
    }'
}

write_source_list() {
  local list="$1" source_list source_parts file
  eval "$(apt-config shell source_list Dir::Etc::sourcelist/f source_parts Dir::Etc::sourceparts/d)"
  {
    if [ -f "$source_list" ]; then one_line_to_deb822 < "$source_list"; fi
    for file in "$source_parts"/*.list; do
      if [ -f "$file" ]; then one_line_to_deb822 < "$file"; fi
    done
    for file in "$source_parts"/*.sources; do
      if [ -f "$file" ]; then deb822_to_deb_src < "$file"; fi
    done
  } > "$list.new"
  grep -q '^Types: deb-src' "$list.new" || die "no deb source is configured in $source_list or $source_parts"
  mv "$list.new" "$list"
}

update_source_lists() {
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$source_dir"
  write_source_list "$apt_dir/deb-src.sources"
  apt_options=(-o "Dir::Etc::sourcelist=$apt_dir/deb-src.sources" -o "Dir::Etc::sourceparts=-"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
  # apt's download user cannot enter root's home; it would fall back to root with a warning.
  if [ "$(id -u)" -eq 0 ]; then apt_options+=(-o "APT::Sandbox::User=root"); fi
  log "updating the scratch source lists"
  if ! apt-get "${apt_options[@]}" update > "$apt_dir/update.log" 2>&1; then
    log "warning: apt-get update reported errors (see $apt_dir/update.log); using the lists it has"
  fi
}

# "file sha256" lines of a source package's version, from the signed index apt verified.
source_checksums() {
  local package="$1" version="$2"
  apt-cache "${apt_options[@]}" showsrc --only-source "$package" 2>/dev/null | awk -v want="$version" '
    BEGIN { RS = ""; FS = "\n" }
    {
      version = ""; delete files; n = 0; in_sums = 0
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^Version:/) { version = $i; sub(/^Version:[ \t]*/, "", version) }
        if ($i ~ /^Checksums-Sha256:/) { in_sums = 1; continue }
        if (in_sums && $i ~ /^[ \t]/) { split($i, w, /[ \t]+/); files[++n] = w[4] " " w[2]; continue }
        in_sums = 0
      }
      if (version == want && n > 0) { for (i = 1; i <= n; i++) print files[i]; exit }
    }'
}

# Fails unless every file of the package is in the source folder with the index's sha256.
verify_source_files() {
  local sums="$1" file sum
  while read -r file sum; do
    [ -f "$source_dir/$file" ] || return 1
    [ "$(sha256sum < "$source_dir/$file" | cut -d' ' -f1)" = "$sum" ] || return 1
  done <<< "$sums"
}

fetch_sources() {
  update_source_lists
  local entry package version sums served
  for entry in "${sources[@]}"; do
    package="${entry% *}"; version="${entry#* }"
    sums="$(source_checksums "$package" "$version")"
    if [ -z "$sums" ]; then
      served="$(apt-cache "${apt_options[@]}" showsrc --only-source "$package" 2>/dev/null \
        | sed -n 's/^Version: //p' | sort -u | paste -sd' ')"
      die "source package $package $version is not served by the configured archives (served: ${served:-none}; see $apt_dir/update.log); update the pin in scripts/web_deps.sh"
    fi
    if ! verify_source_files "$sums"; then
      log "fetching $package $version"
      (cd "$source_dir" && apt-get "${apt_options[@]}" source --download-only "$package=$version") \
        > "$apt_dir/fetch-$package.log" 2>&1 \
        || die "apt-get source $package=$version failed (see $apt_dir/fetch-$package.log)"
      verify_source_files "$sums" \
        || die "$package $version does not match the sha256 sums of the signed index"
    fi
  done
  log "all sources match the signed index"
}

warn_on_desktop_drift() {
  local entry package version desktop desktop_source
  for entry in "${sources[@]}"; do
    package="${entry% *}"; version="${entry#* }"
    desktop="${desktop_package[$package]}"
    installed "$desktop" || continue
    desktop_source="$(dpkg-query -W -f='${source:Version}' "$desktop")"
    [ "$desktop_source" = "$version" ] \
      || log "warning: the desktop links $package $desktop_source, the browser build $version"
  done
}

# ---- builds --------------------------------------------------------------------------------------

# Set by build_prefix: where sources unpack, where builds run, and the staging root whose
# "$stage$prefix" becomes the prefix (installs use DESTDIR, so every path inside names the prefix).
work=
stage=
prefix=

unpack() {
  local package="$1" entry version dsc
  for entry in "${sources[@]}"; do [ "${entry% *}" = "$package" ] && version="${entry#* }"; done
  dsc="${package}_${version#*:}.dsc"
  dpkg-source --no-copy -x "$source_dir/$dsc" "$work/src/$package" >&2 \
    || die "dpkg-source could not unpack $dsc (see the log above)"
  echo "$work/src/$package"
}

configure_cmake() {
  local source="$1" build="$2"; shift 2
  emcmake cmake -G Ninja -S "$source" -B "$build" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$c_flags" -DCMAKE_CXX_FLAGS="$cxx_flags" \
    -DCMAKE_C_FLAGS_RELEASE="$release_flags" -DCMAKE_CXX_FLAGS_RELEASE="$release_flags" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$stage" -DCMAKE_PREFIX_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF \
    "$@"
}

compile() { cmake --build "$1" -j "$jobs" "${@:2}"; }
install_all() { DESTDIR="$stage" cmake --install "$1"; }
# Installs one subfolder of a CMake build: its library and headers only.
install_part() { DESTDIR="$stage" cmake -DCMAKE_INSTALL_CONFIG_NAME=Release -P "$1/cmake_install.cmake"; }

# zlib's own configure: Debian's source drops the Windows files its CMake list needs.
build_zlib() {
  local source
  source="$(unpack zlib)"
  (cd "$source" && CFLAGS="$c_flags $release_flags" emconfigure ./configure --static --prefix="$prefix" \
    && emmake make -j "$jobs" libz.a)
  install -D -m 644 "$source/libz.a" "$stage$prefix/lib/libz.a"
  install -D -m 644 -t "$stage$prefix/include" "$source/zlib.h" "$source/zconf.h"
}

build_freetype() {
  local source build="$work/build/freetype"
  source="$(unpack freetype)"
  configure_cmake "$source" "$build" \
    -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  compile "$build"
  install_all "$build"
}

build_sdl2() {
  local source build="$work/build/libsdl2"
  source="$(unpack libsdl2)"
  configure_cmake "$source" "$build" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
    -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF \
    -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_POWER=OFF -DSDL_SENSOR=OFF -DSDL_DISKAUDIO=OFF \
    -DSDL_CCACHE=OFF
  compile "$build"
  install_all "$build"
}

build_sdl2_ttf() {
  local source build="$work/build/libsdl2-ttf"
  source="$(unpack libsdl2-ttf)"
  configure_cmake "$source" "$build" \
    -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF
  compile "$build"
  install_all "$build"
}

# WAV only: the game's sounds are .wav, and every other codec would need another library.
build_sdl2_mixer() {
  local source build="$work/build/libsdl2-mixer"
  source="$(unpack libsdl2-mixer)"
  configure_cmake "$source" "$build" \
    -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
    -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF \
    -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON
  compile "$build"
  install_all "$build"
}

# Single precision, as Debian's desktop libbullet (its bullet.pc defines no BT_USE_DOUBLE_PRECISION).
build_bullet() {
  local source build="$work/build/bullet" part
  source="$(unpack bullet)"
  configure_cmake "$source" "$build" \
    -DUSE_DOUBLE_PRECISION=OFF -DBUILD_BULLET3=OFF -DBUILD_PYBULLET=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DINSTALL_LIBS=ON
  compile "$build" --target LinearMath BulletCollision BulletDynamics
  for part in LinearMath BulletCollision BulletDynamics; do install_part "$build/src/$part"; done
  install -m 644 -t "$stage$prefix/include/bullet" \
    "$source/src/btBulletCollisionCommon.h" "$source/src/btBulletDynamicsCommon.h"
}

build_recastnavigation() {
  local source build="$work/build/recastnavigation" part
  source="$(unpack recastnavigation)"
  configure_cmake "$source" "$build" \
    -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF -DRECASTNAVIGATION_EXAMPLES=OFF
  compile "$build" --target Recast Detour DetourCrowd
  for part in Recast Detour DetourCrowd; do install_part "$build/$part"; done
}

build_double_conversion() {
  local source build="$work/build/double-conversion"
  source="$(unpack double-conversion)"
  configure_cmake "$source" "$build" -DBUILD_TESTING=OFF
  compile "$build"
  install_all "$build"
}

# The amalgamation is generated by SQLite's own native tools (a host compiler and tclsh), with
# Debian's patches applied, then compiled to wasm as one file.
build_sqlite3() {
  local source build="$work/build/sqlite3"
  source="$(unpack sqlite3)"
  mkdir -p "$build"
  (cd "$build" && env -u CC -u CFLAGS -u CPPFLAGS -u LDFLAGS "$source/configure" --disable-tcl \
    && env -u CC -u CFLAGS make -j "$jobs" sqlite3.c sqlite3.h sqlite3ext.h)
  # shellcheck disable=SC2086
  emcc $c_flags $release_flags $sqlite_defines -c "$build/sqlite3.c" -o "$build/sqlite3.o"
  emar rcs "$build/libsqlite3.a" "$build/sqlite3.o"
  install -D -m 644 "$build/libsqlite3.a" "$stage$prefix/lib/libsqlite3.a"
  install -m 644 -t "$stage$prefix/include" "$build/sqlite3.h" "$build/sqlite3ext.h"
}

copy_header_libraries() {
  local entry folder
  for entry in "${header_libraries[@]}"; do
    folder="${entry% *}"
    [ -d "/usr/include/$folder" ] || die "/usr/include/$folder is missing (package ${entry#* })"
    cp -rL "/usr/include/$folder" "$stage$prefix/include/"
  done
}

# Runs one step with its output in its own log, kept in $root/logs/; on failure shows its end.
# The subshell keeps errexit on inside the step (an `if` around it would turn it off).
step() {
  local name="$1" started=$SECONDS status; shift
  log "building $name"
  set +e
  (set -e; "$@") > "$root/logs/$name.log" 2>&1
  status=$?
  set -e
  if [ "$status" -ne 0 ]; then
    tail -n 30 "$root/logs/$name.log" >&2
    die "$name failed; full log: $root/logs/$name.log"
  fi
  log "built $name in $((SECONDS - started)) s"
}

# SDL's configure runs some three hundred checks one after another, each a compile and a link:
# the libraries that do not need SDL build beside it with one job less, so the two lanes keep to
# the job count; SDL's own add-ons follow.
build_libraries() {
  local sdl_lane other_lane failed=false
  (step libsdl2 build_sdl2) &
  sdl_lane=$!
  (
    if [ "$jobs" -gt 1 ]; then jobs=$((jobs - 1)); fi
    step zlib build_zlib
    step freetype build_freetype
    step bullet build_bullet
    step recastnavigation build_recastnavigation
    step double-conversion build_double_conversion
    step sqlite3 build_sqlite3
  ) &
  other_lane=$!
  wait "$sdl_lane" || failed=true
  wait "$other_lane" || failed=true
  if $failed; then die "the build of the prefix failed"; fi
  step libsdl2-ttf build_sdl2_ttf
  step libsdl2-mixer build_sdl2_mixer
}

verify_layout() {
  local file
  for file in "${archives[@]}"; do
    [ -s "$stage$prefix/lib/$file" ] || die "the build left no lib/$file"
  done
  for file in "${include_entries[@]}"; do
    [ -f "$stage$prefix/include/$file" ] || die "the build left no include/$file"
  done
}

write_environment() {
  local out="$1"
  {
    echo "# Sourced before building the game for the browser: emscripten's writable cache and"
    echo "# the node modules its tools need."
    printf 'export EM_CACHE=%q\n' "$EM_CACHE"
    echo "export EM_FROZEN_CACHE="
    echo "export NODE_PATH=/usr/share/nodejs"
    echo "# scripts/web_deps.sh checked this cache against the installed emscripten when it ran."
    echo "export EMCC_SKIP_SANITY_CHECK=1"
  } > "$out"
}

write_build_info() {
  local entry
  {
    echo "key $key"
    printf 'source %s\n' "${sources[@]}"
    for entry in "${header_libraries[@]}"; do echo "header ${entry% *} ${entry#* } $(package_version "${entry#* }")"; done
    echo "emscripten $(emscripten_version)"
    echo "c flags: $c_flags $release_flags"
    echo "c++ flags: $cxx_flags $release_flags"
    echo "sqlite: $sqlite_defines"
  } > "$1"
}

build_prefix() {
  work="$(mktemp -d "$root/tmp/build-$key.XXXXXX")"
  stage="$work/stage"
  mkdir -p "$work/src" "$work/build" "$stage$prefix/include" "$stage$prefix/lib"
  trap 'rm -rf "$work"' EXIT
  local started=$SECONDS
  fetch_sources
  warn_on_desktop_drift
  mkdir -p "$root/logs"
  build_libraries
  copy_header_libraries
  # Only the archives and headers are the prefix: tools and manuals have no use here.
  rm -rf "$stage$prefix/bin" "$stage$prefix/share"
  verify_layout
  write_environment "$stage$prefix/web-env.sh"
  write_build_info "$stage$prefix/BUILD-INFO"
  if [ -e "$prefix" ]; then rm -rf "$prefix.old"; mv "$prefix" "$prefix.old"; fi
  mv "$stage$prefix" "$prefix"
  rm -rf "$prefix.old" "$work"
  trap - EXIT
  log "built $prefix in $((SECONDS - started)) s"
}

# Links one call into every archive, by full path as the game links them, and runs it in node.
check_dir=
run_check() {
  local out status file libs=()
  check_dir="$(mktemp -d "$root/tmp/check.XXXXXX")"
  out="$check_dir"
  trap 'rm -rf "$check_dir"' EXIT
  log "checking $prefix"
  for file in SDL2_ttf freetype SDL2_mixer SDL2 BulletDynamics BulletCollision LinearMath \
      DetourCrowd Detour Recast sqlite3 double-conversion z; do
    libs+=("$prefix/lib/lib$file.a")
  done
  # USE_SDL=0 keeps emscripten's own SDL out: every SDL symbol must come from our archives.
  if ! em++ -std=c++20 $common_flags -fexceptions -O2 \
      -I"$prefix/include" -I"$prefix/include/SDL2" -I"$prefix/include/bullet" \
      -I"$prefix/include/recastnavigation" -I"$prefix/include/freetype2" -I"$prefix/include/stb" \
      "$script_dir/web_deps_check.cpp" "${libs[@]}" \
      -sUSE_SDL=0 -sEXIT_RUNTIME=1 -sENVIRONMENT=node \
      "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=['\$autoResumeAudioContext','\$dynCall']" \
      -o "$out/check.js" > "$out/link.log" 2>&1; then
    cat "$out/link.log" >&2
    rm -rf "$out"
    die "the check program does not link against $prefix"
  fi
  # Node's built-in fetch cannot read the local .wasm that emscripten 3.1.6 asks it for.
  status=0
  node --no-experimental-fetch "$out/check.js" >&2 || status=$?
  rm -rf "$out"
  [ "$status" -eq 0 ] || die "the check program failed under node (exit $status)"
  log "check passed"
}

main() {
  local check=false rebuild=false arg
  for arg in "$@"; do
    case "$arg" in
      --check) check=true ;;
      --rebuild) rebuild=true ;;
      -h|--help) usage; exit 0 ;;
      *) usage; die "unknown argument '$arg'" ;;
    esac
  done
  install_missing_packages
  mkdir -p "$root/tmp"
  setup_emscripten_environment
  key="$(cache_key)"
  prefix="$root/deps-$key"

  if [ -d "$prefix" ] && ! $rebuild; then
    log "reusing $prefix"
  else
    exec 9> "$root/lock"
    if ! flock -n 9; then
      log "waiting for another build of the prefix to finish"
      flock 9
    fi
    # The other run may just have built the same prefix.
    if [ -d "$prefix" ] && ! $rebuild; then
      log "reusing $prefix"
    else
      # Holding the lock, no other build is running: what is left in tmp/ was interrupted.
      # Older prefixes stay: a game build elsewhere may still name one.
      rm -rf "$root"/tmp/build-*
      build_prefix
    fi
    flock -u 9
  fi

  if $check; then run_check; fi
  echo "$prefix"
}

# Sourcing the file (to try one of its functions) builds nothing.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then main "$@"; fi
