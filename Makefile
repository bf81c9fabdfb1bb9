# Kelvane II: `make run` plays the game on the bundled data, `make test` builds
# and runs the tests. Both install what the build needs on a fresh Debian 12
# machine first (as root, or through sudo).

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
CLANG_BUILD ?= build-clang
# ON turns compiler warnings into errors (CI does).
WERROR     ?= OFF
FUZZ_SECONDS ?= 180
FUZZ_JOBS  ?= 6
GAME       := $(BUILD)/game
JOBS       ?= $(shell nproc)

PACKAGES := build-essential cmake ninja-build pkg-config ccache clang-format \
  libsdl2-dev libopenal-dev libenet-dev \
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev \
  libgl-dev libgl1-mesa-dev libgl1-mesa-dri xvfb xauth xfonts-base xdotool \
  libgtest-dev libgmock-dev libbenchmark-dev libinih-dev \
  alsa-utils sox clang \
  libfreetype-dev fonts-dejavu-core fonts-courier-prime fonts-allerta \
  librsvg2-bin libpng-dev ffmpeg espeak-ng \
  abcmidi fluidsynth fluid-soundfont-gm python3-enet

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps configure build run test build-sanitize test-sanitize soak soak-sanitize fuzz warnings format format-check clean

all: build

# Install only what is missing, so a second run is quick.
deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_WERROR=$(WERROR)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Builds (unless the build tree is someone else's, read-only to this player:
# then the staged game is started as it is), writes the player's settings the
# first time, as the installer would, and starts the front end.
run:
	@if [ -d "$(GAME)" ] && [ ! -w "$(BUILD)" ]; then \
	  echo "$(BUILD) is read-only here: starting the game staged in $(GAME) as it is"; \
	else $(MAKE) --no-print-directory build; fi
	@if [ ! -f "$${XDG_CONFIG_HOME:-$$HOME/.config}/kelvane/user.keys" ]; then $(GAME)/Configure/Configure --defaults; fi
	cd $(GAME)/Shell && ./Shell

# Display tests need an X server: use the desktop's when there is one, else Xvfb.
CTEST = ctest --test-dir $(1) --output-on-failure -j $(JOBS) --timeout 300
XRUN  = $(if $(DISPLAY),,xvfb-run -a -s "-screen 0 1280x1024x24")

test: build
	ALSOFT_DRIVERS=null $(XRUN) $(call CTEST,$(BUILD))

# Line tables are all a sanitizer report needs, and with position-dependent
# programs (no relocation tables) they keep this tree small. So do shared game
# libraries: instrumented, the game is tens of megabytes, which each of the
# several hundred test and fuzz programs would otherwise carry.
build-sanitize: deps
	[ -f $(ASAN_BUILD)/build.ninja ] || cmake -S . -B $(ASAN_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_SANITIZE=ON -DKV_BUILD_BENCH=OFF -DKV_SHARED_LIBS=ON \
	  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
	  -DCMAKE_EXE_LINKER_FLAGS=-no-pie
	cmake --build $(ASAN_BUILD) -j $(JOBS)

test-sanitize: build-sanitize
	ALSOFT_DRIVERS=null ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  $(XRUN) $(call CTEST,$(ASAN_BUILD))

# The soak's short form: the real sim played at its keys (every kind of
# mission, on the null device and on OpenGL), each mission in a worker of its
# own; it fails on a crash, a sanitizer report, a fatal error or a hang. Each
# run's folder (the worker's output, the program's log, a hang's stacks) is
# kept in <build tree>/soak-runs.
SOAK_ARGS  ?= --short --devices null,gl
SOAK       = ALSOFT_DRIVERS=null $(XRUN) $(1)/tools/soak/soak $(SOAK_ARGS) --out $(1)/soak-runs

soak: build
	$(call SOAK,$(BUILD))

soak-sanitize: build-sanitize
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  $(call SOAK,$(ASAN_BUILD))

# Every fuzz target, built with clang (libFuzzer, ASan, UBSan, the libraries
# instrumented too) in its own build folder, runs FUZZ_SECONDS on a copy of its
# seed corpus, FUZZ_JOBS at a time. CI runs only the seed corpora, as tests.
fuzz: deps
	[ -f $(FUZZ_BUILD)/build.ninja ] || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_LIBFUZZER=ON -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	fuzz/run-all.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS)

# Every source compiled by clang as well, warnings as errors, without
# optimising or linking: the GCC build and this one keep the code free of both
# compilers' warnings.
warnings: deps
	[ -f $(CLANG_BUILD)/build.ninja ] || CC=clang CXX=clang++ cmake -S . -B $(CLANG_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_WERROR=ON -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O0 -g0" \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -g0"
	ninja -C $(CLANG_BUILD) -j $(JOBS) $$(ninja -C $(CLANG_BUILD) -t targets all | sed -n 's/^\([^:]*\.o\): .*/\1/p')

FORMAT_FILES = git ls-files '*.cpp' '*.h' '*.c'

format:
	$(FORMAT_FILES) | xargs -r clang-format -i

format-check:
	$(FORMAT_FILES) | xargs -r clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(CLANG_BUILD)
