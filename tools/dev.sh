#!/usr/bin/env bash
# Set-up, build, run and test on a fresh Debian machine.
#   tools/dev.sh run    install what is missing, build, install the suite into a sample prefix, start it
#   tools/dev.sh test   install what is missing, build, run every test
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev libsqlite3-dev libxml2-dev libstorm-dev dbus xvfb xauth)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
}

case "${1:-}" in
  run)
    install_missing
    build default
    prefix=${KITRA_PREFIX:-${XDG_DATA_HOME:-$HOME/.local/share}/kitra}
    build/default/tools/kitra-setup --prefix "$prefix" --sample --show
    ;;
  test)
    install_missing
    build "${2:-default}"
    QT_QPA_PLATFORM=offscreen ctest --preset "${2:-default}" -j "$(nproc)"
    ;;
  *)
    echo "usage: $0 run|test [preset]" >&2
    exit 2
    ;;
esac
