# Entry points; everything else is CMake.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all demo check check-sanitize bench clean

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

clean:
	rm -rf $(BUILD) $(BUILD)-asan
