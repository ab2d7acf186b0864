# Two entry points on a fresh Debian 12 machine: `make run` and `make test`.
BUILD ?= build
DEMO_COPY ?= $(BUILD)/demo-game
# The install test validates the desktop entry, the metainfo and the manual page with the
# tools of desktop-file-utils, appstream and man-db.
PACKAGES := g++ cmake ninja-build ccache qt6-base-dev libarchive-dev xvfb xauth dbus make \
            desktop-file-utils appstream man-db
# make package builds a Debian package (dpkg-shlibdeps reads its dependencies from the
# executable) and checks it with lintian.
PACKAGE_PACKAGES := dpkg-dev file lintian
# make install: PREFIX is where the program lives, DESTDIR a staging root in front of it.
PREFIX ?= /usr/local
DESTDIR ?=
# The libFuzzer build needs clang and its fuzzer runtime.
FUZZ_PACKAGES := clang libclang-rt-14-dev
FUZZ_BUILD ?= build-fuzz
# The archive benchmark measures against unzip; the command-line one takes peak memory from time.
BENCH_PACKAGES := unzip time
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := ini language installlog journal commits recovery profile versionfile steam
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps build run test install package bench fuzz crash-long clean

# Installs whichever of the packages named in $(1) are missing.
define install_missing
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi
endef

deps:
	$(call install_missing,$(PACKAGES))

# Every folder has its CMakeLists.txt; a change in any of them configures again.
$(BUILD)/build.ninja: $(wildcard CMakeLists.txt */CMakeLists.txt tests/*/CMakeLists.txt)
	cmake -S . -B $(BUILD) -G Ninja

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j$$(nproc)

run: build
	@# A working copy made once: demo/ stays untouched and the user's changes survive.
	@if [ ! -d "$(DEMO_COPY)" ]; then cp -a demo/game "$(DEMO_COPY)" && chmod a-w "$(DEMO_COPY)/bin/engine.dll"; fi
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY$$QT_QPA_PLATFORM" ]; then \
	  echo "No display found: run it as  xvfb-run -a make run  or from a desktop session."; exit 1; \
	fi
	cd "$(DEMO_COPY)" && "$(CURDIR)/$(BUILD)/qvora"

# The program, its desktop entry, icons, metainfo, manual page and language files.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# build/qvora_<version>_<arch>.deb, installed by  sudo apt install ./build/qvora_*.deb
package: build
	$(call install_missing,$(PACKAGE_PACKAGES))
	cd $(BUILD) && cpack -G DEB
	lintian --fail-on error $(BUILD)/qvora_*.deb

# Every test, then a few seconds of each fuzz target where clang is at hand.
test: build
	cd $(BUILD) && ctest --output-on-failure -j$$(nproc)
	@if command -v clang++ >/dev/null 2>&1; then $(MAKE) --no-print-directory fuzz FUZZ_SECONDS=5; \
	else echo "clang++ not found: the fuzz targets were not run (make fuzz installs it)"; fi

# Each fuzz target for FUZZ_SECONDS seconds, starting from its seed corpus; a crash stops
# the run and leaves the input that caused it in $(FUZZ_BUILD).
fuzz: deps
	$(call install_missing,$(FUZZ_PACKAGES))
	@[ -f $(FUZZ_BUILD)/build.ninja ] || CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DQVORA_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j$$(nproc) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
	  if (cd $(FUZZ_BUILD) && ./fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	        corpus/$$t "$(CURDIR)/fuzz/corpus/$$t" > fuzz_$$t.log 2>&1); then \
	    echo "fuzz_$$t: $$(grep -o 'number_of_executed_units: *[0-9]*' $(FUZZ_BUILD)/fuzz_$$t.log | grep -o '[0-9]*$$') inputs in $(FUZZ_SECONDS) s, no crash"; \
	  else \
	    grep -E "ERROR|SUMMARY|Test unit written" $(FUZZ_BUILD)/fuzz_$$t.log; echo "fuzz_$$t found a fault"; exit 1; \
	  fi; \
	done

# The crash test at every kill and power-cut point (make test tries a spread of them); then on
# mods of 1,000 more files each, at 40 spread kill points.
# Each row may take long on a busy machine: an hour each, not Qt Test's five minutes.
crash-long: build
	cd $(BUILD) && QVORA_CRASH_ALL=1 QT_QPA_PLATFORM=offscreen QVORA_EXE=$(CURDIR)/$(BUILD)/qvora \
	  QVORA_OLDER_ENABLE=$(CURDIR)/$(BUILD)/tests/app/older_enable QTEST_FUNCTION_TIMEOUT=3600000 ./tests/app/test_crash
	cd $(BUILD) && QVORA_CRASH_FILES=1000 QT_QPA_PLATFORM=offscreen QVORA_EXE=$(CURDIR)/$(BUILD)/qvora \
	  QVORA_OLDER_ENABLE=$(CURDIR)/$(BUILD)/tests/app/older_enable QTEST_FUNCTION_TIMEOUT=3600000 \
	  ./tests/app/test_crash interrupted

bench: deps $(BUILD)/build.ninja
	$(call install_missing,$(BENCH_PACKAGES))
	cmake --build $(BUILD) -j$$(nproc) --target qvora $$(cd bench && ls bench_*.cpp 2>/dev/null | sed 's/\.cpp$$//') minimal_coreapp

clean:
	rm -rf $(BUILD)
