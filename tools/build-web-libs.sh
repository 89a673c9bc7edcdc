#!/usr/bin/env bash
# Builds the browser's libraries, zlib, libopenmpt and SDL2, for WebAssembly from Debian's source packages,
# into DEPS (default build-web/deps): prefix/ holds the headers and static libraries. The sources come
# through apt with a source list and lists folder of our own (apt's -o options); the system's apt
# configuration is not touched. A finished build is kept: it is made again only when a version changes.
# Usage: tools/build-web-libs.sh [DEPS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deps=$(mkdir -p "${1:-$root/build-web/deps}" && cd "${1:-$root/build-web/deps}" && pwd)
prefix=$deps/prefix
# The versions of Debian 12 ("bookworm"); its security archive may lack a source that its main archive has.
versions="zlib=1:1.2.13.dfsg-1 libopenmpt=0.6.9-1 libsdl2=2.26.5+dfsg-1"
# The player reports a damaged module by throwing, and catches inside itself too: exceptions stay on.
cxxflags="-O2 -fexceptions"
stamp="$versions $cxxflags"
jobs=${JOBS:-$(nproc)}
if [ -f "$prefix/versions" ] && [ "$(cat "$prefix/versions")" = "$stamp" ]; then
  echo "web libraries: kept ($versions)"
  exit 0
fi

export NODE_PATH=/usr/share/nodejs
apt_dir=$deps/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache" "$deps/src"
mirror=$(sed -n 's/^URIs: *\(http[^ ]*debian\)$/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
echo "deb-src ${mirror:-http://deb.debian.org/debian} bookworm main" >"$apt_dir/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User=root)
apt-get "${apt_opts[@]}" -qq update
cd "$deps/src"
rm -rf zlib-* libopenmpt-* libsdl2-*
# shellcheck disable=SC2086
apt-get "${apt_opts[@]}" -qq source $versions >/dev/null
rm -rf "$prefix"
mkdir -p "$prefix"

echo "web libraries: zlib"
(cd zlib-1.2.13.dfsg && emconfigure ./configure --static --prefix="$prefix" >/dev/null &&
  emmake make -j"$jobs" libz.a >/dev/null && emmake make install >/dev/null)

echo "web libraries: libopenmpt"
(cd libopenmpt-0.6.9 &&
  CXXFLAGS="$cxxflags" LDFLAGS="-fexceptions" EM_PKG_CONFIG_PATH="$prefix/lib/pkgconfig" emconfigure ./configure --host=wasm32-unknown-none --prefix="$prefix" \
    --disable-shared --enable-static --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
    --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile --without-portaudio --without-portaudiocpp \
    --without-pulseaudio --without-sndfile --without-flac --without-zlib >/dev/null &&
  emmake make -j"$jobs" >/dev/null && emmake make install >/dev/null)

echo "web libraries: SDL2"
(cd libsdl2-2.26.5+dfsg && mkdir -p build-web && cd build-web &&
  emcmake cmake .. -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL_THREADS=OFF -DSDL_TEST=OFF >/dev/null &&
  cmake --build . -j"$jobs" >/dev/null && cmake --install . >/dev/null)

echo "$stamp" >"$prefix/versions"
echo "web libraries: built into $prefix"
