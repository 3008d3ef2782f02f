# The two commands of the README, plus benchmarks and formatting.
#   make play   install what is missing, build, play: the window where there is a display, else
#               three headless autopilot races, one printed line each
#   make test   install what is missing, build, run every test
#   make play-online  as make play, against our own back-end started on loopback for the game
#   make console  a back-end seeded with serverload's players, and its operator console
#   make test-asan  the headless tests (unit, scene, server) built with AddressSanitizer, LeakSanitizer
#               and UBSan (build/asan)
#   make fuzz SECONDS=60 [RUNS=N]  every libFuzzer target side by side for that long (clang, build/fuzz)
PRESET ?= dev
BUILD := build/$(PRESET)
ARGS ?=

.PHONY: play play-online console test test-asan fuzz bench soak soak-server format format-check deps configure build

deps:
	@scripts/install-deps --check >/dev/null 2>&1 || scripts/install-deps

configure: deps
	@test -f $(BUILD)/build.ninja || cmake --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET)

test: build
	@tests/console/run-console-browser-test --install $(BUILD) || true
	ctest --preset $(PRESET)

test-asan: deps
	@test -f build/asan/build.ninja || cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

SECONDS ?= 60
RUNS ?= 0
fuzz:
	@scripts/install-deps --check --fuzz >/dev/null 2>&1 || scripts/install-deps --fuzz
	scripts/fuzz $(SECONDS) $(RUNS)

play: build
	$(BUILD)/app/skidline $(ARGS)

play-online: build
	scripts/play-online $(BUILD) $(ARGS)

console: build
	scripts/console $(BUILD)

bench: deps
	@test -f build/release/build.ninja || cmake --preset release
	cmake --build --preset release
	@for program in build/release/bench/*_bench; do \
		echo "== $$program"; \
		case $$program in \
			*/window_bench) tests/run-under-xvfb $$program || exit 1 ;; \
			*) $$program || exit 1 ;; \
		esac; \
	done

# The kill-and-restart harness at length: TRIALS trials of each form (offline, online), WORKERS at
# a time, then the figures of each (trials, kills, restarts, anything lost or doubled).
TRIALS ?= 1000
WORKERS ?= 4
soak: build
	SKIDLINE_CRASH_TRIALS=$(TRIALS) SKIDLINE_CRASH_WORKERS=$(WORKERS) \
		$(BUILD)/tests/crash/project_save_kill_server_tests --gtest_brief=1

# serverload against a back-end for SOAK_SECONDS (600), sampling the back-end's memory and open
# files each minute.
soak-server: deps
	@test -f build/release/build.ninja || cmake --preset release
	cmake --build --preset release --target skidline-backend serverload
	scripts/soak-server build/release

format:
	clang-format -i $$(git ls-files '*.h' '*.cpp')

# Names every file that clang-format would change and fails if there is one; CI runs it first.
format-check:
	clang-format --dry-run -Werror $$(git ls-files '*.h' '*.cpp')
