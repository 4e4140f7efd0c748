# Entry points; everything else is CMake.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all demo check check-sanitize bench clean package screenshots fuzz

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

demo: all
	tools/make-demo-bbs.sh $(BUILD)/demo-bbs
	cd $(BUILD)/demo-bbs && ../torvane

check:
	tools/ensure-deps.sh
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DRG_WERROR=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same suite built by clang under AddressSanitizer and UndefinedBehaviorSanitizer.
check-sanitize:
	tools/ensure-deps.sh sanitize
	CXX=clang++ cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DRG_WERROR=ON -DRG_SANITIZE=ON >/dev/null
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

# The Debian package of both programs and their manual pages, in $(BUILD).
package: all
	cmake --build $(BUILD) --target package

# Regenerates docs/*.png from the programs' real screens (installs ansilove, as root).
screenshots: all
	cmake --build $(BUILD) --target screenshots

# Benchmarks in their own Release tree; prints the table and writes bench/results.md.
bench:
	tools/ensure-deps.sh check bench
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DRG_BENCH=ON >/dev/null
	cmake --build $(BUILD)-bench -j $(JOBS) --target rg_bench
	$(BUILD)-bench/rg_bench --out bench/results.md

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-bench $(BUILD)-fuzz
