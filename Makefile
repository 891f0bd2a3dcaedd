# The two commands of the README: `make run` and `make test`. Both install what
# is missing first.
BUILD      ?= build
TEST_BUILD ?= build-test
JOBS       ?= $(shell nproc)
# `make install PREFIX=/usr DESTDIR=/tmp/stage` stages an installation.
PREFIX     ?= /usr/local
FUZZ_BUILD ?= build-fuzz
# Seconds each fuzzer runs for; CI gives each 20.
FUZZ_SECONDS ?= 120
# ON makes every compiler warning an error; CI exports it.
ZELVANE_WERROR ?= OFF

.PHONY: run test deps build build-test contact-sheet artwork bench format format-check clean \
        install deb deb-configure screenshot fuzz stress kill-run desktops

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVANE_TESTS=OFF \
	  -DZELVANE_WERROR=$(ZELVANE_WERROR) >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

build-test: deps
	@cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZELVANE_SANITIZE=ON -DZELVANE_BENCH=OFF \
	  -DZELVANE_WERROR=$(ZELVANE_WERROR) >/dev/null
	@cmake --build $(TEST_BUILD) -j$(JOBS)

run: build
	@scripts/run-client.sh $(BUILD)/bin

test: build-test
	@cd $(TEST_BUILD) && ctest --output-on-failure -j$(JOBS)

install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A Debian package of the release build, in $(BUILD). A release names its
# portal: `make deb PORTAL=portal.example PAY=pay.example SERVICE=cs.example`
# (each host[:port], or https://host[:port]) puts them into the packaged
# static.ini; without PORTAL the installed client has no portal. The configure
# step checks them first (cmake/ReleaseHosts.cmake) and stops on one the client
# would not take, before anything is built. `make deb-configure` goes as far as
# that and the packaged static.ini.
deb: deb-configure
	@cmake --build $(BUILD) -j$(JOBS)
	@cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/*.deb

# The hosts go to CMake in the environment, each single-quoted for the shell
# from its unexpanded text, so that no character of theirs is read by make,
# the shell or CMake; not exported, so that make never expands them either. A
# line break would end the recipe's line inside the quotes: make stops on it.
unexport PORTAL PAY SERVICE
define newline


endef
shell_quoted = $(if $(findstring $(newline),$(value $(1))),$(error make deb: $(1) has a line \
  break, which no host setting has))'$(subst ','\'',$(value $(1)))'

deb-configure: deps
	@test -n $(call shell_quoted,PORTAL) || echo "make deb: no PORTAL=host given; the package names no portal." >&2
	@ZELVANE_PORTAL=$(call shell_quoted,PORTAL) ZELVANE_PAY=$(call shell_quoted,PAY) \
	  ZELVANE_SERVICE=$(call shell_quoted,SERVICE) \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVANE_TESTS=OFF >/dev/null

# The screenshot for the software centres: the launcher on the local portal's
# sign-in page, taken under Xvfb.
screenshot: build
	@scripts/take-screenshot.sh $(BUILD)/bin $(BUILD)/screenshot-launcher.png

# A picture of every skin resource as compiled into the program.
contact-sheet: build
	@$(BUILD)/bin/skin-sheet $(BUILD)/skin-contact-sheet.png
	@$(BUILD)/bin/skin-sheet --scale 2 $(BUILD)/skin-contact-sheet@2x.png
	@echo "wrote $(BUILD)/skin-contact-sheet.png and $(BUILD)/skin-contact-sheet@2x.png"

# Renders the SVG sources of the skin to the committed PNGs.
artwork: deps
	@assets/skin/render.sh

bench: build
	@scripts/install-deps.sh --bench
	@scripts/run-bench.sh $(BUILD)/bin $(BUILD)/bench

# Every fuzzer from its seed corpus in fuzz/corpus, built with clang, libFuzzer,
# ASan and UBSan in $(FUZZ_BUILD).
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DZELVANE_FUZZ=ON -DZELVANE_TESTS=OFF -DZELVANE_BENCH=OFF \
	  -DZELVANE_WERROR=$(ZELVANE_WERROR) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzzers
	@scripts/run-fuzz.sh $(FUZZ_BUILD)/bin $(FUZZ_SECONDS)

# 500 game windows with the real host, opened, played and closed (STRESS_CYCLES),
# in the test build; a small ASan quarantine keeps freed memory from counting
# as growth.
STRESS_CYCLES ?= 500
stress: build-test
	@cmake --build $(TEST_BUILD) --target game_stress -j$(JOBS)
	@STRESS_CYCLES=$(STRESS_CYCLES) ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=8 \
	  tests/run-test.sh --display 1920x1080 $(TEST_BUILD)/bin/game_stress

# The window tests under every desktop's window manager that can be installed
# here, the boss key under sway and weston, and a table of what works where.
desktops: build-test
	@scripts/install-deps.sh --desktops
	@cmake --build $(TEST_BUILD) --target desktop_test wayland_desktop_test input_method_test -j$(JOBS)
	@scripts/run-desktops.sh $(TEST_BUILD)

# The client killed 1,000 times around its first-start static.ini write. Fails
# when a kill leaves a broken file, and when under 10% of the kills leave the
# old file (or the new one): then they missed the write.
KILL_RUNS ?= 1000
kill-run: build
	@tests/stress/kill-run.sh $(BUILD)/bin $(KILL_RUNS)

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

# Fails on any tracked source file that the repository's style would change.
format-check: deps
	@clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(TEST_BUILD)
