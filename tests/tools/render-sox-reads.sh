#!/usr/bin/env bash
# Every float file wexan-render writes reads in sox without a warning. Skipped (77) without sox.
# Usage: render-sox-reads.sh TOOL WORKDIR
set -euo pipefail
tool=$1
work=$2
command -v sox >/dev/null || { echo "sox is not installed"; exit 77; }
rm -rf "$work"
mkdir -p "$work"
cd "$work"
"$tool" --make-signal signal.wav --seconds 0.1 >/dev/null
"$tool" --in signal.wav --out out64.wav --bits 64 >/dev/null
"$tool" --in signal.wav --out out32.wav --bits 32 >/dev/null
"$tool" --in signal.wav --out out64.aiff --bits 64 >/dev/null
status=0
for f in signal.wav out64.wav out32.wav out64.aiff; do
  messages=$(sox -V2 "$f" -n 2>&1) || { echo "FAIL: sox cannot read $f: $messages" >&2; status=1; continue; }
  if [ -n "$messages" ]; then
    echo "FAIL: sox on $f: $messages" >&2
    status=1
  fi
done
exit $status
