# Entry points; everything else is CMake.
BUILD ?= build
JOBS ?= $(shell nproc)
# Warnings fail make check with WERROR=1 (CI sets it), so a new one is caught here first; without
# it they are shown and the build goes on, as a compiler newer than CI's may warn of more. The
# developer targets keep -Werror in trees of their own; where they build in make check's tree
# (check-windows, check-cross) they follow WERROR, so as not to rebuild it.
WERROR ?=
werror = -DRG_WERROR=$(if $(filter-out 0,$(WERROR)),ON,OFF)

.PHONY: all demo check check-debian13 check-sanitize bench bench-build bench-results clean package screenshots fuzz windows check-windows \
        check-cross check-i386 check-armhf check-arm64 check-cross-packages cross-native-programs

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# A sample BBS under $(BUILD)/demo-bbs, one Torvane run in it, then what the run changed.
demo: all
	tools/demo.sh $(BUILD)

check:
	tools/ensure-deps.sh
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(werror) -DRG_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# make check as the Quick start gives it, on Debian 13: a minimal system made by debootstrap from
# the archive this machine's apt uses and kept in DEBIAN13_CACHE, with only the Quick start's
# packages; the last commit is cloned into a fresh copy of it and make check runs there as root
# (JOBS and WERROR passed on). Then chroot-check.sh's own test, on a copy of that cache: a run
# killed outright, two runs at once, caches another user could change. Needs root.
DEBIAN13_CACHE ?= /var/cache/renegade-tools/debian13
check-debian13:
	tools/ensure-deps.sh chroot
	JOBS=$(JOBS) WERROR=$(WERROR) tools/chroot-check.sh trixie . $(DEBIAN13_CACHE)
	tools/chroot-check-test.sh $(DEBIAN13_CACHE)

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
# stays there (installs debhelper, as root). ARCH=i386, armhf or arm64 cross-builds it for that
# Debian architecture with Debian's cross toolchain (installed with it); without, for this machine.
ARCH ?=
package:
	tools/ensure-deps.sh package $(if $(ARCH),deb-$(ARCH))
	JOBS=$(JOBS) packaging/build-deb.sh . $(BUILD) $(ARCH)

# Regenerates docs/*.png from the programs' real screens, through the tests' in-memory console
# (installs what the tests need and ansilove, as root).
screenshots:
	tools/ensure-deps.sh check screenshots
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DRG_TESTS=ON >/dev/null
	cmake --build $(BUILD) --target screenshots

# Benchmarks in their own Release tree; prints the table and writes it to $(BUILD)-bench/results.md.
bench: bench-build
	$(BUILD)-bench/rg_bench --out $(BUILD)-bench/results.md

# The benchmark program alone, built and not run: CI builds it so that a change to a seam the
# benchmarks replace (the file table, the console) cannot leave them behind unseen.
bench-build:
	tools/ensure-deps.sh check bench
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DRG_BENCH=ON -DRG_WERROR=ON >/dev/null
	cmake --build $(BUILD)-bench -j $(JOBS) --target rg_bench

# The committed table, bench/results.md, refreshed from a new run: a step of its own, taken when
# the numbers are meant to go into a commit.
bench-results: bench
	cp $(BUILD)-bench/results.md bench/results.md

# Windows: static torvane.exe and kelpward.exe cross-built by mingw-w64 for x86-64 in
# $(BUILD)-windows and for 32-bit Windows in $(BUILD)-windows-i686, each pair zipped with the
# README, the licence and the manual pages (renegade-tools-VERSION-win64.zip, -win32.zip).
WIN64 ?= $(BUILD)-windows
WIN32 ?= $(BUILD)-windows-i686
windows:
	tools/ensure-deps.sh windows
	cmake -S . -B $(WIN64) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release -DRG_WERROR=ON >/dev/null
	cmake --build $(WIN64) -j $(JOBS) --target windows_zip
	cmake -S . -B $(WIN32) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DCMAKE_BUILD_TYPE=Release -DRG_WERROR=ON >/dev/null
	cmake --build $(WIN32) -j $(JOBS) --target windows_zip

