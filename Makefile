# Two entry points that work on a fresh machine:
#   make run   - installs what is missing, builds the programs, runs the main one
#   make test  - installs what is missing, builds under ASan+UBSan, runs every test
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# ccache (when present) shares objects between checkouts of the tree.
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: deps run test bench build clean

deps:
	@bash scripts/install_deps.sh

build: deps
	@cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_SANITIZE=OFF -DTW_BUILD_TESTS=OFF >/dev/null
	@cmake --build build/release -j $(JOBS)

run: build
	@bash scripts/run_main.sh build/release

test: deps
	@cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O1 -DTW_SANITIZE=ON -DTW_BUILD_BENCH=OFF >/dev/null
	@cmake --build build/test -j $(JOBS)
	@cd build/test && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@bash scripts/run_benchmarks.sh build/release

clean:
	rm -rf build
