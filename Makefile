# Quick start: `make run` starts the program, `make test` runs every test headless.
BUILD ?= build
PROGRAM := $(BUILD)/VELOR

.PHONY: run test test-asan package setup deps build install-folder bench bench-startup bench-lookup bench-server bench-trail bench-seal bench-reports fuzz format \
	format-check check-includes clean

run: setup
	$(PROGRAM)/velor

# The tests are built here, not by `make run`: they are nearly half of a clean build.
test: setup
	cmake --build $(BUILD) -j2
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2

setup: deps build install-folder

deps:
	bash scripts/install-deps.sh

# The program only: velor, velor-cli and velor-reader.
# WERROR=ON (as CI builds) turns compiler warnings into errors; unset, the build keeps its setting.
WERROR ?=
build:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(WERROR),-DVELOR_WERROR=$(WERROR))
	cmake --build $(BUILD) -j2 --target program

# Creates whatever is missing of the program folder; never touches an existing database.
install-folder:
	$(PROGRAM)/velor-cli install

bench: setup
	cmake --build $(BUILD) -j2 --target velor_bench
	nice -n 10 bash bench/batch_score.sh $(BUILD)
	nice -n 10 bash bench/batch_score.sh --memory $(BUILD)
	# After the batch benchmark, whose generated database the restore is timed with.
	VELOR_READER=$(CURDIR)/$(PROGRAM)/velor-reader $(BUILD)/bench/velor_bench
	nice -n 10 bash bench/report_export.sh $(BUILD)
	$(MAKE) bench-startup bench-lookup bench-server bench-trail bench-seal bench-reports

# A day's reports of 1 000 scored examinees against one report written 1 000 times (both in one process).
bench-reports: setup
	cmake --build $(BUILD) -j2 --target reports_bench
	nice -n 10 bash bench/reports.sh $(BUILD)

# A sealed backup of a 200 MB main file against the plain copy (both timed in one run).
bench-seal: setup
	cmake --build $(BUILD) -j2 --target seal_bench
	nice -n 10 $(BUILD)/bench/seal_bench

# What the audit trail adds to batch scoring of 100 000 generated examinees (both sides in one run).
bench-trail: setup
	cmake --build $(BUILD) -j2 --target trail_bench
	nice -n 10 bash bench/trail.sh $(BUILD)

# Start-up against a window of the same size showing the first screen's texts in the same font and skin,
# and against a bare Qt main window, all timed to their first painted window under Xvfb.
bench-startup: setup
	cmake --build $(BUILD) -j2 --target startup_bench
	xvfb-run -a $(BUILD)/bench/startup_bench

# The lookup window on 100 000 examinees (offscreen): first opening after start, later openings,
# the worst key of the name filter.
bench-lookup: setup
	cmake --build $(BUILD) -j2 --target lookup_bench
	nice -n 10 $(BUILD)/bench/lookup_bench

# The examinees on a local PostgreSQL server against the file: batch-score and the lookup list.
bench-server: setup
	cmake --build $(BUILD) -j2 --target velor-cli listing_times
	nice -n 10 bash bench/server.sh $(BUILD)

# Fuzz targets of the readers of outside files, with sanitizers, in their own build folder; each
# runs FUZZ_SECONDS (default 60). Not part of `make test`.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz: setup
	command -v clang++ >/dev/null || (apt-get update -qq && apt-get install -y --no-install-recommends clang)
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
		-DCMAKE_CXX_COMPILER=clang++ -DVELOR_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j2 --target fuzz_xlsx fuzz_xls fuzz_answer_file fuzz_backup fuzz_sealed_backup make_xls_seeds
	sh fuzz/run.sh $(FUZZ_BUILD) $(PROGRAM)/velor-cli $(FUZZ_SECONDS)

# Formats every C++ file of the tree with the project's .clang-format; format-check only says which
# files differ (CI runs it).
format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

# The include rules of ARCHITECTURE.md: no folder includes one above it (CI runs it).
check-includes:
	python3 scripts/check-includes.py

# The Debian package velor_<version>_amd64.deb in build/ (CPack's DEB generator), from the same build
# as `make run`; PACKAGE_VERSION builds it under another version number.
PACKAGE_VERSION ?=
package: setup
	bash scripts/install-deps.sh package
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=/usr -DVELOR_PACKAGE_VERSION=$(PACKAGE_VERSION)
	cmake --build $(BUILD) -j2 --target program package_docs
	cd $(BUILD) && cpack -G DEB

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer, in a build folder of its own.
# Not part of `make test`: a sanitized build and run take several times as long.
ASAN_BUILD ?= build-asan
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOR_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j2
	$(ASAN_BUILD)/VELOR/velor-cli install
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j2

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(ASAN_BUILD)
