# Entry points; everything else is CMake.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all demo check check-sanitize bench clean package screenshots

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

# The Debian package of both programs and their manual pages, in $(BUILD).
package: all
	cmake --build $(BUILD) --target package

# Regenerates docs/*.png from the programs' real screens (installs ansilove, as root).
screenshots: all
	cmake --build $(BUILD) --target screenshots

clean:
	rm -rf $(BUILD) $(BUILD)-asan
