#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
# Safe to run again: on a machine that has them it changes nothing.
set -euo pipefail

# libbullet-dev: the server's physics layer; libenet-dev: its UDP transport;
# lld: the linker whose link maps the reachability check reads (and which
# links the programs in about half the GNU linker's time);
# python3: the source checks under tools/ that the tests run.
# rapidjson-dev: the one reader of JSON from outside (shared/base/json_reader).
# clang with its sanitizer runtimes (clang, libclang-rt-14-dev): `make test`'s
# sanitizer build, and the fuzz targets.
# The client: libsdl2-dev (window and input), libepoxy-dev (OpenGL),
# libimgui-dev (interface), fonts-karla (interface font); its window tests
# run on Mesa's software renderer under a virtual X server (xvfb, xauth,
# libgl1-mesa-dri). Both programs' HTTP(S): libcurl4-openssl-dev (libcurl over
# OpenSSL). VR: the OpenXR loader (libopenxr-loader1; libopenxr-dev), opened
# at run time; libx11-dev for the GLX handles its session binds to.
packages=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev libbullet-dev libenet-dev rapidjson-dev
          python3 libsdl2-dev libepoxy-dev libimgui-dev fonts-karla xvfb xauth libgl1-mesa-dri
          libcurl4-openssl-dev libopenxr-loader1 libopenxr-dev libx11-dev lld clang libclang-rt-14-dev)
optional=(ccache)

missing=()
for p in "${packages[@]}" "${optional[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "[deps] installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# ccache is a speed-up only; a machine without it still builds.
$SUDO apt-get install -y -qq --no-install-recommends "${packages[@]}"
$SUDO apt-get install -y -qq --no-install-recommends "${optional[@]}" || echo "[deps] ccache unavailable; building without it"
