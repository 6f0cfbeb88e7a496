// The file dialog on a directory of 100 000 files: reading and sorting the
// listing alone, and the whole dialog opened on it (offering the last name,
// so the search for it runs to the end) and left with Esc.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "screen/file_dialog.h"
#include "shell/program.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 100000;

// The directory is made once per run and removed at exit. Names are created
// in a scrambled order so the listing does not come back sorted.
class BigDirectory {
 public:
  BigDirectory()
      : path_(fs::temp_directory_path() / ("klvd-fdl-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
    for (int i = 0; i < kFiles; ++i) {
      const int n = static_cast<int>((static_cast<long long>(i) * 7919) % kFiles);
      char name[32];
      std::snprintf(name, sizeof name, "file%06d.%s", n, n % 10 == 0 ? "txt" : "dva");
      const int fd = ::open((path_ / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd >= 0) ::close(fd);
    }
    for (int i = 0; i < 50; ++i) fs::create_directory(path_ / ("dir" + std::to_string(i)));
  }
  ~BigDirectory() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const BigDirectory& Directory() {
  static BigDirectory directory;
  return directory;
}

struct QuietDisplay : klvd::Display {
  void Show(const klvd::CellGrid&, const klvd::CursorState&) override {}
  void Bell() override {}
  void Tone(int, double) override {}
  bool HasColor() const override { return true; }
  void ShowPicture(const klvd::FrameBuffer&) override {}
  void EndPicture() override {}
};

// Esc, every time it is asked.
struct EscKeyboard : klvd::Keyboard {
  int Poll() override { return 27; }
  bool KeyWaiting() override { return true; }
};

struct NoMouse : klvd::MouseDevice {
  bool Present() override { return false; }
  void Reset() override {}
  void ShowPointer(bool) override {}
  void MovePointer(int, int) override {}
  klvd::MousePress Presses(int) override { return {}; }
};

struct StillClock : klvd::Clock {
  double Now() override { return 0; }
  void WaitUntil(double) override {}
};

void BM_ReadDirectoryListing(benchmark::State& state) {
  const fs::path& dir = Directory().path();
  std::size_t files = 0;
  for (auto _ : state) {
    klvd::DirectoryListing listing = klvd::ReadDirectoryListing(dir, "*.DVA", "*.*");
    files = listing.files.size();
    benchmark::DoNotOptimize(listing);
  }
  state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_ReadDirectoryListing)->Unit(benchmark::kMillisecond);

void BM_OpenDialogAndLeave(benchmark::State& state) {
  const fs::path entry = fs::current_path();
  fs::current_path(Directory().path());
  QuietDisplay display;
  EscKeyboard keyboard;
  NoMouse mouse;
  StillClock clock;
  klvd::NoSerialPorts serial;
  const klvd::Settings settings{};
  klvd::Platform platform{display, keyboard, mouse, clock, serial, settings};
  klvd::Program program(platform);
  klvd::FileDialogRequest request;
  request.mode = klvd::FileDialogMode::Load;
  request.name = "file099999";
  request.mask = "*.DVA";
  for (auto _ : state) {
    klvd::FileDialogResult result = klvd::FileDialog(program, request);
    benchmark::DoNotOptimize(result);
  }
  fs::current_path(entry);
}
BENCHMARK(BM_OpenDialogAndLeave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
