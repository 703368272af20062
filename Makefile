# Tarvolin: every command sets the machine up first, then configures and builds in build/.
BUILD := build
JOBS := $(shell nproc)

.PHONY: all deps configure build run test clean

all: build

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program reads fonts.dat and hilf.bmp from its working directory, where the build puts them.
run: build
	cd $(BUILD) && ./tarvolin

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
