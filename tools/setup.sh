#!/usr/bin/env bash
# Installs what building and testing Tallywise needs on Debian 12, skipping what is present.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang-14 lld-14 llvm-14
  # WebAssembly: Debian's wasi-libc and libc++ for wasm32
  wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32
  # sanitizer and fuzzer runtimes for the native clang builds
  libclang-rt-14-dev
  # the desktop shell and the host's libraries (the tray as a StatusNotifierItem too)
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libcurl4-openssl-dev
  libsodium-dev nlohmann-json3-dev libsoup-3.0-dev libx11-dev libarchive-dev libsimdjson-dev
  # tests and benchmarks
  googletest libgtest-dev libbenchmark-dev xvfb xauth chromium tzdata
  # what benchmarks run beside the app: peak memory (/usr/bin/time), listening sockets (ss)
  time iproute2
  # the desktop tests: a private session bus (dbus-run-session), a headless Wayland compositor
  dbus weston
  # looking at the real app under Xvfb (DEVELOPERS.md): screenshots, clicks; an XEmbed
  # notification area for the tray test
  x11-apps x11-utils imagemagick xdotool trayer
  # signing update packages and writing their manifest (tests, tools/release.sh); the .deb's
  # library dependencies
  minisign dpkg-dev jq
  # the Windows cross build and its tests: mingw-w64 with posix threads, Wine to run them
  g++-mingw-w64-x86-64-posix wine64
  # the page
  nodejs npm
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Node may come from elsewhere than Debian (a newer build on PATH); that serves as well.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}")
  missing=("${missing[@]/npm}")
fi
read -r -a missing <<<"${missing[*]}"

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
