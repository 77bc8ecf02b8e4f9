#!/usr/bin/env bash
# Set-up, build, run and test on a fresh Debian machine.
#   tools/dev.sh run [--show]  install what is missing, build the suite (not the tests), install it into a
#                       sample prefix (--show: list the installed files), open its tree and wait for its end
#   tools/dev.sh test [asan] [PATTERN]  install what is missing, build, run every test; with PATTERN
#                       (an extended regular expression) only the test programs whose names match it,
#                       and what they need (test-programs.txt of the build folder lists them)
#   tools/dev.sh fuzz [SECONDS [TARGET...]]  build the fuzz targets with clang (build/fuzz), run each SECONDS (60)
#   tools/dev.sh bench  install what is missing, build, run every benchmark (each prints its ratio to its floor)
#   tools/dev.sh style [BASE]  check the C++ lines changed since BASE (.ci/style-base) with clang-format
#                       (.clang-format) and clang-tidy (.clang-tidy, on the default build's compile commands)
set -euo pipefail
cd "$(dirname "$0")/.."

# (fonts-wqy-microhei: the smallest system face with the CJK ideographs, which Qt falls back to for
# the letters a document's face lacks, so that a cell's or paragraph's Chinese or Japanese text shows
# and prints.)
PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev libfontconfig-dev libsqlite3-dev libxml2-dev libstorm-dev dbus libdbus-1-dev xvfb xauth fonts-wine
          openbox libxtst-dev libchm-dev fp-utils-3.2.2 adwaita-icon-theme xdg-utils libcups2-dev fonts-wqy-microhei)
# Only for "test": LibreOffice, the peer that must open the hosts' files (headless), pdftotext, and a
# CUPS scheduler with the cups-pdf backend, which the printing tests start on a socket of their own.
TEST_PACKAGES=(libreoffice-writer-nogui libreoffice-calc-nogui poppler-utils cups cups-client printer-driver-cups-pdf)
# Only for "style": the formatter and the linter.
STYLE_PACKAGES=(clang-format clang-tidy)
# Only for "fuzz": clang with its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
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

# Runs every fuzz target of build/fuzz (or the named ones) for the given seconds on a copy of its seeds
# (fuzz/corpus/<target>), FUZZ_JOBS at once (1), and prints each target's runs, coverage and crashes.
# Crash inputs are kept in build/fuzz/artifacts/<target>/, the output in build/fuzz/logs/<target>.log.
# Leaks are looked for once, when a run ends (a check after every input would cost more than the input
# for the targets that build a tree or scan the registry); a leak fails the run like a crash.
fuzz_one() {
  local t=$1 seconds=$2 dir=build/fuzz
  local work="$dir/work/$t" artifacts="$dir/artifacts/$t" tmp="$dir/tmp/$t" log="$dir/logs/$t.log"
  rm -rf "$work" "$tmp" "$artifacts"
  mkdir -p "$work" "$artifacts" "$tmp"
  cp -r "fuzz/corpus/$t/." "$work/"
  local rc=0
  TMPDIR="$PWD/$tmp" ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp" \
    "$dir/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=3072 -print_final_stats=1 -detect_leaks=0 \
    -artifact_prefix="$artifacts/" "$work" >"$log" 2>&1 || rc=$?
  rm -rf "$tmp"
  local runs cov ft crashes
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  crashes=$(find "$artifacts" -type f | wc -l)
  {
    printf '%-16s %10s %8s %8s %8s\n' "$t" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$crashes"
    if [ $rc -ne 0 ]; then grep -m3 -E 'ERROR|fuzz check failed|SUMMARY' "$log" | sed 's/^/    /'; fi
  } >"$dir/logs/$t.summary"
  return $rc
}

