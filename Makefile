# Quick start: `make run` starts the program, `make test` runs every test headless.
BUILD ?= build
PROGRAM := $(BUILD)/VELOR

.PHONY: run test setup deps build install-folder bench format clean

run: setup
	$(PROGRAM)/velor

test: setup
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2

setup: deps build install-folder

deps:
	bash scripts/install-deps.sh

build:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j2

# Creates whatever is missing of the program folder; never touches an existing database.
install-folder:
	$(PROGRAM)/velor-cli install

bench: setup
	cmake --build $(BUILD) -j2 --target velor_bench
	$(BUILD)/bench/velor_bench

# Formats every C++ file of the tree with the project's .clang-format.
format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
