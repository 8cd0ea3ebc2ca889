# Tallywise: `make` builds everything into build/; `make run` and `make test` first install
# what a fresh Debian machine is missing (tools/setup.sh); `make package` makes the release
# artifacts.
BUILD ?= build
CTEST_ARGS ?=

.PHONY: all setup run test package clean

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

# The release artifacts in $(BUILD): the .deb and the tarball the updater installs.
package: all
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD)
