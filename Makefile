# Two commands do everything on a fresh Debian 12 machine: `make run` and `make test`.
.PHONY: all deps run test test-sanitize test-windows test-windows-window qt-windows package-windows bench fuzz screenshots format clean

JOBS ?= $(shell nproc)
EXAMPLE_PROJECT := examples/Blinker/Blinker.ppj
EXAMPLE_UNIT := examples/Blinker/Motor.mpas

all: test

deps:
	@scripts/install-deps

run: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)
	@if [ -n "$$DISPLAY" ] && [ -x build/release/src/vantrel ]; then \
	  build/release/src/vantrel "$(EXAMPLE_PROJECT),$(EXAMPLE_UNIT)"; \
	else \
	  build/release/src/vantrel-report "$(EXAMPLE_PROJECT)" "$(EXAMPLE_UNIT)"; \
	fi

test: deps
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)
	@ctest --preset dev -j $(JOBS)

test-sanitize: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)

# The core, the report and their tests built for Windows (MinGW-w64) and run under Wine.
test-windows: deps
	@JOBS=$(JOBS) scripts/test-windows

# The same with the window and its tests, against the Qt built once into the user's cache
# (qt-windows).
test-windows-window: deps
	@JOBS=$(JOBS) VANTREL_WINDOWS_WINDOW=1 scripts/test-windows

# Qt 6 for MinGW-w64 from Debian's source package, into ~/.cache/vantrel (or VANTREL_QT_WINDOWS).
qt-windows: deps
	@scripts/build-qt-windows >/dev/null

# The Windows package (build/windows/package: a folder and its zip), checked under Wine.
package-windows: deps
	@JOBS=$(JOBS) scripts/package-windows

bench: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)
	@for b in build/release/bench/bench_*; do echo "== $$b"; $$b; done

FUZZ_SECONDS ?= 60
fuzz: deps
	@scripts/run-fuzzers $(FUZZ_SECONDS)

screenshots: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)
	@scripts/screenshots

format:
	@find src testing tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf build
