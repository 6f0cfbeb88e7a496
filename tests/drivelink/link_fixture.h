// Shared set-up of the drive link tests: a bench with COM1 on the simulated
// drive, a log of what the program wrote to the port, a scripted line whose
// bytes arrive at chosen virtual times, and snapshots of what the screen
// showed at every wait (the boxes a command showed on its way). The tests
// of the set-up screens, which talk to the drive, use it too.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "drivelink/comm_setup.h"
#include "drivelink/serial.h"
#include "kit/test_platform.h"
#include "shell/configuration.h"

namespace klvd::test {

// What the program wrote to the port, and when each byte went.
struct WireLog {
  std::string written;
  std::vector<double> times;
};

// Forwards to the real link and logs every write.
class LoggingLink : public SerialLink {
 public:
  LoggingLink(std::unique_ptr<SerialLink> inner, std::shared_ptr<WireLog> log, Clock& clock)
      : inner_(std::move(inner)), log_(std::move(log)), clock_(clock) {}
  std::size_t Waiting() override { return inner_->Waiting(); }
  std::string Read(std::size_t n) override { return inner_->Read(n); }
  void Write(std::string_view bytes) override {
    for (char c : bytes) {
      log_->written += c;
      log_->times.push_back(clock_.Now());
    }
    inner_->Write(bytes);
  }
  void Flush() override { inner_->Flush(); }
  bool Overrun() override { return inner_->Overrun(); }
  bool SetBaud(int baud) override { return inner_->SetBaud(baud); }
  std::vector<std::string> TakeNotices() override { return inner_->TakeNotices(); }

 private:
  std::unique_ptr<SerialLink> inner_;
  std::shared_ptr<WireLog> log_;
  Clock& clock_;
};

// A line whose bytes become readable at the times a test gives.
struct ScriptedLine {
  std::deque<std::pair<double, char>> pending;  // in time order
  std::string buffer;
  bool overrun = false;