# The x86-64 tree with its tests, run under wine: the unit tests through ctest's emulator, and
# the real programs in a pseudo-terminal, driven by a Linux test program built in $(BUILD) as
# make check configures it. GoogleTest is cross-built from Debian's source package into
# the tree; the wine prefix lies in it too. Then the 32-bit programs once under a 32-bit wine
# (installed with the i386 architecture). First, two more clean builds of each zip, in two
# directories at once, must give the same bytes.
check-windows: windows
	JOBS=$(JOBS) packaging/windows/zip-test.sh . $(BUILD)-windows-zips
	tools/ensure-deps.sh check windows-tests
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(werror) -DRG_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target wine_e2e_tests
	cmake -S /usr/src/googletest -B $(WIN64)/googletest -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=ON -DCMAKE_INSTALL_PREFIX=$(CURDIR)/$(WIN64)/googletest/installed >/dev/null
	cmake --build $(WIN64)/googletest -j $(JOBS) >/dev/null
	cmake --install $(WIN64)/googletest >/dev/null
	cmake -S . -B $(WIN64) -DRG_TESTS=ON -DGTest_DIR=$(CURDIR)/$(WIN64)/googletest/installed/lib/cmake/GTest \
	  -DRG_HOST_E2E=$(abspath $(BUILD))/wine_e2e_tests >/dev/null
	cmake --build $(WIN64) -j $(JOBS)
	tools/wine-run.sh $(CURDIR)/$(WIN64)/wine --start
	cd $(WIN64) && ctest --output-on-failure -j $(JOBS); status=$$?; \
	  $(CURDIR)/tools/wine-run.sh $(CURDIR)/$(WIN64)/wine --stop; exit $$status
	tools/ensure-deps.sh windows32
	tools/wine32-smoke.sh $(WIN32) $(CURDIR)/$(WIN32)/wine

# Other Linux architectures, cross-built by Debian's cross toolchains (cmake/linux-ARCH.cmake),
# each tree building only what it runs: 32-bit PCs (i386) with every suite, run here natively;
# Raspberry Pi OS 32-bit (armhf) with the unit and fault suites, and arm64 with the programs
# only, under qemu-user; on both ARM trees a Torvane and a Kelpward run write the same bytes as
# this machine's programs. Then each architecture's .deb, checked as make check checks this
# machine's; whether two builds give the same bytes is checked for armhf alone.
I386 ?= $(BUILD)-i386
ARMHF ?= $(BUILD)-armhf
ARM64 ?= $(BUILD)-arm64
CROSS_DEBS ?= $(BUILD)-cross-debs
CROSS_FLAGS = -DCMAKE_BUILD_TYPE=Release -DRG_WERROR=ON
check-cross: check-i386 check-armhf check-arm64 check-cross-packages

check-i386:
	tools/ensure-deps.sh cross-i386
	cmake -S . -B $(I386) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/linux-i386.cmake $(CROSS_FLAGS) -DRG_TESTS=ON >/dev/null
	cmake --build $(I386) -j $(JOBS)
	cd $(I386) && ctest --output-on-failure -j $(JOBS)

# The programs of this machine that the ARM runs are compared with.
cross-native-programs:
	tools/ensure-deps.sh check
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(werror) -DRG_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target torvane kelpward

check-armhf: cross-native-programs
	tools/ensure-deps.sh cross-armhf
	cmake -S . -B $(ARMHF) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/linux-armhf.cmake $(CROSS_FLAGS) -DRG_TESTS=ON -DRG_E2E_TESTS=OFF >/dev/null
	cmake --build $(ARMHF) -j $(JOBS)
	cd $(ARMHF) && ctest --output-on-failure -j $(JOBS)
	packaging/same-bytes-test.sh $(BUILD) $(ARMHF) armhf

check-arm64: cross-native-programs
	tools/ensure-deps.sh cross-arm64
	cmake -S . -B $(ARM64) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/linux-arm64.cmake $(CROSS_FLAGS) >/dev/null
	cmake --build $(ARM64) -j $(JOBS) --target torvane kelpward
	packaging/same-bytes-test.sh $(BUILD) $(ARM64) arm64

check-cross-packages:
	tools/ensure-deps.sh check deb-i386 deb-armhf deb-arm64
	JOBS=$(JOBS) packaging/deb-test.sh build . $(CROSS_DEBS)/armhf armhf
	JOBS=$(JOBS) packaging/deb-test.sh build-once . $(CROSS_DEBS)/i386 i386
	JOBS=$(JOBS) packaging/deb-test.sh build-once . $(CROSS_DEBS)/arm64 arm64
	packaging/deb-test.sh reproducible . $(CROSS_DEBS)/armhf armhf
	for arch in i386 armhf arm64; do \
	  for step in lintian hardening install; do \
	    packaging/deb-test.sh $$step . $(CROSS_DEBS)/$$arch $$arch || exit 1; \
	  done; \
	done

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-bench $(BUILD)-fuzz $(WIN64) $(WIN32) $(I386) $(ARMHF) $(ARM64) $(CROSS_DEBS)
