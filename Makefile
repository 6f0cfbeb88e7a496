# The two commands of the README: `make run` and `make test`. Both install
# what is missing, then build: `make run` only the program and the simulated
# drive, `make test` everything.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_TYPE ?= RelWithDebInfo

BUILD_PACKAGES = cmake g++ make pkg-config libncurses-dev libpng-dev zlib1g-dev libgtest-dev libgmock-dev \
  libbenchmark-dev nlohmann-json3-dev
# The plot's 8 x 8 text font is a console font of the system.
RUN_PACKAGES = console-setup-linux
# What the end-to-end tests drive: terminals, a spreadsheet that reads scope
# files, a network serial server, the X server for screenshots.
TEST_PACKAGES = tmux cups cups-client cups-bsd screen xterm xvfb x11-apps imagemagick gnumeric ser2net
# The Debian package: dpkg-shlibdeps works out its dependencies, strip takes
# the symbols off, lintian checks the result.
PACKAGE_PACKAGES = dpkg-dev binutils file lintian

.PHONY: all deps test-deps configure build build-run-targets run test test-asan test-tsan bench fuzz package screenshots clean

all: build

deps:
	@scripts/install-deps $(BUILD_PACKAGES) $(RUN_PACKAGES)

# The suite builds the package and checks it too, so it needs the package's tools.
test-deps: deps
	@scripts/install-deps $(TEST_PACKAGES) $(PACKAGE_PACKAGES)

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The program runs in a folder of its own that git ignores, so the files it
# writes (KLVD.CNF, saved variables, rescue files) stay out of the checkout.
RUN_DIR ?= run

build-run-targets: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target kelvadrome kelvadrome-sim

run: build-run-targets
	@mkdir -p $(RUN_DIR)
	cd $(RUN_DIR) && $(abspath $(BUILD_DIR))/kelvadrome --sim

# The suite, then all of it again under AddressSanitizer and
# UndefinedBehaviorSanitizer (the soak once is enough), then the serial
# layer's tests, whose reader thread shares the receive buffer with the main
# thread, under ThreadSanitizer. The sanitizer builds are -O1 without the
# benchmarks, to keep the three builds short on a small machine; warnings
# are the normal build's business (GCC's -O1 analysis under the sanitizers
# reports false uninitialised values inside std::regex).
SANITIZE_COMMON = -DCMAKE_BUILD_TYPE=None -DKLVD_BUILD_BENCH=OFF -DKLVD_WERROR=OFF
ASAN_DIR ?= $(BUILD_DIR)-asan
TSAN_DIR ?= $(BUILD_DIR)-tsan
ASAN_FLAGS = -O1 -g1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all
TSAN_FLAGS = -O1 -g1 -fsanitize=thread
export ASAN_OPTIONS ?= detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS ?= print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS ?= halt_on_error=1:second_deadlock_stack=1
SERIAL_TESTS = RealSerialPorts|SimSerialPorts|TcpLink|TtyLink|TtyOpen|SerialTest|Rfc2217Link|TelnetComPort|LoggingSerial|LogFile

test: test-deps build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-asan test-tsan

test-asan: deps
	@cmake -S . -B $(ASAN_DIR) $(SANITIZE_COMMON) -DCMAKE_CXX_FLAGS="$(ASAN_FLAGS)" > /dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)
	@# The instrumented program is several times slower: an end-to-end script
	@# that missed one of its waits gets a second run.
	@cd $(ASAN_DIR) && ctest --output-on-failure -j $(JOBS) -E '^e2e[.]soak$$' --repeat until-pass:2

test-tsan: deps
	@cmake -S . -B $(TSAN_DIR) $(SANITIZE_COMMON) -DCMAKE_CXX_FLAGS="$(TSAN_FLAGS)" > /dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target platform_tests drivelink_tests sim_tests
	@# The termination tests fork a child and signal it: ThreadSanitizer holds
	@# a signal back until the thread's next system call, which can be a wait
	@# that never ends, so they run in the other two builds only.
	@cd $(TSAN_DIR) && ctest --output-on-failure -j $(JOBS) -R '$(SERIAL_TESTS)' -E '^TerminationTest[.]'

bench: build
	@scripts/install-deps picocom minicom python3 time strace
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

# The Debian package from a tree of its own that builds only what it ships
# (no tests, benchmarks or fuzz targets): an optimised, hardened build whose
# binaries are stripped (no debug symbols are shipped), then lintian, whose
# errors and warnings fail the target. The file is $(PACKAGE_DIR)/kelvadrome_VERSION_ARCH.deb.
PACKAGE_DIR ?= $(BUILD_DIR)-package
CCACHE_LAUNCHER = $(if $(shell command -v ccache 2>/dev/null),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
package: deps
	@scripts/install-deps $(PACKAGE_PACKAGES)
	@cmake -S . -B $(PACKAGE_DIR) -DCMAKE_BUILD_TYPE=Release -DKLVD_BUILD_TESTS=OFF \
	  -DKLVD_BUILD_BENCH=OFF -DKLVD_FUZZ=OFF $(CCACHE_LAUNCHER) > /dev/null
	@cmake --build $(PACKAGE_DIR) -j $(JOBS) --target package
	@lintian --pedantic --fail-on error,warning $(PACKAGE_DIR)/kelvadrome_*.deb

# The README's screenshots taken again (a real xterm on a virtual X server),
# after a change to what the screens show.
screenshots: test-deps build
	@KLVD_BUILD_DIR=$(abspath $(BUILD_DIR)) KLVD_UPDATE_SCREENSHOTS=1 bash tests/e2e/xterm_screens.sh

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(TSAN_DIR) $(PACKAGE_DIR)