  void Arrive(double at, std::string_view bytes) {
    for (char c : bytes) pending.emplace_back(at, c);
    std::stable_sort(pending.begin(), pending.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  void Collect(double now) {
    while (!pending.empty() && pending.front().first <= now) {
      buffer += pending.front().second;
      pending.pop_front();
    }
  }
  double NextAfter(double now) const {
    for (const auto& p : pending)
      if (p.first > now) return p.first;
    return kForever;
  }
};

class ScriptedLink : public SerialLink {
 public:
  ScriptedLink(std::shared_ptr<ScriptedLine> line, std::shared_ptr<WireLog> log, Clock& clock)
      : line_(std::move(line)), log_(std::move(log)), clock_(clock) {}
  std::size_t Waiting() override {
    line_->Collect(clock_.Now());
    return line_->buffer.size();
  }
  std::string Read(std::size_t n) override {
    line_->Collect(clock_.Now());
    std::string out = line_->buffer.substr(0, n);
    line_->buffer.erase(0, out.size());
    return out;
  }
  void Write(std::string_view bytes) override {
    for (char c : bytes) {
      log_->written += c;
      log_->times.push_back(clock_.Now());
    }
  }
  void Flush() override {
    line_->Collect(clock_.Now());
    line_->buffer.clear();
    line_->overrun = false;
  }
  bool Overrun() override { return line_->overrun; }
  bool SetBaud(int) override { return true; }
  std::vector<std::string> TakeNotices() override { return {}; }

 private:
  std::shared_ptr<ScriptedLine> line_;
  std::shared_ptr<WireLog> log_;
  Clock& clock_;
};

// A command line the program wrote, without its carriage return, and when
// its first character went.
struct SentLine {
  std::string text;
  double at;
};

// The lines of `log`, the last one even without its carriage return.
inline std::vector<SentLine> SentLines(const WireLog& log) {
  std::vector<SentLine> lines;
  bool start = true;
  for (std::size_t i = 0; i < log.written.size(); ++i) {
    if (start) lines.push_back({"", log.times[i]});
    start = log.written[i] == '\r';
    if (!start) lines.back().text += log.written[i];
  }
  return lines;
}

inline std::vector<std::string> SentTexts(const WireLog& log) {
  std::vector<std::string> texts;
  for (const SentLine& line : SentLines(log)) texts.push_back(line.text);
  return texts;
}

// A test bench whose port is opened on the simulated drive or on a scripted
// line, with every write logged in `log`. A case of a table that needs the
// drive as it starts takes one of its own:
//   SimBench fresh;
//   ASSERT_NO_FATAL_FAILURE(fresh.OpenSim());
class SimBench : public TestBench {
 public:
  // COM1 open on the simulated drive at the rate of baud code `code` ("1"..
  // "7", "L"), no autobaud.
  void OpenSim(std::string code = "2") {
    MapBaudCode(BaudRateFromCode(code), program.comm);
    ASSERT_EQ(ComOpen(program, PortOpenText(program)), 0);
    program.drive.Port = std::make_unique<LoggingLink>(std::move(program.drive.Port), log, clock);
  }

  // A port whose incoming bytes the test schedules (at 9600 settings).
  ScriptedLine& OpenScripted() {
    std::string code = "2";
    MapBaudCode(BaudRateFromCode(code), program.comm);
    line = std::make_shared<ScriptedLine>();
    program.drive.Port = std::make_unique<ScriptedLink>(line, log, clock);
    std::shared_ptr<ScriptedLine> watched = line;
    VirtualClock& watch = clock;
    clock.eventSources.push_back([watched, &watch] { return watched->NextAfter(watch.now); });
    return *line;
  }

  // `keys`, each `gap` seconds after the one before, the first `gap` from
  // now.
  void KeysApart(const std::vector<int>& keys, double gap) {
    double at = clock.now;
    for (int key : keys) Key(key, at += gap);
  }

  std::shared_ptr<WireLog> log = std::make_shared<WireLog>();
  std::shared_ptr<ScriptedLine> line;  // the last scripted port's
};

class LinkTest : public ::testing::Test {
 protected:
  // Settings for a baud code ("1".."7", "L") on COM1.
  void UseRate(std::string code) { MapBaudCode(BaudRateFromCode(code), program.comm); }

  // COM1 open on the simulated drive at the rate of `code`, no autobaud.
  void OpenSim(const std::string& code = "2") { bench.OpenSim(code); }

  // A port whose incoming bytes the test schedules (at 9600 settings).
  ScriptedLine& OpenScripted() { return bench.OpenScripted(); }

  // From now on, keeps every distinct screen the program showed while it
  // waited.
  void RecordScreens() {
    bench.clock.eventSources.push_back([this] {
      std::string text;
      for (int r = 1; r <= kScreenRows; ++r) text += bench.Shown(r) + "\n";
      if (screens.empty() || screens.back() != text) screens.push_back(text);
      return kForever;
    });
  }

  // How many recorded screens showed `text` somewhere.
  int ScreensShowing(std::string_view text) const {
    return static_cast<int>(
        std::count_if(screens.begin(), screens.end(),
                      [&](const std::string& s) { return s.find(text) != std::string::npos; }));
  }

  // The terminal window's rows, trailing blanks removed, one line each.
  std::string WindowText() const {
    std::string text;
    for (int r = 2; r <= 24; ++r) {
      std::string row = bench.Row(r);
      row.erase(row.find_last_not_of(' ') + 1);
      text += row + "\n";
    }
    return text;
  }

  // A key typed a minute from now, so that the box it answers is on the
  // screen (and recorded) while the program waits for it.
  void AnswerLater(int key) { bench.Key(key, Now() + 60); }

  DriveModel& Drive() { return bench.serial.drive.Drive(); }
  double Now() const { return bench.clock.now; }

  SimBench bench;
  Program& program = bench.program;
  std::shared_ptr<WireLog>& wire = bench.log;
  std::shared_ptr<ScriptedLine>& line = bench.line;
  std::vector<std::string> screens;
};

}  // namespace klvd::test
