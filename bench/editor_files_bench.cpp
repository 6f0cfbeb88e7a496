// Loading and saving a full editor: a 2000-line variables file (CR LF, one
// "NAME=VALUE ; comment" line each, about 70 KB), read into the buffer with
// its progress dots and notices, and written back atomically (temporary
// file, fsync, rename). The save's time is mostly the fsync of the disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/headless_program.h"
#include "editor/editor_files.h"
#include "platform/platform.h"
#include "shell/program.h"

namespace {

namespace fs = std::filesystem;

using Machine = klvd::bench::HeadlessProgram;

fs::path ScratchDir(const char* base = "/tmp") {
  std::string pattern = std::string(base) + "/klvd-edf-bench-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

std::string VariablesFile() {
  std::string text;
  for (int i = 1; i <= 2000; ++i) {
    text += "VAR" + std::to_string(i) + "=" + std::to_string(i * 37 % 100000) +
            "\t; variable number " + std::to_string(i) + " of the drive  \r\n";
  }
  return text;
}

void BM_LoadVariablesFile(benchmark::State& state) {
  fs::path dir = ScratchDir();
  fs::path file = dir / "VARS.DVA";
  std::string bytes = VariablesFile();
  std::ofstream(file, std::ios::binary) << bytes;
  Machine machine;
  for (auto _ : state) {
    if (!klvd::LoadEditorFile(machine.program, file.string())) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(machine.program.editor.EditorLineCount);
  }
  if (machine.program.editor.EditorLineCount != 2000) state.SkipWithError("not 2000 lines");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  fs::remove_all(dir);
}
BENCHMARK(BM_LoadVariablesFile)->Unit(benchmark::kMicrosecond);

void BM_SaveVariablesFile(benchmark::State& state) {
  fs::path dir = ScratchDir();
  fs::path source = dir / "VARS.DVA";
  fs::path target = dir / "OUT.DVA";
  std::ofstream(source, std::ios::binary) << VariablesFile();
  Machine machine;
  if (!klvd::LoadEditorFile(machine.program, source.string())) state.SkipWithError("load failed");
  const int last = machine.program.editor.EditorLineCount - 1;
  for (auto _ : state) {
    if (!klvd::SaveEditorFile(machine.program, target.string(), 0, last)) {
      state.SkipWithError("save failed");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(fs::file_size(target)));
  fs::remove_all(dir);
}
BENCHMARK(BM_SaveVariablesFile)->Unit(benchmark::kMicrosecond);

// A file's round trip: loaded into the editor, then saved to another file;
// on the disk, and in memory (/dev/shm), where the flushes cost nothing.
void LoadAndSaveVariablesFile(benchmark::State& state, const char* base) {
  fs::path dir = ScratchDir(base);
  fs::path source = dir / "VARS.DVA";
  fs::path target = dir / "OUT.DVA";
  std::ofstream(source, std::ios::binary) << VariablesFile();
  Machine machine;
  for (auto _ : state) {
    if (!klvd::LoadEditorFile(machine.program, source.string())) state.SkipWithError("load failed");
    const int last = machine.program.editor.EditorLineCount - 1;
    if (!klvd::SaveEditorFile(machine.program, target.string(), 0, last)) {
      state.SkipWithError("save failed");
    }
  }
  fs::remove_all(dir);
}
BENCHMARK_CAPTURE(LoadAndSaveVariablesFile, disk, "/tmp")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(LoadAndSaveVariablesFile, memory, "/dev/shm")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
