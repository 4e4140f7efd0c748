# Entry points; everything else is CMake.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all demo check check-sanitize bench clean package screenshots fuzz

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# A sample BBS under $(BUILD)/demo-bbs, one Torvane run in it, then what the run changed.
demo: all
	tools/demo.sh $(BUILD)

check:
	tools/ensure-deps.sh
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DRG_WERROR=ON -DRG_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same suite built by clang under AddressSanitizer and UndefinedBehaviorSanitizer.
check-sanitize:
	tools/ensure-deps.sh sanitize
	CXX=clang++ cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DRG_WERROR=ON -DRG_SANITIZE=ON -DRG_TESTS=ON >/dev/null
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && ctest --output-on-failure -j $(JOBS)

# The fuzz targets (clang's libFuzzer under the sanitizers), each run for FUZZ_SECONDS from the
# seeds in fuzz/corpus; any finding fails.
FUZZ_BUILD ?= $(BUILD)-fuzz
FUZZ_SECONDS ?= 30
fuzz:
	tools/ensure-deps.sh fuzz
	CXX=clang++ cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	fuzz/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The Debian package, built by dpkg-buildpackage on a copy of the source in $(BUILD); the .deb
# stays there (installs debhelper, as root).
package:
	tools/ensure-deps.sh package
	JOBS=$(JOBS) packaging/build-deb.sh . $(BUILD)

# Regenerates docs/*.png from the programs' real screens, through the tests' in-memory console
# (installs what the tests need and ansilove, as root).
screenshots:
	tools/ensure-deps.sh check screenshots
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DRG_TESTS=ON >/dev/null
	cmake --build $(BUILD) --target screenshots

# Benchmarks in their own Release tree; prints the table and writes bench/results.md.
bench:
	tools/ensure-deps.sh check bench
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DRG_BENCH=ON >/dev/null
	cmake --build $(BUILD)-bench -j $(JOBS) --target rg_bench
	$(BUILD)-bench/rg_bench --out bench/results.md

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-bench $(BUILD)-fuzz
