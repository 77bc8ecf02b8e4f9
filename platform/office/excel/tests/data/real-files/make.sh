#!/usr/bin/env bash
# Makes the workbooks of the real-files test again: each document of source/, written for the
# test, saved by LibreOffice as an Office Open XML workbook and that converted back to flat ODF
# (as a work paper comes to the host), and keep.fods converted directly.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lo() { soffice -env:UserInstallation="file://$work/profile" --headless --convert-to "$@" >/dev/null; }
lo xlsx --outdir "$work/xlsx" source/*.fods
lo fods --outdir . "$work"/xlsx/*.xlsx
mkdir -p "$work/direct"
lo fods --outdir "$work/direct" source/keep.fods
mv "$work/direct/keep.fods" keep-direct.fods
