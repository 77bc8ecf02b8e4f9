#!/usr/bin/env bash
# Set-up, build, run and test on a fresh Debian machine.
#   tools/dev.sh run    install what is missing, build, install the suite into a sample prefix, open its tree
#   tools/dev.sh test   install what is missing, build, run every test
set -euo pipefail
SELF="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
cd "$(dirname "$0")/.."

PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev libsqlite3-dev libxml2-dev libstorm-dev dbus xvfb xauth fonts-wine)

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

# Opens the main window of the sample installation: on the display when there is one, otherwise under
# Xvfb, writing a picture of the window to kitra.png.
open_tree() {
  local prefix=$1
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
      "$SELF" open-tree "$prefix"
    else
      dbus-run-session -- "$SELF" open-tree "$prefix"
    fi
  else
    xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- \
      build/default/tools/screenshot/kitra-screenshot --prefix "$prefix" --out "$PWD/kitra.png"
    echo "No display: the main window was drawn under Xvfb into $PWD/kitra.png"
  fi
}

case "${1:-}" in
  run)
    install_missing
    build default
    prefix=${KITRA_PREFIX:-${XDG_DATA_HOME:-$HOME/.local/share}/kitra}
    build/default/tools/kitra-setup --prefix "$prefix" --sample --show
    open_tree "$prefix"
    ;;
  open-tree)
    # Internal: inside a session bus, start the desktop launcher and wait while the main window runs.
    prefix=$2
    KITRA_PREFIX="$prefix" "$prefix/drive_c/Program Files/Common Files/KZM/AddIns/Arborix.exe"
    sleep 2
    while ps -eo args= | grep -F -- "$prefix/drive_c/Program Files/KZM/Kitra/KZMKitra.exe" | grep -qv grep; do
      sleep 1
    done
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
