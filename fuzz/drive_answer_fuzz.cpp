// Arbitrary drive bytes as the answer to a command: ReadUntilPrompt ends
// within its time-outs whatever comes, and says success exactly when the
// answer holds a prompt (a prompt completed after the 4 s counts as too
// late). The first byte sets how the rest arrives.
#include <cstdint>
#include <string>

#include "drivelink/exchange.h"
#include "fuzz/fuzz_kit.h"

using klvd::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  klvd::fuzz::Rig rig;
  klvd::Program& program = rig.program;
  // Chunks of 1 to 16 bytes, 1 ms to 3 s apart.
  const double spacing = (mode & 0x80) ? 0.5 + (mode & 0x07) * 0.35 : 0.001 * (1 + (mode & 0x0f));
  rig.Feed(std::string(reinterpret_cast<const char*>(data + 1), size - 1), 1 + ((mode >> 3) & 0x0f),
           spacing);

  const double start = rig.clock.Now();
  std::string answer;
  int ok = klvd::ReadUntilPrompt(program, (mode & 0x40) != 0, answer);
  const double took = rig.clock.Now() - start;
  Require(ok == 0 || ok == 1);
  if (ok == 1) Require(klvd::HasPrompt(answer));
  if (ok == 0 && klvd::HasPrompt(answer)) Require(took > 4.0);
  // 4 s in all, checked after each character, which may take its 2 s; plus
  // the clock's own steps and the error box.
  Require(took < 4.0 + 2.0 + 1.0);
  return 0;
}
