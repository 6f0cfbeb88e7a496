# The two commands of the README: `make run` and `make test`. Both install
# what is missing, then build.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_TYPE ?= RelWithDebInfo

BUILD_PACKAGES = cmake g++ make pkg-config libncurses-dev libpng-dev zlib1g-dev libgtest-dev libgmock-dev \
  libbenchmark-dev
# The plot's 8 x 8 text font is a console font of the system.
RUN_PACKAGES = console-setup-linux
# What the end-to-end tests drive: terminals, a spreadsheet that reads scope
# files, a network serial server, the X server for screenshots.
TEST_PACKAGES = tmux cups cups-client cups-bsd screen xterm xvfb x11-apps imagemagick gnumeric ser2net

.PHONY: all deps test-deps configure build run test bench fuzz clean

all: build

deps:
	@scripts/install-deps $(BUILD_PACKAGES) $(RUN_PACKAGES)

test-deps: deps
	@scripts/install-deps $(TEST_PACKAGES)

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/kelvadrome --sim

test: test-deps build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	@scripts/run-benchmarks $(BUILD_DIR)

# Each libFuzzer target runs FUZZ_SECONDS on its corpus (clang, ASan, UBSan).
FUZZ_SECONDS ?= 60
fuzz: deps
	@scripts/install-deps clang libclang-rt-14-dev
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -DKLVD_FUZZ=ON -DKLVD_WERROR=OFF \
	  -DKLVD_BUILD_TESTS=OFF -DKLVD_BUILD_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" > /dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@scripts/run-fuzzers build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR)
