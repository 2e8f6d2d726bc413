#!/usr/bin/env bash
# wexan-render as a user runs it. Each refused or failing command line must exit with its code,
# say the key words on stderr and leave every file as it was: the input's bytes, an older output,
# the state file, and no temporary file left behind. Usage: render-cli-cases.sh TOOL WORKDIR
set -euo pipefail
tool=$1
work=$2
rm -rf "$work"
mkdir -p "$work/files/folder" "$work/files/folder.wav" "$work/log"
files=$work/files
log=$work/log
cd "$files"
failures=0
fsize_limit=""  # in 1024-byte blocks, for the tool's run only

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Every entry, hidden ones included, with its type, link target and content.
snapshot() {
  find . -printf '%p %y %l %m\n' | sort
  find . -type f -exec md5sum {} + | sort
}

# run CODE "WORD;WORD" [ARG...]: the exit code and the words on stderr.
run() {
  local code=$1 words=$2 rc=0
  shift 2
  (
    [ -z "$fsize_limit" ] || ulimit -f "$fsize_limit"
    exec "$tool" "$@"
  ) >"$log/out" 2>"$log/err" || rc=$?
  if [ "$rc" -ne "$code" ]; then
    fail "exit $rc, not $code: $* ($(head -c 300 "$log/err"))"
    return
  fi
  local word
  IFS=';' read -ra list <<<"$words"
  for word in "${list[@]}"; do
    grep -qF -- "$word" "$log/err" || fail "no '$word' on stderr: $* ($(cat "$log/err"))"
  done
}

# refused CODE "WORDS" [ARG...]: as run, and nothing on disk changes.
refused() {
  local before
  before=$(snapshot)
  run "$@"
  [ "$(snapshot)" = "$before" ] || fail "files changed: ${*:3}"$'\n'"$(diff <(echo "$before") <(snapshot))"
}

"$tool" --make-signal in.wav --seconds 0.1 >/dev/null
cp in.wav old.wav  # stands for a good earlier render
ln -s in.wav link.wav
ln in.wav hard.wav
"$tool" --in in.wav --out first.wav --state-out state.bin >/dev/null

# exit | key words on stderr | command line
while IFS='|' read -r code words args; do
  [ -z "$code" ] && continue
  read -ra argv <<<"$args"
  refused "$code" "$words" "${argv[@]}"
done <<'EOF'
2|same file|--in in.wav --out in.wav
2|same file|--in in.wav --out ./in.wav
2|same file|--in in.wav --out link.wav
2|same file|--in in.wav --out hard.wav
2|same file|--in link.wav --out old.wav --state-in in.wav
2|same file;--state-out|--in in.wav --out new.wav --state-out ./new.wav
2|same file;--state-out|--in in.wav --out old.wav --state-out old.wav
2|same file|--in in.wav --out old.wav --state-in state.bin --state-out ./state.bin
1|folder;'folder'|--in in.wav --out old.wav --state-in folder
1|folder;'folder.wav'|--in in.wav --out folder.wav
1|folder;'folder'|--in folder --out old.wav
1|missing.wav|--in missing.wav --out old.wav
1|missing/state.bin;No such file|--in in.wav --out old.wav --state-out missing/state.bin
1|missing/new.wav;No such file|--in in.wav --out missing/new.wav
2|--gain 100;-30 to 30 dB|--in in.wav --out old.wav --gain 100
2|--gain -30.5;-30 to 30 dB|--in in.wav --out old.wav --gain -30.5
2|--low -5;-0.3 to 0.3|--in in.wav --out old.wav --low -5
2|--high 0.86;-0.85 to 0.85|--in in.wav --out old.wav --high 0.86
2|--output 15.01;-15 to 15 dB|--in in.wav --out old.wav --output 15.01
2|--bypass 7;0 or 1|--in in.wav --out old.wav --bypass 7
2|--block 0;1 to 1048576|--in in.wav --out old.wav --block 0
2|--bits 24;32 or 64|--in in.wav --out old.wav --bits 24
2|--seconds 0;at most 600|--make-signal new.wav --seconds 0
2|needs a number|--in in.wav --out old.wav --gain loud
2|unknown option;--loudness|--in in.wav --out old.wav --loudness
2|unknown option;--loudness|--in in.wav --out old.wav --loudness 11
2|needs a value;--out|--in in.wav --out
2|old.mp3;unknown extension '.mp3'|--in in.wav --out old.mp3
2|'new';no extension|--in in.wav --out new
2|--in and --out are required|--in in.wav
EOF

