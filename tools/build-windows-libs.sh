#!/usr/bin/env bash
# Builds the libraries of the Windows program (zlib, libpng, libopenmpt, SDL2) as static libraries for
# 64-bit Windows with the mingw-w64 toolchain, from Debian's source packages, into BUILD/deps/prefix.
#   tools/build-windows-libs.sh [BUILD] [JOBS]
# The sources are fetched with apt through a source list and package lists of our own under BUILD/deps/apt
# (apt's -o options): the system's apt configuration is read for its mirror but never changed. Everything
# is cached in BUILD/deps: a second run with the same toolchain file does nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:-build-win}" && cd "${1:-build-win}" && pwd)
jobs=${2:-2}
deps=$build/deps
prefix=$deps/prefix
toolchain=$root/cmake/mingw-w64.cmake
host=x86_64-w64-mingw32
stamp=$prefix/versions.txt

# The libraries, in build order: Debian source package and the folder its sources unpack to.
packages=(zlib libpng1.6 libopenmpt libsdl2)

# What a finished build was made with: the toolchain file and this script. Same as last time: nothing to do.
recipe=$(cat "$toolchain" "$0" | sha256sum | cut -d' ' -f1)
if [ -f "$stamp" ] && [ -f "$deps/recipe" ] && [ "$(cat "$deps/recipe")" = "$recipe" ]; then
  echo "Windows libraries: cached in $prefix"
  exit 0
fi
rm -rf "$prefix" "$deps/build"
mkdir -p "$deps/apt/lists/partial" "$deps/apt/cache/archives/partial" "$deps/src" "$deps/build" "$prefix"

# ---- sources ----------------------------------------------------------------------------------------
# The Debian mirror this machine's apt uses (deb.debian.org when none is named), and the release.
apt_sources() { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v '^[[:space:]]*#' || true; }
mirror=$(apt_sources |
  grep -oE '(https?|ftp)://[^ ]+/debian/?( |$)' | head -n 1 | tr -d ' ' || true)
mirror=${mirror%/}
mirror=${mirror:-http://deb.debian.org/debian}
security=$(apt_sources |
  grep -oE '(https?|ftp)://[^ ]+/debian-security/?( |$)' | head -n 1 | tr -d ' ' || true)
security=${security%/}
security=${security:-${mirror}-security}
. /etc/os-release
release=${VERSION_CODENAME:-bookworm}
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$deps/apt/sources.list" <<EOF
deb-src [signed-by=$keyring] $mirror $release main
deb-src [signed-by=$keyring] $mirror $release-updates main
deb-src [signed-by=$keyring] $security $release-security main
EOF
apt_options=(-o "Dir::Etc::SourceList=$deps/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$deps/apt/lists" -o "Dir::Cache=$deps/apt/cache" -o APT::Sandbox::User=root)
echo "Fetching the package lists of $mirror $release (sources)"
apt-get "${apt_options[@]}" -qq update

# Downloads and unpacks one source package into deps/src/PKG: the newest version whose files the archive
# still holds (a security update's source may be listed before its files are there, so older versions
# are tried in turn). Prints the version taken.
fetch() {
  local pkg=$1 version dir
  for version in $(apt-cache "${apt_options[@]}" showsrc "$pkg" | awk '/^Version:/ {print $2}' | sort -u -V -r); do
    dir=$deps/src/$pkg-$version
    if [ -d "$dir/tree" ]; then echo "$version"; return 0; fi
    rm -rf "$dir"
    mkdir -p "$dir"
    if (cd "$dir" && apt-get "${apt_options[@]}" -qq source --download-only "$pkg=$version" >"$dir/fetch.log" 2>&1); then
      (cd "$dir" && dpkg-source --no-check -x ./*.dsc tree >/dev/null)
      echo "$version"
      return 0
    fi
    echo "  $pkg $version: not in the archive, trying an older version" >&2
    rm -rf "$dir"
  done
  echo "no source of $pkg could be fetched" >&2
  return 1
}

declare -A version tree
for pkg in "${packages[@]}"; do
  version[$pkg]=$(fetch "$pkg")
  tree[$pkg]=$deps/src/$pkg-${version[$pkg]}/tree
  echo "  $pkg ${version[$pkg]}"
done

# ---- builds -------------------------------------------------------------------------------------------
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
# pkg-config sees only what is built here, never the building system's libraries.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
cmake_options=(-G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVELMORA_WINDOWS_DEPS="$prefix"
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release)
log() { echo "Building $1 for Windows"; }

# zlib: its Debian sources have no win32 folder; the configure script builds the static library for mingw.
log zlib
cp -a "${tree[zlib]}" "$deps/build/zlib"
(cd "$deps/build/zlib" && CHOST=$host ./configure --static --prefix="$prefix" >configure.log &&
  make -j"$jobs" libz.a >make.log && make install >>make.log)

log libpng
cmake -S "${tree[libpng1.6]}" -B "$deps/build/libpng" "${cmake_options[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
  -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
  >"$deps/build/libpng.log"
cmake --build "$deps/build/libpng" -j "$jobs" >>"$deps/build/libpng.log"
cmake --install "$deps/build/libpng" >>"$deps/build/libpng.log"

# libopenmpt: the library alone, no player and no optional codecs (the music is an XM module).
log libopenmpt
mkdir -p "$deps/build/libopenmpt"
(cd "$deps/build/libopenmpt" && "${tree[libopenmpt]}/configure" --host=$host --prefix="$prefix" \
  --disable-shared --enable-static --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
  --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile --without-portaudio \
  --without-portaudiocpp --without-pulseaudio --without-sndfile --without-flac >configure.log &&
  make -j"$jobs" >make.log && make install >>make.log)

log SDL2
cmake -S "${tree[libsdl2]}" -B "$deps/build/sdl2" "${cmake_options[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
  -DSDL_TEST=OFF >"$deps/build/sdl2.log"
cmake --build "$deps/build/sdl2" -j "$jobs" >>"$deps/build/sdl2.log"
cmake --install "$deps/build/sdl2" >>"$deps/build/sdl2.log"

for pkg in "${packages[@]}"; do echo "$pkg ${version[$pkg]}"; done >"$stamp"
echo "$recipe" >"$deps/recipe"
echo "Windows libraries built in $prefix:"
sed 's/^/  /' "$stamp"
