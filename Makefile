# Two entry points that work on a fresh machine:
#   make run   - installs what is missing, builds the programs, runs the main one
#   make test  - installs what is missing, runs every test in each build below
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# ccache (when present) shares objects between checkouts of the tree.
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: deps run test bench build clean

deps:
	@bash scripts/install_deps.sh

# The programs are clang's, as `make test` builds and tests them (a folder
# configured with another compiler starts afresh).
build: deps
	@if [ -f build/release/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' build/release/CMakeCache.txt; then rm -rf build/release; fi
	@cmake -S . -B build/release -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DTW_SANITIZE=OFF -DTW_BUILD_TESTS=OFF >/dev/null
	@cmake --build build/release -j $(JOBS)

run: build
	@bash scripts/run_main.sh build/release

# Every unit test runs under ASan+UBSan (any report fails its test), then
# optimised without sanitizers, so that a golden that depends on the
# optimisation level fails too. A suite that drives real programs in real
# time or on the software renderer runs in one of the two (its label says
# which, CMakeLists.txt lists them): the server's end-to-end suites and one
# window or end-to-end run of every other program the tests start under the
# sanitizers, the client's other window runs optimised. Then the shared
# core's goldens with fused multiply-add offered to the compiler (the same
# bits on a newer instruction set), and the reachability check (no function
# of the tree that neither program reaches, but those its allow list names).
# scripts/test_all.sh runs them, a build no suite needs yet compiling at idle
# priority beside the other build or the unit tests; the first suite that fails stops the
# run and fails `make test`, so ctest's closing lines at the end are the
# failing ones.
test: deps
	@bash scripts/test_all.sh $(JOBS)

bench: build
	@bash scripts/run_benchmarks.sh build/release

clean:
	rm -rf build
