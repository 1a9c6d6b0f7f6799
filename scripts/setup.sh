#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the game need.
# Idempotent and non-interactive; runs apt-get update only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git clang-14
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libglm-dev nlohmann-json3-dev libcli11-dev
  libbullet-dev librecast-dev
  libsqlite3-dev zlib1g-dev libcurl4-openssl-dev libcpp-httplib-dev
  libfast-float-dev libdouble-conversion-dev
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libepoxy-dev libstb-dev
  fonts-dejavu-core xvfb xauth libgl1-mesa-dri mesa-utils
  tiled
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi

# A fresh machine installs a few hundred megabytes: apt's own progress shows while it does.
echo "setup: installing ${#missing[@]} Debian packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
echo "setup: updating the package lists"
$sudo apt-get update
echo "setup: downloading and installing"
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
echo "setup: done"
