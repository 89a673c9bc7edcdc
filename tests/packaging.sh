#!/usr/bin/env bash
# The installed program: `cmake --install` lays out the program, its data and its desktop files; the
# desktop entry and metainfo validate; the man page renders; the Debian package, unpacked into a scratch
# root, plays a frame offline from there.
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
expected="bin/velmora
share/applications/velmora.desktop
share/icons/hicolor/128x128/apps/velmora.png
share/icons/hicolor/256x256/apps/velmora.png
share/icons/hicolor/48x48/apps/velmora.png
share/icons/hicolor/64x64/apps/velmora.png
share/man/man6/velmora.6
share/metainfo/velmora.metainfo.xml
share/velmora/about.html
share/velmora/data.wef
share/velmora/music.xm
share/velmora/setup.bmp"
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "install tree differs:"$'\n'"$actual"
[ -x "$prefix/bin/velmora" ] || fail "bin/velmora is not executable"
cmp -s "$build/data.wef" "$prefix/share/velmora/data.wef" || fail "installed data.wef differs"
for size in 48 64 128 256; do
  file=$prefix/share/icons/hicolor/${size}x$size/apps/velmora.png
  [ "$(head -c 8 "$file" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$file is not a PNG"
  # Width and height: two big-endian words at bytes 16-23 of the header.
  [ "$(od -An -j16 -N8 -tu1 "$file" | awk '{print $3*256+$4 "x" $7*256+$8}')" = "${size}x$size" ] ||
    fail "$file is not $size x $size"
done

desktop-file-validate "$prefix/share/applications/velmora.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/velmora.metainfo.xml"
man_text=$(MANWIDTH=80 man -l "$prefix/share/man/man6/velmora.6" 2>&1)
grep -q '^NAME' <<<"$man_text" || fail "man page renders no NAME section"
grep -Eq '^ +velmora +. +Velmora' <<<"$man_text" || fail "man page NAME line missing"

# The package: its name from the project version, its dependencies, and the program run from it.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
(cd "$build" && cpack -G DEB -B "$tmp/pkg" >/dev/null)
deb=$tmp/pkg/velmora_${version}_$arch.deb
[ -f "$deb" ] || fail "no $deb: $(ls "$tmp/pkg")"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libopenmpt zlib1g libpng; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section is not games"
root=$tmp/root
dpkg-deb -x "$deb" "$root"
[ -f "$root/usr/share/velmora/data.wef" ] || fail "the package has no /usr/share/velmora/data.wef"
mkdir "$tmp/shots" "$tmp/elsewhere"
(cd "$tmp/elsewhere" && env -u DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  "$root/usr/bin/velmora" --shot 1 --out "$tmp/shots") || fail "the unpacked program exited with $?"
[ "$(find "$tmp/shots" -name '*.png' | wc -l)" -eq 1 ] || fail "expected one PNG: $(ls "$tmp/shots")"
# The show exits 0 even when its data is missing: the frame must equal the build folder's own.
mkdir "$tmp/reference"
env -u DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$build/velmora" --shot 1 --out "$tmp/reference" >/dev/null
cmp -s "$tmp/shots"/*.png "$tmp/reference"/*.png || fail "the unpacked program shows another frame than the build's"
echo "packaging: install tree, validators, man page and $(basename "$deb") all fine"
