# The two commands of the README: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: run test build sanitize fuzz fuzz-build deps clean install package web web-serve windows test-windows

deps:
	@bash tools/deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash tools/run.sh $(BUILD)

# Every test on the normal build, then the unit tests again with AddressSanitizer and UBSan, which catch
# the loaders reading or writing outside their buffers on damaged input, and the whole show rendered
# offline under them with the leak checker on; then the fuzz targets replay their seeds and every input a
# fuzzing run ever found (fuzz/regressions); last the browser's build in headless Chromium and the Windows
# program under Wine.
test: build sanitize fuzz-build web windows
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD)-san && ctest --output-on-failure -j $(JOBS) -L 'unit|sanitized'
	bash fuzz/run.sh $(BUILD)-fuzz 0
	bash tests/web.sh $(BUILD) $(WEB_BUILD)
	bash tests/record_browser.sh $(BUILD)/velmora $(WEB_BUILD)
	$(MAKE) --no-print-directory test-windows

sanitize: deps
	cmake -S . -B $(BUILD)-san -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON
	cmake --build $(BUILD)-san -j $(JOBS)

# The libFuzzer targets (clang): each runs FUZZ_SECONDS from the data builder's members and the kept
# regression inputs; a finding is kept in fuzz/regressions/<target>/ and fails the run.
FUZZ_SECONDS ?= 60
fuzz-build: deps
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DVELMORA_FUZZ=ON
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_targets

fuzz: fuzz-build
	bash fuzz/run.sh $(BUILD)-fuzz $(FUZZ_SECONDS)

# `make install PREFIX=DIR` installs the program, its data and its desktop files under DIR; `make package`
# builds the Debian package velmora_<version>_<arch>.deb in the build folder.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(BUILD)-san $(BUILD)-fuzz $(WEB_BUILD) $(WIN_BUILD)

# The browser's build: build-web/ holds the page, the program's .js and .wasm and the data (made by the
# native build). zlib, libopenmpt and SDL2 are built for WebAssembly from Debian's sources once and kept.
WEB_BUILD ?= build-web
web: build
	@bash tools/deps-web.sh
	bash tools/build-web-libs.sh $(WEB_BUILD)/deps
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -DVELMORA_PLATFORM=web -DCMAKE_BUILD_TYPE=Release \
	  -DVELMORA_NATIVE_BUILD=$(abspath $(BUILD)) >/dev/null
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS)

# Serves build-web/ on this machine only; the address to open is printed.
WEB_PORT ?= 8000
web-serve: web
	@echo "Open http://127.0.0.1:$(WEB_PORT)/ in a browser (Ctrl+C stops the server)"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_BUILD)

# The Windows program, cross-built with mingw-w64: build-win/velmora.exe beside its data, and
# build-win/velmora-windows.zip. The libraries are built once from Debian's sources (cached in
# build-win/deps); data, music, picture and page come from the native build.
WIN_BUILD ?= build-win
windows: build
	@bash tools/deps-windows.sh
	bash tools/build-windows-libs.sh $(WIN_BUILD) $(JOBS)
	cmake -S . -B $(WIN_BUILD) -DVELMORA_PLATFORM=windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	  -DVELMORA_WINDOWS_DEPS=$(abspath $(WIN_BUILD))/deps/prefix -DVELMORA_NATIVE_BUILD=$(abspath $(BUILD))
	cmake --build $(WIN_BUILD) -j $(JOBS)

# The Windows program under Wine on a virtual desktop: the same frames as the native build, the setup
# dialog, the failure message box, recording through ffmpeg, and the DLLs it imports.
test-windows: windows
	bash tests/wine_imports.sh $(WIN_BUILD)/velmora.exe
	bash tests/wine_frames.sh $(WIN_BUILD)/velmora.exe $(BUILD)/velmora
	bash tests/wine_dialog.sh $(WIN_BUILD)/velmora.exe
	bash tests/wine_record.sh $(WIN_BUILD)/velmora.exe $(BUILD)/velmora
