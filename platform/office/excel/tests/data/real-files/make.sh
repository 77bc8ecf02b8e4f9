#!/usr/bin/env bash
# Makes the workbooks of the real-files test again: each document of source/, written for the
# test, saved by LibreOffice as an Office Open XML workbook and that converted back to flat ODF
# (as a work paper comes to the host), and keep.fods and workpaper.fods converted directly
# (<name>-direct.fods).
#
#   ./make.sh                        all of them
#   ./make.sh worksheet-functions    the named ones only (keep-direct for a direct one): LibreOffice
#                                    writes some page settings differently each time, so the others
#                                    would change for nothing
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lo() { soffice -env:UserInstallation="file://$work/profile" --headless --convert-to "$@" >/dev/null; }
if [ $# -eq 0 ]; then
  set -- $(cd source && ls -- *.fods | sed 's/\.fods$//') keep-direct workpaper-direct
fi
for stem in "$@"; do
  case "$stem" in
    *-direct)
      src=${stem%-direct}
      mkdir -p "$work/direct"
      lo fods --outdir "$work/direct" "source/$src.fods"
      mv "$work/direct/$src.fods" "$stem.fods"
      ;;
    *)
      lo xlsx --outdir "$work/xlsx" "source/$stem.fods"
      lo fods --outdir . "$work/xlsx/$stem.xlsx"
      ;;
  esac
done
