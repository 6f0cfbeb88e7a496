// Shared set-up of the drive link tests: a bench with COM1 on the simulated
// drive, a log of what the program wrote to the port, a scripted line whose
// bytes arrive at chosen virtual times, and snapshots of what the screen
// showed at every wait (the boxes a command showed on its way).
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

// COM1 of `bench` open on its simulated drive at 9600 baud, no autobaud,
// with every write logged in `log`; for cases that need a bench each.
inline void OpenLoggedSim(TestBench& bench, std::shared_ptr<WireLog>& log) {
  std::string code = "2";
  MapBaudCode(code, bench.program.comm);
  ASSERT_EQ(ComOpen(bench.program, PortOpenText(bench.program)), 0);
  log = std::make_shared<WireLog>();
  bench.program.drive.Port =
      std::make_unique<LoggingLink>(std::move(bench.program.drive.Port), log, bench.clock);
}

class LinkTest : public ::testing::Test {
 protected:
  // Settings for a baud code ("1".."7", "L") on COM1.
  void UseRate(std::string code) { MapBaudCode(code, program.comm); }

  // COM1 open on the simulated drive at the rate of `code`, no autobaud.
  void OpenSim(const std::string& code = "2") {
    UseRate(code);
    ASSERT_EQ(ComOpen(program, PortOpenText(program)), 0);
    LogWrites();
  }

  // Logs what is written to the port opened last.
  void LogWrites() {
    program.drive.Port =
        std::make_unique<LoggingLink>(std::move(program.drive.Port), wire, bench.clock);
  }

  // A port whose incoming bytes the test schedules (at 9600 settings).
  ScriptedLine& OpenScripted() {
    UseRate("2");
    line = std::make_shared<ScriptedLine>();
    program.drive.Port = std::make_unique<ScriptedLink>(line, wire, bench.clock);
    std::shared_ptr<ScriptedLine> watched = line;
    VirtualClock& clock = bench.clock;
    bench.clock.eventSources.push_back([watched, &clock] { return watched->NextAfter(clock.now); });
    return *line;
  }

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

  TestBench bench;
  Program& program = bench.program;
  std::shared_ptr<WireLog> wire = std::make_shared<WireLog>();
  std::shared_ptr<ScriptedLine> line;
  std::vector<std::string> screens;
};

}  // namespace klvd::test
