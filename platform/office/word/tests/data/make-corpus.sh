#!/usr/bin/env bash
# Makes the corpus of the Word tests with LibreOffice from the documents written for them:
# *.source.fodt re-saved by LibreOffice (lists, and fields, a hyperlink and styles the model does not
# read; an engagement letter and an audit program with what such documents hold; a page with footers
# and a first-page footer but no header); word-lists through
# .docx (its lists come back as WWNum list styles, as documents from Word do), and the letter and
# the program the same way as word-letter and word-program; html-lists from HTML through .docx; each
# *.txt is LibreOffice's text of its file, with the list numbers as LibreOffice shows them.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lo() { soffice -env:UserInstallation="file://$work/profile" --headless --convert-to "$@" >/dev/null; }
for f in native-lists fields letter program footers; do
  cp "$f.source.fodt" "$work/$f.fodt"
  lo fodt --outdir . "$work/$f.fodt"
done
cp word-lists.source.fodt "$work/word-lists.fodt"
lo 'docx:MS Word 2007 XML' --outdir "$work/docx" "$work/word-lists.fodt"
cp "$work/docx/word-lists.docx" .
lo fodt --outdir . word-lists.docx
for f in letter program; do
  cp "$f.source.fodt" "$work/word-$f.fodt"
  lo 'docx:MS Word 2007 XML' --outdir "$work/docx" "$work/word-$f.fodt"
  lo fodt --outdir . "$work/docx/word-$f.docx"
done
cp html-lists.source.html "$work/html-lists.html"
lo 'docx:MS Word 2007 XML' --outdir "$work/docx" "$work/html-lists.html"
lo fodt --outdir . "$work/docx/html-lists.docx"
for f in native-lists word-lists html-lists fields letter program word-letter word-program; do
  lo 'txt:Text (encoded):UTF8' --outdir . "$f.fodt"
done
