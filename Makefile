# Tarvolin: every command first makes sure that the Debian packages it needs are there
# (scripts/install-deps.sh installs what is missing as root, and names it otherwise), then
# configures and builds in build/.
BUILD := build
# The same program and tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZE_BUILD := build-sanitize
JOBS := $(shell nproc)
# What the packages are needed for; the targets below add theirs, and their prerequisites see it.
NEEDS := build

.PHONY: all deps configure build sanitize-build run test bench install deb screenshots format clean \
    windows pi web

all: build

deps:
	bash scripts/install-deps.sh $(NEEDS)

# The tests and benchmarks are built where their packages are installed; the targets that run
# them ask for them.
configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(TESTING),-DBUILD_TESTING=ON)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program reads fonts.dat and hilf.bmp from its working directory, where the build puts them.
run: build
	cd $(BUILD) && ./tarvolin

# Allegro's source, fetched from Debian once for the sanitizer build, the Windows build and the
# browser's, which build their Allegro from it with allegro-from-source/build-allegro.sh.
ALLEGRO_SOURCE := $(BUILD)/allegro-source
BUILD_ALLEGRO := env JOBS=$(JOBS) bash allegro-from-source/build-allegro.sh

# Against Allegro built with the same sanitizers, once, into build-sanitize/allegro.
sanitize-build: NEEDS += test sanitize
sanitize-build: deps
	$(BUILD_ALLEGRO) sanitize $(SANITIZE_BUILD)/allegro $(ALLEGRO_SOURCE)
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVOLIN_SANITIZE=ON \
	    -DBUILD_TESTING=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)

test: NEEDS := all
test: TESTING := ON
test: build sanitize-build windows deb pi web node_modules
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(WEB_BUILD)/program && ctest --output-on-failure -j $(JOBS)

# Frame cost per screen, the instructions of a frame split by callgrind, start-up and memory.
bench screenshots: NEEDS += test
bench screenshots: TESTING := ON
bench: NEEDS += web
bench: build web node_modules
	bash bench/run_bench.sh $(BUILD)

# The npm packages of the browser tests and the web bench (puppeteer-core), as the lock file
# pins them; no package's script runs, so none can download a browser.
node_modules: package.json package-lock.json
	npm ci --ignore-scripts --no-audit --no-fund
	touch node_modules

PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian source package of the last commit and its amd64 packages, built with
# dpkg-buildpackage: build/debian/tarvolin_VERSION.dsc, the orig and Debian tarballs, the
# .changes and build/debian/tarvolin_VERSION_amd64.deb, installable with
# apt-get install ./build/debian/tarvolin_VERSION_amd64.deb
DEBIAN_BUILD := $(BUILD)/debian
deb: NEEDS += deb
deb: deps
	nice bash packaging/debian/source-package.sh $(DEBIAN_BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)

# The README's pictures, taken from the real program in an X server of its own.
screenshots: build
	cd $(BUILD) && TARVOLIN_SHOTS_DIR=$(CURDIR)/docs ../tests/support/with_xvfb.sh tests/test_program \
	    --gtest_also_run_disabled_tests --gtest_filter='*Screenshots'

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# The Windows program, cross-built with the same sources and data files, and its installer and
# zip: build/windows/tarvolin-VERSION-win64-setup.exe and tarvolin-VERSION-win64.zip. Allegro
# for Windows is built once, into build/windows/allegro.
WINDOWS_BUILD := $(BUILD)/windows
windows: NEEDS += windows
windows: build
	cmake --build $(BUILD) --target windows_icon
	$(BUILD_ALLEGRO) windows $(WINDOWS_BUILD)/allegro $(ALLEGRO_SOURCE)
	cmake -S . -B $(WINDOWS_BUILD)/program -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/packaging/windows/mingw64.cmake \
	    -DALLEGRO_WINDOWS_PREFIX=$(CURDIR)/$(WINDOWS_BUILD)/allegro/install \
	    -DTARVOLIN_NATIVE_BUILD=$(CURDIR)/$(BUILD) -DTARVOLIN_PACKAGE_DIR=$(CURDIR)/$(WINDOWS_BUILD)
	cmake --build $(WINDOWS_BUILD)/program -j $(JOBS)

# The Raspberry Pi packages, cross-built for arm64 and armhf from the Debian source package in the
# clean chroot, as build daemons build (packaging/debian/), with no emulator:
# build/pi/tarvolin_VERSION_arm64.deb and tarvolin_VERSION_armhf.deb, and beside them make deb's
# tarvolin-data_VERSION_all.deb, the data files that both take. The program and its tests are
# cross-built for each architecture too, in an amd64 chroot of its own with Debian's cross
# compilers and that architecture's libraries, for the tests under qemu-user (packaging/pi/),
# whose builds run their own generators under qemu-user. The chroots are made once and kept in
# build/pi/.
PI_BUILD := $(BUILD)/pi
pi: NEEDS := build deb pi
pi: deb
	for arch in arm64 armhf; do \
	    nice bash packaging/pi/build.sh $$arch $(PI_BUILD) && \
	    nice bash packaging/debian/build-in-chroot.sh $$arch $(DEBIAN_BUILD) $(PI_BUILD) && \
	    cp $(DEBIAN_BUILD)/$$arch/tarvolin_*_$$arch.deb $(PI_BUILD)/ || exit 1; \
	done
	cp $(DEBIAN_BUILD)/tarvolin-data_*_all.deb $(PI_BUILD)/

# The program in the browser: Allegro built once with emscripten and its browser layer into
# build/web-build/allegro, the program into build/web-build/program, with the Linux build's data
# files and icons; the page's folder, with its single file tarvolin.html, in build/web/.
WEB_BUILD := $(BUILD)/web-build
EMSCRIPTEN_ENV := sh allegro-from-source/emscripten-env.sh
web: NEEDS += web
web: build
	$(EMSCRIPTEN_ENV) $(BUILD_ALLEGRO) browser $(WEB_BUILD)/allegro $(ALLEGRO_SOURCE)
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_BUILD)/program -DCMAKE_BUILD_TYPE=Release \
	    -DALLEGRO_BROWSER_PREFIX=$(CURDIR)/$(WEB_BUILD)/allegro/install \
	    -DTARVOLIN_NATIVE_BUILD=$(CURDIR)/$(BUILD) -DTARVOLIN_PAGE_DIR=$(CURDIR)/$(BUILD)/web
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD)/program -j $(JOBS)
