# make run   — install what is needed, build, ask Velmora's default model (ARGS="..." is the question)
# make test  — install what is needed, build, run every test (desktop tests under Xvfb + D-Bus + keyring)
# make asan  — the same tests in a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer
.PHONY: setup build run test test-plain test-desktop asan bench clean

JOBS ?= $(shell nproc)

setup:
	./scripts/setup.sh

build: setup
	cmake --preset release >/dev/null
	cmake --build build -j $(JOBS)

run: build
	./build/src/app/velmora chat $(ARGS)

test: build
	./scripts/run-tests.sh build

asan: setup
	cmake --preset asan >/dev/null
	cmake --build build-asan -j $(JOBS)
	./scripts/run-tests.sh build-asan

bench: build
	@ls build/bench/bench_* | sed 's/^/run: /'

clean:
	rm -rf build build-asan build-fuzz
