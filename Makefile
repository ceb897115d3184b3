# make run   — install what is needed, build the application (and the modules it loads), start Velmora
# make test  — install what is needed, build everything, run every test (desktop tests under Xvfb + D-Bus + keyring)
# make asan  — the same tests in a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer
# make tsan  — the thread-safe containers' and channels' tests under ThreadSanitizer (part of make test)
# make fuzz  — every fuzz target under libFuzzer (clang), FUZZ_SECONDS each (default 20)
.PHONY: setup configure build run test test-plain test-desktop asan tsan fuzz bench clean

JOBS ?= $(shell nproc)

setup:
	./scripts/setup.sh

# Once, with its output: the build regenerates itself when a CMakeLists.txt
# changes.
configure: setup
	@test -f build/build.ninja || cmake --preset release

build: configure
	cmake --build build -j $(JOBS)

# The application's target brings the modules it loads at run time with it;
# the tests, benchmarks, fuzz replayers and the gallery wait for make test.
run: configure
	cmake --build build -j $(JOBS) --target velmora
	./build/src/app/velmora $(ARGS)

test: build
	./scripts/run-tests.sh build
	$(MAKE) --no-print-directory tsan

# Qt itself is not instrumented, so only the suites whose threads synchronise
# through our own code run here.
tsan: setup
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS)
	QT_QPA_PLATFORM=offscreen TSAN_OPTIONS=suppressions=$(CURDIR)/tests/Threading/tsan.supp ./build-tsan/tests/Threading/test_threading \
	  --gtest_filter='ThreadedContainers*:LinkedQueue*:EventChannel*:Recycler*'

asan: setup
	cmake --preset asan >/dev/null
	cmake --build build-asan -j $(JOBS)
	# Full stacks on every allocation (so that a leak inside Qt is told from
	# ours) deadlock with the JIT of Mesa's llvmpipe, which registers its
	# frames while holding the unwinder's lock: windows under Xvfb draw with
	# softpipe, the software renderer that compiles nothing.
	ASAN_OPTIONS=fast_unwind_on_malloc=0 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1 GALLIUM_DRIVER=softpipe \
	  ./scripts/run-tests.sh build-asan

FUZZ_SECONDS ?= 20

fuzz: setup
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	./scripts/fuzz.sh build-fuzz $(FUZZ_SECONDS)

bench: build
	@ls build/bench/bench_* | sed 's/^/run: /'

clean:
	rm -rf build build-asan build-fuzz build-tsan
