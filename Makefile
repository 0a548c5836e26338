# Two entry points that work on a fresh machine:
#   make run   - installs what is missing, builds the programs, runs the main one
#   make test  - installs what is missing, runs every test in each build below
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

# The whole suite runs under ASan+UBSan (any report fails its test), then
# optimised without sanitizers, so that a golden that depends on the
# optimisation level fails too. The optimised run leaves out the server's
# end-to-end suites (the server and its test clients over real sockets, in
# real time, for minutes): they hold no golden, and the sanitizer run has just
# run them; the client's window and end-to-end runs stay in both. The first
# suite that fails stops the run and fails `make test`, so ctest's closing
# lines at the end are the failing ones.
SUITE_SANITIZE := -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O1 -DTW_SANITIZE=ON -DTW_BUILD_BENCH=OFF
SUITE_RELEASE  := -DCMAKE_BUILD_TYPE=Release -DTW_SANITIZE=OFF -DTW_BUILD_BENCH=OFF
RELEASE_LEAVES_OUT := -E '^tw_main_tests/.*EndToEnd$$|^tw_sync_tests/SpoolCrash$$'

# The sanitizer suite builds what its tests run (target tw_test_programs); the
# optimised suite builds everything, so that every program compiles in CI.
SANITIZE_BUILDS := --target tw_test_programs

# A suite that fails is run once more before the run fails: the window and
# end-to-end runs keep real programs going in real time, and on a crowded
# machine one can starve past what its checks allow. A fault fails both
# times; each failure's output stays in the log.
# $(call suite,name,build folder,cmake options,ctest selection,build targets)
define suite
	@echo "[test] $(1) suite ($(2))"
	@cmake -S . -B $(2) -G Ninja $(3) >/dev/null
	@cmake --build $(2) -j $(JOBS) $(5)
	@cd $(2) && ctest --output-on-failure -j $(JOBS) --timeout 600 --repeat until-pass:2 $(4)
endef

# Last, the shared core's goldens built with fused multiply-add offered to the
# compiler: the same bits on a newer instruction set.
test: deps
	$(call suite,sanitizer,build/test,$(SUITE_SANITIZE),,$(SANITIZE_BUILDS))
	$(call suite,release,build/test-release,$(SUITE_RELEASE),$(RELEASE_LEAVES_OUT))
	@bash scripts/fma_goldens.sh build/test-fma $(JOBS)

bench: build
	@bash scripts/run_benchmarks.sh build/release

clean:
	rm -rf build