# A write that fails part way (here past a file-size limit): the older output and state stay.
fsize_limit=16
refused 1 "old.wav;File too large" --in in.wav --out old.wav --state-out state.bin
fsize_limit=""

# A bundle that cannot be loaded fails after the destinations were prepared: they stay too.
refused 1 "cannot use bundle" --bundle "$files/folder" --in in.wav --out old.wav --state-out state.bin

# Limits inside the range are taken.
run 0 "" --in in.wav --out new.wav --gain -30 --low 0.3 --high -0.85 --output 15 --bypass 1 --block 1048576
cmp -s in.wav hard.wav || fail "the input changed"

# A good render replaces the older file and leaves nothing else behind; through a symlink it
# replaces the link's target, and the link stays.
ln -s old.wav old-link.wav
run 0 "" --in in.wav --out old-link.wav --state-out state.bin
[ -L old-link.wav ] || fail "the symlink was replaced"
cmp -s old.wav first.wav || fail "the render did not reach the symlink's target"
[ -z "$(find . -name '.*.??????')" ] || fail "temporary files left: $(find . -name '.*.??????')"

# Each container by its extension, with the sample format it holds; each reads back in.
magic() { head -c "$2" "$1" | tail -c 4; }
u16() { od -An -tu2 -j "$2" -N2 "$1" | tr -d ' '; }
for bits in 64 32; do
  run 0 "" --in in.wav --out "c$bits.wav" --bits "$bits"
  [ "$(magic "c$bits.wav" 4)$(magic "c$bits.wav" 12)" = RIFFWAVE ] || fail "c$bits.wav is not WAV"
  # IEEE float, a format chunk with its extension size, samples of the processing size
  [ "$(od -An -tu4 -j16 -N4 "c$bits.wav" | tr -d ' ') $(u16 "c$bits.wav" 20) $(u16 "c$bits.wav" 34)" = "18 3 $bits" ] ||
    fail "c$bits.wav header: $(od -An -tx1 -N40 "c$bits.wav")"
done
run 0 "" --in in.wav --out c.aiff
run 0 "" --in in.wav --out c.AIF
[ "$(magic c.aiff 4)$(magic c.aiff 12)" = FORMAIFC ] || fail "c.aiff is not AIFF-C"
[ "$(magic c.AIF 4)$(magic c.AIF 12)" = FORMAIFC ] || fail "c.AIF is not AIFF-C"
run 0 "24-bit;beyond full scale were clipped in 'c.flac'" --in in.wav --out c.flac --low -0.3 --high 0.85 --output 6
[ "$(magic c.flac 4)" = fLaC ] || fail "c.flac is not FLAC"
run 0 "Vorbis" --in in.wav --out c.ogg
[ "$(magic c.ogg 4)" = OggS ] || fail "c.ogg is not Ogg"
for f in c64.wav c32.wav c.aiff c.AIF c.flac c.ogg; do
  run 0 "" --in "$f" --out back.wav
done

# Bad input found part way through: the older output and state stay.
cp c.flac bad.flac
head -c 1000 /dev/zero | dd of=bad.flac bs=1 seek=$(($(stat -c%s bad.flac) / 2)) conv=notrunc 2>/dev/null
refused 1 "cannot read 'bad.flac'" --in bad.flac --out old.wav --state-out state.bin

# A device is written in place (as WAV when it has no extension), never replaced; a private
# node stands for /dev/null where one can be made.
if mknod null c 1 3 2>/dev/null; then
  run 0 "" --in in.wav --out null
  [ -c null ] || fail "the device was replaced"
fi

# A WAV cut short: rendered as far as it goes, with both frame counts on stderr.
head -c 20058 in.wav >cut.wav  # a 58-byte header and 2500 of the 4800 frames
run 0 "'cut.wav';4800 frames;holds 2500" --in cut.wav --out new.wav
grep -q "rendered 2500 frames" "$log/out" || fail "cut.wav: $(cat "$log/out")"

if [ "$failures" -gt 0 ]; then
  echo "$failures case(s) failed" >&2
  exit 1
fi
echo "all cases passed"
