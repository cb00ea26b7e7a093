# Top-level entry points: every target first installs what is missing, then builds with CMake + Ninja.
BUILD    ?= build
PREFIX   ?= /usr/local
SANITIZE ?= 0
FUZZ_SECONDS ?= 60
JOBS     ?= $(shell nproc)

ifeq ($(SANITIZE),1)
  BUILD := $(BUILD)-asan
  CMAKE_EXTRA := -DQUILORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
else
  CMAKE_EXTRA := -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif

DEB_PACKAGES := build-essential cmake ninja-build qt6-base-dev qt6-multimedia-dev qt6-svg-dev \
  qt6-qpa-plugins libgl-dev libgtest-dev libxcb1-dev libxcb-keysyms1-dev xvfb xauth \
  fonts-liberation fonts-urw-base35 x11-utils imagemagick xdotool trayer openbox python3 dbus-daemon poppler-utils \
  libenchant-2-dev hunspell-en-us at-spi2-core qt6-translations-l10n appstream desktop-file-utils shared-mime-info
CLANG_PACKAGES := clang-14
# -fsanitize=fuzzer links clang's own fuzzer runtime, which clang-14 only recommends.
FUZZ_PACKAGES := $(CLANG_PACKAGES) libclang-rt-14-dev

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps clang-deps fuzz-deps configure build check-clang run test bench tools fuzz fuzz-undo fuzz-sync fuzz-user clean install

all: build

# One apt-get at a time, and nothing configures before the packages are in: a parallel make would
# otherwise run cmake against a half-installed Qt, or two apt-gets fighting over the dpkg lock.
install_missing = @missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

deps:
	$(call install_missing,$(DEB_PACKAGES))

clang-deps: | deps
	$(call install_missing,$(CLANG_PACKAGES))

fuzz-deps: | clang-deps
	$(call install_missing,$(FUZZ_PACKAGES))

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_EXTRA)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

tools: build

# Everything built by the other compiler too, where any warning fails: it sees what GCC lets pass
# (an override not marked as one beside others that are, a private field never read). Its warnings
# are all it is for: without the optimiser and debug information it costs under half a GCC build.
check-clang: clang-deps
	cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DCMAKE_CXX_FLAGS=-Werror
	cmake --build build-clang -j $(JOBS)

# The program (stripped: the debug information stays in the build tree), its .desktop file, its
# AppStream file, its MIME type and its icons under PREFIX (DESTDIR is honoured). Only the program
# is built for it, not the tests. Installed into a live system, the MIME and desktop databases and
# the icon cache (where the prefix keeps one) learn the new files at once.
install: configure
	cmake --build $(BUILD) -j $(JOBS) --target quilora
	@if [ -w "$$(dirname $(DESTDIR)$(PREFIX))" ] || [ -w "$(DESTDIR)$(PREFIX)" ] || [ "$$(id -u)" = 0 ]; then \
	  cmake --install $(BUILD) --prefix $(PREFIX) --strip; \
	else sudo cmake --install $(BUILD) --prefix $(PREFIX) --strip; fi
	@if [ -z "$(DESTDIR)" ]; then \
	  run() { if [ -w "$(PREFIX)/share" ] || [ "$$(id -u)" = 0 ]; then "$$@"; else sudo "$$@"; fi; }; \
	  if command -v update-mime-database >/dev/null; then run update-mime-database "$(PREFIX)/share/mime"; fi; \
	  if command -v update-desktop-database >/dev/null; then run update-desktop-database -q "$(PREFIX)/share/applications"; fi; \
	  icons="$(PREFIX)/share/icons/hicolor"; \
	  if command -v gtk-update-icon-cache >/dev/null && { [ -f "$$icons/index.theme" ] || [ -f "$$icons/icon-theme.cache" ]; }; then \
	    run gtk-update-icon-cache -q -t -f "$$icons"; fi; \
	fi

run: build
	@if [ -n "$$DISPLAY" ]; then ./$(BUILD)/bin/quilora; \
	else xvfb-run -a -s "-screen 0 1280x800x24" ./$(BUILD)/bin/quilora; fi

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	cmake --build $(BUILD) --target benchmarks
	@for b in $(BUILD)/bin/bench_*; do [ -x "$$b" ] && QT_QPA_PLATFORM=offscreen $$b; done; true

fuzz: fuzz-deps
	cmake -S . -B build-fuzz -G Ninja -DQUILORA_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	@# Every target and every random run goes on even when one before it found something; the
	@# status tells at the end.
	@failed=""; for f in build-fuzz/bin/fuzz_*; do \
	  name=$$(basename $$f); corpus=tests/fuzz/corpus/$${name#fuzz_}; \
	  work=build-fuzz/corpus/$${name#fuzz_}; mkdir -p $$work build-fuzz/artifacts; \
	  echo "== $$name ($(FUZZ_SECONDS) s)"; \
	  QT_QPA_PLATFORM=offscreen $$f -max_total_time=$(FUZZ_SECONDS) -max_len=1048576 -rss_limit_mb=2048 \
	    -timeout=10 -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/$${name#fuzz_}- $$work $$corpus \
	    || failed="$$failed $$name"; \
	done; \
	echo "$$failed" > build-fuzz/failed
	@$(MAKE) --no-print-directory fuzz-undo || echo fuzz-undo >> build-fuzz/failed
	@$(MAKE) --no-print-directory fuzz-sync || echo fuzz-sync >> build-fuzz/failed
	@$(MAKE) --no-print-directory fuzz-user || echo fuzz-user >> build-fuzz/failed
	@failed=$$(xargs < build-fuzz/failed); if [ -n "$$failed" ]; then \
	  echo "Fuzzing found problems in: $$failed (inputs in build-fuzz/artifacts, seeds above)"; exit 1; fi

# Undo and redo over random command sequences, fresh seeds for FUZZ_SECONDS (the test of
# `make test` runs fixed seeds); a failure prints its seed and shortest failing sequence.
fuzz-undo: build
	cmake --build $(BUILD) -j $(JOBS) --target test_app
	QT_QPA_PLATFORM=offscreen QUILORA_UNDO_FUZZ_SECONDS=$(FUZZ_SECONDS) \
	  ./$(BUILD)/bin/test_app --gtest_filter='UndoProperty.RandomCommandSequencesUndoAndRedoExactly' 2>/dev/null

# Random sync histories on simulated computers, fresh seeds for FUZZ_SECONDS (`make test` runs
# fixed seeds); a failure prints its seed and shortest failing sequence.
fuzz-sync: build
	cmake --build $(BUILD) -j $(JOBS) --target test_sync
	QT_QPA_PLATFORM=offscreen QUILORA_SYNC_FUZZ_SECONDS=$(FUZZ_SECONDS) \
	  ./$(BUILD)/bin/test_sync --gtest_filter='SyncChecker.RandomHistoriesLoseNoWordAndEndTheSameEverywhere' 2>/dev/null

# Random user actions on the real program on a display of its own, fresh seeds for FUZZ_SECONDS
# (`make test` runs one fixed seed and the kept cases); a failure prints its seed and the
# shortest failing action list, kept in $(BUILD)/explorer-failures/. Best with SANITIZE=1.
fuzz-user: build
	cmake --build $(BUILD) -j $(JOBS) --target test_e2e
	QT_QPA_PLATFORM=offscreen QUILORA_EXPLORE_SECONDS=$(FUZZ_SECONDS) QUILORA_EXPLORE_SEED=$$(date +%s) \
	  ./$(BUILD)/bin/test_e2e --gtest_filter='UserExplorer.*'

clean:
	rm -rf build build-asan build-clang build-fuzz
