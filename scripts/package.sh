#!/usr/bin/env bash
# Builds the Debian package of the game with CPack: a Release build installed under /usr.
#   scripts/package.sh [--check]
# The package lands in build/package/ (override with FURTIF_PACKAGE_BUILD). With --check it is
# then unpacked into a fresh folder and its `furtif sim` run there from yet another folder.
# JOBS sets the build's parallelism (default 4).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FURTIF_PACKAGE_BUILD:-$root/build/package}
check=0
for arg in "$@"; do
  case $arg in
    --check) check=1 ;;
    *) echo "package.sh: unknown argument '$arg' (scripts/package.sh [--check])" >&2; exit 2 ;;
  esac
done

# Installing builds only what is installed, not every test and benchmark.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DFURTIF_BENCH=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" -j "${JOBS:-4}" --target furtif furtif_sounds
(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls -t "$build"/furtif_*.deb | head -n 1)
echo "package: $package"
dpkg-deb --field "$package" Package Version Depends

if (( check )); then
  unpacked=$(mktemp -d -t furtif-deb-XXXXXX)
  elsewhere=$(mktemp -d -t furtif-run-XXXXXX)
  trap 'rm -rf "$unpacked" "$elsewhere"' EXIT
  dpkg -x "$package" "$unpacked"
  (cd "$elsewhere" && env -u FURTIF_ASSETS XDG_DATA_HOME="$elsewhere/data" \
     "$unpacked/usr/bin/furtif" sim --scene Niveau1 --frames 60 --quiet)
  echo "unpacked into $unpacked: furtif sim ran from $elsewhere"
fi
