# Two entry points on a fresh Debian 12 machine: `make run` and `make test`.
BUILD ?= build
DEMO_COPY ?= $(BUILD)/demo-game
PACKAGES := g++ cmake ninja-build ccache qt6-base-dev xvfb xauth dbus make
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps build run test bench clean

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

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

test: build
	cd $(BUILD) && ctest --output-on-failure -j$$(nproc)

bench: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j$$(nproc) --target $$(cd bench && ls bench_*.cpp 2>/dev/null | sed 's/\.cpp$$//')

clean:
	rm -rf $(BUILD)
