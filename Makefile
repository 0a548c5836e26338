# Two entry points that work on a fresh machine:
#   make run   - installs what is missing, builds the programs, runs the main one
#   make test  - installs what is missing, builds under ASan+UBSan, runs every test
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: deps run test bench build clean

deps:
	@bash scripts/install_deps.sh

build: deps
	@cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_SANITIZE=OFF >/dev/null
	@cmake --build build/release -j $(JOBS)

run: build
	@bash scripts/run_main.sh build/release

test: deps
	@cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_SANITIZE=ON >/dev/null
	@cmake --build build/test -j $(JOBS)
	@cd build/test && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@bash scripts/run_benchmarks.sh build/release

clean:
	rm -rf build
