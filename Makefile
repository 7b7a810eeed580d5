# Top-level commands. Each one installs any missing Debian packages first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_GEN  := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
# Our own builds treat warnings as errors; a plain cmake configure does not.
WERROR     := -DVELTRANO_WERROR=ON

.PHONY: all run test package asan tsan bench fuzz clean deps build

all: build

deps:
	@./scripts/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR)

build: deps $(BUILD)/CMakeCache.txt
	@cmake -S . -B $(BUILD) $(WERROR) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@./scripts/run.sh $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The Debian package (CPack), written into the build folder: $(BUILD)/veltrano_*.deb.
package: build
	cmake --build $(BUILD) --target package

asan: deps
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVELTRANO_SANITIZE=ON $(WERROR)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp ctest --output-on-failure -j $(JOBS)

# The window, its workers and the document under ThreadSanitizer: the UI tests, which drive
# the real window with real worker threads. Qt's own locking is invisible to TSan (Debian's
# Qt is not instrumented); scripts/tsan.supp says which reports that leaves and why, and
# src/views/UiThread.h declares our own handoffs through Qt's queue.
tsan: deps
	cmake -S . -B $(TSAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANO_TSAN=ON $(WERROR)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target ui_tests
	cd $(TSAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	  TSAN_OPTIONS="suppressions=$(CURDIR)/scripts/tsan.supp die_after_fork=0 halt_on_error=1 report_signal_unsafe=0" \
	  ./tests/ui_tests

bench: deps
	cmake -S . -B $(BENCH_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DVELTRANO_BENCH=ON $(WERROR)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@./scripts/run-benchmarks.sh $(BENCH_BUILD)

fuzz:
	@./scripts/install-deps.sh fuzz
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVELTRANO_FUZZ=ON -DVELTRANO_TESTS=OFF $(WERROR)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	@./scripts/run-fuzzers.sh $(FUZZ_BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
