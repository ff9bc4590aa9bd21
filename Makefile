# Orvalis: the two commands a newcomer needs are `make run` and `make test`.
# Everything else is here for developers.

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
CMAKE_GENERATOR ?= Ninja
FUZZ_SECONDS ?= 30

.PHONY: all deps configure build test run test-asan fuzz bench screenshots clean

all: build

deps:
	@scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G "$(CMAKE_GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: build
	@scripts/run-orvalis $(BUILD)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G "$(CMAKE_GENERATOR)" -DCMAKE_BUILD_TYPE=Debug \
	    -DORVALIS_SANITIZE=ON -DORVALIS_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	    ctest --output-on-failure -j $(JOBS)
	$(MAKE) fuzz

# A short, bounded run of every fuzz target over its seed corpus.
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G "$(CMAKE_GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DORVALIS_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build
	@scripts/run-benchmarks $(BUILD)

# Pictures of the windows, panels, dialogs and tools, for people to look at.
# Several GUI tests write one beside what they check, so the whole suite runs.
screenshots: configure
	cmake --build $(BUILD) -j $(JOBS) --target gui_tests
	QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$(CURDIR)/$(BUILD)/test-runtime \
	    $(BUILD)/tests/gui_tests
	@echo "Screenshots are in $(BUILD)/screenshots"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