run_fuzzers() {
  local seconds=$1 dir=build/fuzz failed=0
  local targets=("${@:2}")
  if [ ${#targets[@]} -eq 0 ]; then
    for f in "$dir"/fuzz/fuzz_*; do [ -x "$f" ] && targets+=("$(basename "$f" | sed 's/^fuzz_//')"); done
  fi
  mkdir -p "$dir/logs"
  local pids=() t
  for t in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "${FUZZ_JOBS:-1}" ]; do wait -n || true; done
    fuzz_one "$t" "$seconds" &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p" || failed=1; done
  printf '%-16s %10s %8s %8s %8s\n' target runs cov ft crashes
  for t in "${targets[@]}"; do cat "$dir/logs/$t.summary"; done
  return $failed
}

# Opens the main window of the sample installation and waits until the main program ends: on the
# display when there is one, otherwise under Xvfb, writing a picture of the window to kitra.png.
# Returns the main program's end status.
open_tree() {
  local prefix=$1 rc=0
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "Opening the main window (the command ends when KZM's Kitra ends)"
    if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
      build/default/tools/open/kitra-open --prefix "$prefix" || rc=$?
    else
      dbus-run-session -- build/default/tools/open/kitra-open --prefix "$prefix" || rc=$?
    fi
  else
    echo "No display: drawing the main window under Xvfb"
    xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- \
      build/default/tools/screenshot/kitra-screenshot --prefix "$prefix" --out "$PWD/kitra.png" || rc=$?
    [ $rc -eq 0 ] && echo "The main window is in $PWD/kitra.png"
  fi
  if [ $rc -ne 0 ]; then
    echo "KZM's Kitra ended abnormally (status $rc)" >&2
  fi
  return $rc
}

# Builds what the run command needs (the suite, its hosts and kitra-setup; no tests), the output in
# build/default/run-build.log, shown when the build fails.
build_for_run() {
  local log=build/default/run-build.log
  mkdir -p build/default
  echo "Building KZM's Kitra (the first build takes several minutes; output in $log)"
  if ! { cmake --preset default && cmake --build --preset default --target kitra-run -j "$(nproc)"; } >"$log" 2>&1; then
    tail -40 "$log" >&2
    echo "The build failed; the whole output is in $log" >&2
    return 1
  fi
}

# Checks the C++ lines changed since a commit: clang-format's layout (the changes it would make are
# printed) and clang-tidy's fault checks (those of .clang-tidy's WarningsAsErrors fail). A checkout
# without that commit (a shallow clone) is not checked, and says so.
style_check() {
  local base=$1 rc=0
  if ! git cat-file -e "$base^{commit}" 2>/dev/null; then
    echo "style: commit $base is not in this checkout; nothing checked"
    return 0
  fi
  local diff
  diff=$(git diff -U0 --no-color "$base" -- '*.cpp' '*.h' ':!build')
  if [ -z "$diff" ]; then
    echo "style: no C++ line changed since $base"
    return 0
  fi
  local layout
  layout=$(clang-format-diff -p1 <<<"$diff")
  if [ -n "$layout" ]; then
    echo "style: lines changed since $base that clang-format lays out otherwise (apply: git clang-format $base):"
    echo "$layout"
    rc=1
  fi
  if [ -f build/default/compile_commands.json ]; then
    clang-tidy-diff -p1 -path build/default -quiet -j "$(nproc)" <<<"$diff" >build/default/style-tidy.log 2>&1 || rc=1
    if grep -q "error:" build/default/style-tidy.log; then
      grep -A3 "error:" build/default/style-tidy.log
      rc=1
    elif [ $rc -eq 0 ]; then
      echo "style: clang-tidy found no fault in the changed lines"
    fi
  else
    echo "style: no build/default/compile_commands.json; clang-tidy not run"
  fi
  return $rc
}

case "${1:-}" in
  run)
    show=()
    for a in "${@:2}"; do
      case "$a" in
        --show) show=(--show) ;;
        *) echo "usage: $0 run [--show]" >&2; exit 2 ;;
      esac
    done
    install_missing
    build_for_run
    prefix=${KITRA_PREFIX:-${XDG_DATA_HOME:-$HOME/.local/share}/kitra}
    echo "Installing the suite and the sample installation into $prefix"
    build/default/tools/kitra-setup --prefix "$prefix" --sample "${show[@]}"
    rc=0
    open_tree "$prefix" || rc=$?
    exit $rc
    ;;
  test)
    preset=default
    case "${2:-}" in default|asan) preset=$2; shift ;; esac
    pattern=${2:-}
    install_missing "${TEST_PACKAGES[@]}"
    if [ -z "$pattern" ]; then
      build "$preset"
      QT_QPA_PLATFORM=offscreen ctest --preset "$preset" -j "$(nproc)"
    else
      cmake --preset "$preset" >/dev/null
      mapfile -t programs < <(grep -E -- "$pattern" "build/$preset/test-programs.txt" || true)
      if [ ${#programs[@]} -eq 0 ]; then
        echo "No test program matches '$pattern' (build/$preset/test-programs.txt lists them)" >&2
        exit 2
      fi
      echo "Test programs: ${programs[*]}"
      cmake --build --preset "$preset" -j "$(nproc)" --target "${programs[@]}"
      # each program's tests are named <program>.<Suite>.<Case>; a seed replay is <program>_seeds
      names=$(IFS='|'; echo "${programs[*]}")
      QT_QPA_PLATFORM=offscreen ctest --preset "$preset" -j "$(nproc)" -R "^($names)(\.|_seeds$)"
    fi
    ;;
  fuzz)
    install_missing "${FUZZ_PACKAGES[@]}"
    build fuzz
    run_fuzzers "${2:-60}" "${@:3}"
    ;;
  bench)
    install_missing
    build default
    # benchmarks.txt of the build folder lists every program built from a bench/ folder
    mapfile -t benches <build/default/benchmarks.txt
    for b in "${benches[@]}"; do
      [ -n "$b" ] || continue
      echo "== $b"
      QT_QPA_PLATFORM=offscreen "build/default/$b"
    done
    ;;
  style)
    install_missing "${STYLE_PACKAGES[@]}"
    style_check "${2:-$(cat .ci/style-base)}"
    ;;
  *)
    echo "usage: $0 run [--show]|test [asan] [PATTERN]|bench|style [BASE]|fuzz [SECONDS [TARGET...]]" >&2
    exit 2
    ;;
esac
