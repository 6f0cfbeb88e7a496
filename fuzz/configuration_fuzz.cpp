// Feeds arbitrary bytes to ReadConfiguration as the content of KLVD.CNF and
// checks that whatever it accepts is a usable setting.
//
//   configuration_fuzz fuzz/corpus/configuration -max_total_time=60
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/null_devices.h"
#include "platform/platform.h"
#include "shell/configuration.h"
#include "shell/program.h"

namespace {

using namespace klvd;

// Always has Enter waiting, so every message box closes at once.
class EnterKeyboard : public Keyboard {
 public:
  int Poll() override { return 13; }
  bool KeyWaiting() override { return true; }
};

class SteppingClock : public Clock {
 public:
  double Now() override { return now += 0.001; }
  void WaitUntil(double deadline) override {
    if (deadline > now && deadline != kForever) now = deadline;
  }
  double now = 0;
};

const std::string& ConfigPath() {
  static const std::string path = [] {
    static char dir[] = "/tmp/klvd-config-fuzz-XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(dir, error);
    });
    return std::string(dir) + "/KLVD.CNF";
  }();
  return path;
}

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream file(ConfigPath(), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  NullDisplay display{true};
  EnterKeyboard keyboard;
  NoMouse mouse;
  SteppingClock clock;
  NoSerialPorts serial;
  Settings settings;
  Platform platform{display, keyboard, mouse, clock, serial, settings};
  Program program(platform);
  // COM1 and COM2 have devices, COM3 and COM4 do not; odd sizes read as on
  // a monochrome adapter.
  program.config.ComPorts.devices = {"/dev/ttyS0", "/dev/ttyUSB0", "", ""};
  program.video.AdapterCode = size % 2 == 0 ? 7 : 6;

  ConfigFileStatus status = ReadConfiguration(program, ConfigPath());

  static const std::set<std::string> kBaudCodes = {"1", "2", "3", "4", "5", "6", "7", "L"};
  static const std::set<std::string> kPortCodes = {"0", "1", "2"};
  Require(status == ConfigFileStatus::Read || status == ConfigFileStatus::Faulty);
  Require(program.config.ConfigStatus == status);
  Require(kBaudCodes.count(BaudCodeText(program.comm.BaudCode)) == 1);
  Require(kPortCodes.count(PortCodeText(program.comm.ComPortCode)) == 1);
  Require(program.comm.ComPortName == "COM1" || program.comm.ComPortName == "COM2");
  for (int color : {program.colors.NormalFg, program.colors.NormalBg, program.colors.ReverseFg,
                    program.colors.ReverseBg})
    Require(color >= 0 && color <= 15);
  return 0;
}
