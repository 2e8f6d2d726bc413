#!/usr/bin/env bash
# `cmake --install` puts the bundle into the VST3 folder of the user who installs, whoever
# configured the build tree; a prefix given at configure or install time wins. Each build tree
# here is configured (tests and benchmarks off, as for a build just for installing) under one
# temporary home and installed under another; it holds the bundle a build leaves in it.
# Usage: install-homes.sh SOURCE_DIR BUILT_BUNDLE WORKDIR [CMAKE]
set -euo pipefail
src=$1
bundle=$2
work=$3
cmake=${4:-cmake}
rm -rf "$work"
mkdir -p "$work/home-a" "$work/home-b"
a=$work/home-a
b=$work/home-b
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

configure() {  # home, build tree, extra cmake arguments
  local home=$1 tree=$2
  shift 2
  HOME=$home "$cmake" -S "$src" -B "$tree" -DWEXAN_BUILD_TESTS=OFF -DWEXAN_BUILD_BENCH=OFF "$@" >"$work/log" 2>&1 ||
    { cat "$work/log" >&2; exit 1; }
  rm -rf "$tree/Wexan.vst3"
  cp -R "$bundle" "$tree/Wexan.vst3"
}

install_as() {  # home, build tree, extra cmake --install arguments
  local home=$1 tree=$2
  shift 2
  rm -rf "$a/.vst3" "$b/.vst3"
  HOME=$home "$cmake" --install "$tree" "$@" >"$work/log" 2>&1
}

only_in() {  # folder, what was done
  local so=Wexan.vst3/Contents/x86_64-linux/Wexan.so
  [ -f "$1/$so" ] || fail "$2: no bundle in $1"
  for other in "$a/.vst3" "$b/.vst3" "$work/prefix" "$work/cached"; do
    [ "$other" = "$1" ] || [ ! -e "$other" ] || fail "$2: something was installed in $other"
  done
  rm -rf "$work/prefix" "$work/cached"
}

configure "$a" "$work/tree-a"
install_as "$b" "$work/tree-a" || fail "install as b: $(cat "$work/log")"
only_in "$b/.vst3" "configured as a, installed as b"
install_as "$b" "$work/tree-a" --prefix "$work/prefix" || fail "install --prefix: $(cat "$work/log")"
only_in "$work/prefix" "configured as a, installed as b with --prefix"

configure "$b" "$work/tree-b"
install_as "$a" "$work/tree-b" || fail "install as a: $(cat "$work/log")"
only_in "$a/.vst3" "configured as b, installed as a"

# Configuring again, as someone else, freezes no home either.
configure "$a" "$work/tree-b"
install_as "$b" "$work/tree-b" || fail "install as b after reconfigure: $(cat "$work/log")"
only_in "$b/.vst3" "configured as b then a, installed as b"

configure "$a" "$work/tree-cached" -DCMAKE_INSTALL_PREFIX="$work/cached"
install_as "$b" "$work/tree-cached" || fail "install with a cached prefix: $(cat "$work/log")"
only_in "$work/cached" "configured with a prefix, installed as b"

# A tree configured before kept its user's folder under the old description; it follows the
# installing user now.
printf 'set(CMAKE_INSTALL_PREFIX "%s/.vst3" CACHE PATH "Install prefix: the user'"'"'s VST3 folder")\n' "$a" \
  >"$work/old-cache.cmake"
configure "$a" "$work/tree-old" -C "$work/old-cache.cmake"
install_as "$b" "$work/tree-old" || fail "install of an older tree: $(cat "$work/log")"
only_in "$b/.vst3" "older tree configured as a, installed as b"

# Without HOME there is no user's folder: a clear refusal, nothing installed.
rm -rf "$a/.vst3" "$b/.vst3"
if env -u HOME "$cmake" --install "$work/tree-a" >"$work/log" 2>&1; then
  fail "installed without HOME"
fi
grep -q "HOME is not set" "$work/log" || fail "no reason given without HOME: $(cat "$work/log")"
[ ! -e "$a/.vst3" ] && [ ! -e "$b/.vst3" ] || fail "installed something without HOME"

if [ "$failures" -gt 0 ]; then
  echo "$failures case(s) failed" >&2
  exit 1
fi
echo "all cases passed"
