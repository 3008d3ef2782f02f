# The two commands of the README, plus benchmarks and formatting.
#   make play   install what is missing, build, play: the window where there is a display, else
#               three headless autopilot races, one printed line each
#   make test   install what is missing, build, run every test
#   make play-online  as make play, against our own back-end started on loopback for the game
#   make test-asan  the headless tests (unit, scene, server) built with AddressSanitizer, LeakSanitizer
#               and UBSan (build/asan)
#   make fuzz SECONDS=60 [RUNS=N]  every libFuzzer target side by side for that long (clang, build/fuzz)
PRESET ?= dev
BUILD := build/$(PRESET)
ARGS ?=

.PHONY: play play-online test test-asan fuzz bench soak-server format format-check deps configure build

deps:
	@scripts/install-deps --check >/dev/null 2>&1 || scripts/install-deps

configure: deps
	@test -f $(BUILD)/build.ninja || cmake --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET)

test: build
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
