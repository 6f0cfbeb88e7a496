// What the transfer benchmarks share: the 2000-line variables file, the
// program's TransmitEditor on a link of the benchmark's choosing, and the
// ideal stop-and-wait client that the program is measured against.
#pragma once

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "drivelink/exchange.h"
#include "drivelink/transmit.h"
#include "editor/editor_buffer.h"
#include "headless_program.h"
#include "shell/configuration.h"
#include "sim/paced_link.h"

namespace klvd::bench {

// What the drive's DUMP would give back: writable variables at their values.
inline std::vector<std::string> VariablesFile(int count) {
  static const char* const kVars[] = {"ACC=1000",  "DEC=1000", "ICONT=50", "ILIM=100",
                                      "KP=20",     "KV=150",   "KVI=10",   "MSPEED=3000",
                                      "VLIM=4000", "ENCOUT=1024"};
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(kVars[i % std::size(kVars)]);
  return lines;
}

// The program's TransmitEditor of `lines` over `port` at the rate of
// `baudCode`, READY check included; `clock` is the one `port` runs on. The
// port is lent to the program and handed back afterwards.
inline TransmitResult ProgramTransmit(Clock& clock, std::unique_ptr<SerialLink>& port,
                                      const char* baudCode, const std::vector<std::string>& lines) {
  NullDisplay display;
  NoKeys keyboard;
  NoMouse mouse;
  NoSerialPorts serial;
  const Settings settings{};
  Platform platform{display, keyboard, mouse, clock, serial, settings};
  auto program = std::make_unique<Program>(platform);
  std::string code = baudCode;
  MapBaudCode(BaudRateFromCode(code), program->comm);
  program->drive.Port = std::move(port);
  EditorBuffer& editor = program->editor;
  editor.EditorLineCount = static_cast<int>(lines.size());
  std::copy(lines.begin(), lines.end(), editor.Lines.begin());
  TransmitOptions options;
  options.unattended = true;
  const TransmitResult result = TransmitEditor(*program, options);
  port = std::move(program->drive.Port);
  return result;
}

// Reads from the drive until `done` holds for what was read; returns the time.
template <typename Done>
double ReadUntil(PacedDrive& drive, double now, std::string& got, Done done) {
  while (!done(got)) {
    if (drive.Available(now) == 0) now = std::max(now, drive.NextByteTime());
    got += drive.Read(drive.Available(now), now);
  }
  return now;
}

// The ideal client on a bare line at `baud`, READY included: each line, its
// echo, the carriage return, the prompt, and nothing else.
inline double StopAndWaitTransfer(int baud, const std::vector<std::string>& lines) {
  PacedDrive drive(baud);
  auto prompt = [](const std::string& s) { return HasPrompt(s); };
  double now = 0;
  std::string got;
  drive.Write("READY\r", now);
  now = ReadUntil(drive, now, got, prompt);
  for (const std::string& line : lines) {
    got.clear();
    drive.Write(line, now);
    now = ReadUntil(drive, now, got, [&](const std::string& s) { return s.size() >= line.size(); });
    got.clear();
    drive.Write("\r", now);
    now = ReadUntil(drive, now, got, prompt);
  }
  return now;
}

}  // namespace klvd::bench
