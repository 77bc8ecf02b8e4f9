#!/usr/bin/env bash
# Makes the workbooks of the real-files test again: each document of source/, written for the
# test, saved by LibreOffice as an Office Open XML workbook and that converted back to flat ODF
# (as a work paper comes to the host), and keep.fods and workpaper.fods converted directly
# (<name>-direct.fods).
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lo() { soffice -env:UserInstallation="file://$work/profile" --headless --convert-to "$@" >/dev/null; }
lo xlsx --outdir "$work/xlsx" source/*.fods
lo fods --outdir . "$work"/xlsx/*.xlsx
mkdir -p "$work/direct"
for stem in keep workpaper; do
  lo fods --outdir "$work/direct" "source/$stem.fods"
  mv "$work/direct/$stem.fods" "$stem-direct.fods"
done
