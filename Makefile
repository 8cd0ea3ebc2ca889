# Tallywise: `make` builds everything into build/; `make run` and `make test` first install
# what a fresh Debian machine is missing (tools/setup.sh); `make package` makes the release
# artifacts.
BUILD ?= build
WINDOWS_BUILD ?= build-windows
CTEST_ARGS ?=

.PHONY: all setup run test windows package clean

all: node_modules/.package-lock.json
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD)

node_modules/.package-lock.json: package-lock.json
	npm ci --no-audit --no-fund

setup:
	tools/setup.sh

run: setup
	$(MAKE) all
	./$(BUILD)/tallywise

test: setup
	$(MAKE) all
	cd $(BUILD) && ctest --output-on-failure --timeout 600 $(CTEST_ARGS)
	$(MAKE) windows
	cd $(WINDOWS_BUILD) && ctest --output-on-failure --timeout 600

# The Windows cross build (mingw-w64) in $(WINDOWS_BUILD): the engine, the coaching, the host's
# Windows platform layer, tallywise-analyze.exe and their tests, which ctest runs under Wine.
# The native tallywise-analyze is what the Windows one is compared with.
windows: all
	cmake -S windows -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake \
	  -DTALLYWISE_NATIVE_ANALYZE=$(CURDIR)/$(BUILD)/tallywise-analyze
	cmake --build $(WINDOWS_BUILD)

# The release artifacts in $(BUILD): the .deb and the tarball the updater installs.
package: all
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD)
