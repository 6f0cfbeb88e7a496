// An arbitrary command line (arguments split at NUL bytes) and environment
// (the arguments of the form NAME=VALUE) through every reader of them: the
// modern options, the watch plan and the line request, the DOS-style line
// with its batch file and video switch, the settings record, the COM map
// and the network addresses of its ports. Only the public readers are
// called, so the target follows the options as they grow.
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "drivelink/port_map.h"
#include "fuzz/fuzz_kit.h"
#include "platform/rfc2217.h"
#include "platform/serial_tcp.h"
#include "platform/settings.h"
#include "scope/watch_chart.h"
#include "screen/video.h"
#include "shell/command_line.h"
#include "shell/exit_status.h"
#include "shell/options.h"
#include "shell/watch.h"

using klvd::fuzz::Require;

namespace {

std::vector<std::string> Arguments(std::string_view text) {
  std::vector<std::string> args;
  std::size_t start = 0;
  // The test allows start to equal the size, so "a" followed by NUL gives "a" and an empty
  // argument, and empty input gives one empty argument. Text beyond the 64th argument is dropped.
  while (start <= text.size() && args.size() < 64) {
    std::size_t end = text.find('\0', start);
    if (end == std::string_view::npos) end = text.size();
    args.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

void CheckWatchPlan(const klvd::ModernOptions& options, bool terminal) {
  klvd::WatchPlan plan;
  std::ostringstream err;
  const int status = klvd::ReadWatchPlan(options, terminal, plan, err);
  Require(status == klvd::kExitOk || status == klvd::kExitUsage);
  // An error text must appear exactly when the plan is refused; a silent refusal fails, and so
  // does a complaint about an accepted plan.
  Require((status == klvd::kExitOk) == err.str().empty());
  if (status != klvd::kExitOk) return;
  Require(!plan.request.names.empty() && plan.request.names.size() <= klvd::kMostWatched);
  // NaN fails both comparisons and infinity fails the upper one, so an accepted interval is a
  // finite number.
  Require(plan.request.seconds >= 0 && plan.request.seconds <= 1e308);
  Require(plan.request.draw == terminal);
}

void CheckLine(const klvd::LineOptions& line) {
  // An option that was not given becomes an empty text, which the checks below let through.
  const std::string portCode = line.portCode ? klvd::PortCodeText(*line.portCode) : "";
  const std::string baudCode = line.baudCode ? klvd::BaudCodeText(*line.baudCode) : "";
  Require(portCode.empty() || (portCode.size() == 1 && portCode[0] >= '1' && portCode[0] <= '4'));
  Require(baudCode.empty() || (baudCode.size() == 1 && baudCode[0] >= '1' && baudCode[0] <= '7'));
  Require(line.axis.empty() ||
          (line.axis.size() == 1 &&
           std::string("0123456789ABCDEF").find(line.axis[0]) != std::string::npos));
  // A named device has to come with COM1. An unset port code does not compare equal to it, so a
  // device without a port code fails as well.
  Require(line.device.empty() || line.portCode == klvd::ComPort::Com1);
}

void CheckDosLine(const std::string& raw, klvd::Program& program) {
  const std::string line = klvd::NormalizeCommandLine(raw);
  Require(line.empty() || line[0] != ' ');
  for (char c : line) Require(!(c >= 'a' && c <= 'z'));
  // The result is not used; the call has to get through arbitrary text without crashing.
  klvd::WantsUsage(line);
  klvd::VideoState video;
  if (klvd::ApplyVideoSwitch(line, video)) Require(!video.AdapterDescription.empty());
  klvd::ApplyCommandLine(program, line);
  // Batch mode must follow from "/L" standing anywhere in the normalized line, and must stay off
  // without it.
  Require(program.batchMode == (line.find("/L") != std::string::npos));
}

void CheckAddress(const std::string& text) {
  std::string host, port;
  klvd::IsTcpText(text);
  klvd::IsRfc2217Text(text);
  if (!klvd::ParseNetworkText(text, &host, &port)) return;
  // Limits the port to one to five digits but not its value: 99999 would pass here.
  Require(!host.empty() && !port.empty() && port.size() <= 5);
  for (char c : port) Require(c >= '0' && c <= '9');
}

void CheckEnvironment(const std::vector<std::string>& args, bool sim) {
  // Splits at the first "=", so "A=B=C" sets A to "B=C". An argument starting with "=" has no name
  // and is skipped, and a repeated name keeps its last value.
  std::map<std::string, std::string> environment;
  for (const std::string& arg : args)
    if (std::size_t equals = arg.find('='); equals != std::string::npos && equals > 0)
      environment[arg.substr(0, equals)] = arg.substr(equals + 1);
  // Answers like getenv, with a null pointer for an unset name. The pointer leads into the map's
  // own string, so the map must stay unchanged while readers hold it.
  auto lookup = [&environment](const char* name) -> const char* {
    auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
  };
  const klvd::Settings settings = klvd::ReadSettings(lookup);
  klvd::TerminalSettingsOf(settings);
  const klvd::ComPortMap map = klvd::BuildComPortMap(sim, lookup, {args.begin(), args.end()});
  Require(map.devices.size() == 4);
  for (const std::string& device : map.devices) {
    // In simulation each of the four ports must be "sim", whatever the environment and arguments
    // say.
    if (sim) Require(device == "sim");
    CheckAddress(device);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Longer inputs are passed over to keep each run short.
  if (size > 4096) return 0;
  const std::vector<std::string> args =
      Arguments(std::string_view(reinterpret_cast<const char*>(data), size));
  const klvd::ModernOptions options = klvd::TakeModernOptions(args);
  const auto rate = klvd::BaudRateFromText(options.baud);
  const auto port = klvd::PortCodeForName(options.port);
  // A baud rate or port name that was recognised must have a one-character code; unrecognised text
  // is allowed and gives no value.
  Require(!rate || klvd::BaudCodeText(*rate).size() == 1);
  Require(!port || klvd::PortCodeText(*port).size() == 1);

  // A new rig for each input keeps the program state set by one command line from reaching the
  // next.
  klvd::fuzz::Rig rig;
  // The parity of the size stands in for whether output goes to a terminal, so one more byte
  // switches to the other case.
  CheckWatchPlan(options, size % 2 == 0);
  CheckLine(options.line);
  CheckDosLine(options.dosCommandLine, rig.program);
  CheckEnvironment(args, options.sim);
  // The arguments are also tried as addresses directly, so address parsing is reached even when no
  // port takes them.
  for (const std::string& arg : args) CheckAddress(arg);
  return 0;
}
