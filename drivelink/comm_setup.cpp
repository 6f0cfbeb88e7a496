/*
 * Brings the serial link to the drive up and lets the user change its rate and port.
 * StartCommunications is the common path: it closes the port if asked, opens it through
 * OpenDrivePort and, once it is open, hands over to Autobaud. The steps share the settings in
 * comms.comm, so SelectCommunications has to store rate and port there before it calls
 * StartCommunications. Autobaud judges the drive's answer by counting and peeking at waiting
 * characters; reading them is left to later code, except where the prompt check drops old ones.
 */
#include "drivelink/comm_setup.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/numbers.h"
#include "base/text.h"
#include "drivelink/comm_settings.h"
#include "drivelink/comms.h"
#include "drivelink/exchange.h"
#include "drivelink/port_map.h"
#include "drivelink/serial.h"
#include "screen/dialogs.h"
#include "screen/keys.h"
#include "screen/terminal_window.h"

namespace klvd {

namespace {

// The wait after each carriage return is at least 3 ms, so a silent drive takes about 30 ms or
// more here before the longer answer wait begins.
constexpr int kAutobaudReturns = 10;
constexpr double kAutobaudAnswerSeconds = 2.0;
// Bounds LetAnswerFinish on a line that keeps delivering characters and so never goes quiet.
constexpr double kSettleLimitSeconds = 1.0;
constexpr int kPromptChecks = 4;
// The usual PC I/O addresses of COM1 to COM4, in that order; SelectCommunications compares them
// entry by entry with ComAddresses.
constexpr std::array<int, 4> kStandardAddresses = {0x3F8, 0x2F8, 0x3E8, 0x2E8};

const char* const kOpenFailure = "ERROR - THERE WAS A PROBLEM OPENING THE SERIAL PORT";

// The key that closes the box is dropped here, whereas the help window pushes it back.
void ShowBox(Comms& comms, const std::string& text) {
  std::string key;
  MessageBox(comms, text, key, 35, comms.colors.NormalAttr, comms.colors.ReverseAttr, 2);
}

// Counts "->", "l>" and "=>". Matches can't overlap, because '>' is never the first character of a
// pair: "\r\n->\r\n->" gives 2. Writing the bound as i + 1 < size keeps an empty text from
// wrapping the unsigned subtraction, and gives 0.
int PromptsIn(std::string_view text) {
  int count = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if (text[i + 1] == '>' && (c == '-' || c == 'l' || c == '=')) ++count;
  }
  return count;
}

// The drive answers each carriage return with a line end and a prompt. The
// autobaud succeeds on the answer's first character, with the rest (and the
// answers to further carriage returns) still on the wire; a command sent now
// would take that late prompt for its own answer. So wait, without reading,
// until every carriage return sent has its prompt or the line has been quiet
// for a few character times.
void LetAnswerFinish(Comms& comms, int noted, int returnsSent) {
  // A CharTimeMs of 33 gives 0.165 s of quiet; a CharTimeMs of 1 would give 5 ms and is raised to
  // the 20 ms floor.
  const double quiet = std::max(5 * comms.comm.CharTimeMs, 20) / 1000.0;
  const double limit = ClockSeconds(comms) + kSettleLimitSeconds;
  int lastCount = ComWaiting(comms);
  double lastChange = ClockSeconds(comms);
  for (;;) {
    std::string_view waiting = ComPeek(comms);
    // The first `noted` characters were waiting before the autobaud, so prompts among them don't
    // count. The size test comes first because substr throws when its start lies past the end.
    if (static_cast<int>(waiting.size()) >= noted &&
        PromptsIn(waiting.substr(static_cast<std::size_t>(noted))) >= returnsSent)
      return;
    const double now = ClockSeconds(comms);
    const int count = static_cast<int>(waiting.size());
    if (count != lastCount) {
      lastCount = count;
      lastChange = now;
    }
    // Each change in the count moves the quiet time on, but never past the limit fixed at entry.
    const double until = std::min(limit, lastChange + quiet);
    if (now >= until) return;
    ComWaitUntil(comms, until);
  }
}

// A beginning of the drive's answer to an empty line: a line end, then
// printable characters.
bool CleanSoFar(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The first two characters must be CR and LF, the later ones 0x20 to 0x7E. An empty text or a
    // lone CR passes, since more may follow; "\r\n->\r" fails at its fifth character.
    if (i < 2 ? text[i] != "\r\n"[i] : c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// The whole answer to an empty line: a line end and one prompt, which ends it.
bool IsCleanPrompt(std::string_view text) {
  // "\r\n->" with its four characters is the shortest match. The last two characters must
  // themselves be the prompt, so "\r\n->x" is refused although it holds exactly one.
  return text.size() > 3 && CleanSoFar(text) && PromptsIn(text) == 1 &&
         PromptsIn(text.substr(text.size() - 2)) == 1;
}

// Waits for the answer to the carriage return just sent: true when it is a
// clean prompt and nothing follows for a few character times; false when
// it is not, once the line is quiet, or at the autobaud's answer time-out.
bool CleanPromptArrives(Comms& comms) {
  const double quiet = std::max(5 * comms.comm.CharTimeMs, 20) / 1000.0;
  const double deadline = ClockSeconds(comms) + kAutobaudAnswerSeconds;
  // Starts at zero, so characters already there at the first look count as a change and start the
  // quiet time.
  std::size_t lastCount = 0;
  double lastChange = ClockSeconds(comms);
  for (;;) {
    const std::string_view waiting = ComPeek(comms);
    const double now = ClockSeconds(comms);
    if (waiting.size() != lastCount) {
      lastCount = waiting.size();
      lastChange = now;
    }
    // The verdict is known once the prompt is whole or a wrong character has come. It still waits
    // for quiet: a late character can spoil a clean prompt, and the rest of a garbled answer
    // should not run into the next try.
    const bool complete = IsCleanPrompt(waiting) || !CleanSoFar(waiting);
    if (complete && now >= lastChange + quiet) return IsCleanPrompt(waiting);
    // The added quiet time lets a prompt that arrives just before the deadline be confirmed.
    // Characters that never pause also end here.
    if (now >= deadline + quiet) return false;
    ComWaitUntil(comms, complete ? lastChange + quiet : deadline + quiet);
  }
}

// A few carriage returns, each after dropping what was waiting, until one
// is answered by a clean prompt, which is left waiting.
bool AnswersWithCleanPrompt(Comms& comms) {
  for (int check = 0; check < kPromptChecks; ++check) {
    // Must come before the carriage return is sent: CleanPromptArrives judges everything waiting,
    // so leftovers would make a good answer look garbled.
    ComRead(comms, ComWaiting(comms));
    ComWrite(comms, "\r");
    if (CleanPromptArrives(comms)) return true;
  }
  return false;
}

// The rate list's entries 1 to 8, in the order the list shows them.
constexpr BaudRate kRateChoices[] = {BaudRate::Rate19200, BaudRate::Rate9600, BaudRate::Rate4800,
                                     BaudRate::Rate2400,  BaudRate::Rate1200, BaudRate::Rate600,
                                     BaudRate::Rate300,   BaudRate::Offline};

// List entries count from 1. A rate that is not in the table selects entry 8, Offline.
int CurrentChoice(BaudRate rate) {
  for (int i = 0; i < 8; ++i)
    if (kRateChoices[i] == rate) return i + 1;
  return 8;
}

// The inverse of CurrentChoice; a choice outside 1 to 8 falls back to 9600.
BaudRate RateOfChoice(int choice) {
  return choice >= 1 && choice <= 8 ? kRateChoices[choice - 1] : BaudRate::Rate9600;
}

// The index of a "COM1".."COM4" name, or 4 for anything else.
std::size_t PortIndex(const std::string& name) {
  // The exact length keeps "COM10" out; "COM3" gives 2.
  if (name.size() == 4 && name.compare(0, 3, "COM") == 0 && name[3] >= '1' && name[3] <= '4')
    return static_cast<std::size_t>(name[3] - '1');
  return 4;
}

void WriteDeviceNotice(Comms& comms) {
  const std::string notice = ComDeviceNotice(comms);
  if (!notice.empty()) TerminalWrite(comms, "** " + notice + " **\r\n");
}

}  // namespace

std::string ComDeviceText(const Comms& comms, std::size_t index) {
  const std::vector<std::string>& devices = comms.config.ComPorts.devices;
  // PortIndex's 4 for an unknown name ends here when the list holds four entries, and so does a
  // port without a device.
  if (index >= devices.size() || devices[index].empty()) return {};
  if (devices[index] == "sim") return "THE SIMULATED DRIVE";
  const std::string device = OutsideText(devices[index]);
  if (devices[index].front() != '/') return device;
  const SerialDeviceInfo info = DescribeSerialDevice(devices[index], comms.config.Devices);
  std::string adapter;
  // Missing parts leave no double space: a maker "FTDI", no product and a serial "A1" give "FTDI
  // A1".
  for (const std::string* part : {&info.manufacturer, &info.product, &info.serial}) {
    const std::string text = OutsideText(*part);
    if (text.empty()) continue;
    if (!adapter.empty()) adapter += ' ';
    adapter += text;
  }
  return adapter.empty() ? device : device + " - " + adapter;
}

std::string ComDeviceNotice(const Comms& comms) {
  const std::string& name = comms.comm.ComPortName;
  const std::string device = ComDeviceText(comms, PortIndex(name));
  return device.empty() ? std::string() : name + " IS " + device;
}

// For COM1 at 9600 this gives "COM1:9600,N,8,1,RB16384,NON".
std::string PortOpenText(const Comms& comms) {
  return comms.comm.ComPortName + ":" + comms.comm.BaudText + ",N,8,1,RB16384,NON";
}

int OpenDrivePort(Comms& comms) {
  const int error = ComOpen(comms, PortOpenText(comms));
  if (error != 0)
    ShowBox(comms, "ERROR " + NumberText(error) + " - COULD NOT OPEN COMMUNICATIONS PORT " +
                         comms.comm.ComPortName);
  // The address array has four entries, so a name that is not COM1 to COM4 must not reach the
  // lookup.
  if (const std::size_t index = PortIndex(comms.comm.ComPortName); index < 4) {
    const int address = ComAddresses(comms)[index];
    if (ComUartType(comms, address) == kUartWithFifo) ComSetFifo(comms, 14);
  }
  return error;
}

void StartCommunications(Comms& comms, bool reopen) {
  // Closing comes before the offline test, so going offline with `reopen` set also releases the
  // port.
  if (reopen) ComClose(comms);
  if (comms.comm.Offline) {
    TerminalWrite(comms, "\r\n\r\n" + comms.comm.OfflinePrompt);
    return;
  }
  TerminalWrite(comms, "\r\n** OPENING " + comms.comm.ComPortName + " AT " +
                             comms.comm.BaudText + " BAUD **\r\n");
  WriteDeviceNotice(comms);
  if (OpenDrivePort(comms) == 0) {
    Autobaud(comms);
    return;
  }
  // OpenDrivePort has already shown the error number in a box of its own; this general message
  // follows it and is repeated in the terminal.
  ShowBox(comms, kOpenFailure);
  TerminalWrite(comms, std::string("** ") + kOpenFailure + " **\r\n");
  WriteDeviceNotice(comms);
}

bool Autobaud(Comms& comms) {
  CommSettings& comm = comms.comm;
  // The flag holds for one call: it is cleared, and success is reported with nothing sent to the
  // drive.
  if (comm.SkipAutobaudOnce) {
    comm.SkipAutobaudOnce = false;
    return true;
  }
  TerminalWrite(comms, "** AUTOBAUDING COMMUNICATIONS PORT AT " + comm.BaudText + " BAUD **\r\n");
  // Characters already waiting are not an answer. With 5 noted, the drive has answered once 6 are
  // waiting.
  const int noted = ComWaiting(comms);

  int returnsSent = 0;
  bool answered = false;
  // Stops at the first sign of an answer. returnsSent then tells LetAnswerFinish how many prompts
  // to expect.
  while (!answered && returnsSent < kAutobaudReturns) {
    ComWrite(comms, "\r");
    ++returnsSent;
    WaitMs(comms, std::max(comm.CharTimeMs, 3));
    answered = ComWaiting(comms) > noted;
  }
  if (!answered) {
    const double deadline = ClockSeconds(comms) + kAutobaudAnswerSeconds;
    while (!answered && ClockSeconds(comms) <= deadline) {
      answered = ComWaiting(comms) > noted;
      if (!answered) ComWaitPast(comms, deadline);
    }
    // One last look, for a character that came in between the loop's last count and its end.
    answered = answered || ComWaiting(comms) > noted;
  }
  if (answered) {
    LetAnswerFinish(comms, noted, returnsSent);
    // The prompt check drops what is waiting, so it runs after the first answer has settled. If it
    // fails, the drive counts as not autobauded although something arrived.
    if (!comms.drive.CheckPromptAfterAutobaud || AnswersWithCleanPrompt(comms)) return true;
  }

  TerminalWrite(comms, "** ERROR - COULD NOT AUTOBAUD **\r\n");
  if (comm.BaudText == "300") {
    const std::string text = "THE " + comms.branding.DriveShort + " CAN'T AUTOBAUD AT 300 BAUD";
    ShowBox(comms, text);
    TerminalWrite(comms, "** " + text + " **\r\n");
  } else if (comms.commandLine.find("/L") != std::string::npos) {
    comms.drive.BatchCommFailed = true;
  } else {
    ShowCommunicationsHelp(comms);
  }
  // After the failure's own report, so that it stays together.
  WriteDeviceNotice(comms);
  return false;
}

void ShowCommunicationsHelp(Comms& comms) {
  const std::string& drive = comms.branding.DriveShort;
  const std::string quote = "\"";
  std::vector<std::string> lines = {
      "",
      "COMMUNICATIONS HELP",
      "There is a problem with either:",
      "                1) the Computer's Serial Port",
      "                2) the Communications Cable",
      "                3) the " + drive + " Servo Amplifier",
      "                4) a user settable variable",
      "",
      "o Make sure the user settable communication variables ECHO and PROMPT",
      "  are both turned ON.  These flags can be checked by the following",
      "  command " + quote + "P ECHO PROMPT" + quote + ".  If either of these flags are equal to",
      "  zero then set them equal to 1 (i.e. ECHO=1).",
      "",
      "o You may force the " + drive + " to Autobaud by installing the AUTOBAUD jumper",
      "  from the front panel of the drive.  Autobaud is indicated by the",
      "  " + drive + " flashing the seven segment display while it is showing an OPMODE.",
      "  If an OPMODE (0-9) is not flashing then refer to the " + drive + " manual.",
      "** Kelvadrome WILL KEEP THE SELECTED COMMUNICATIONS PORT ACTIVE **",
  };
  // Which device was tried, above the closing line.
  if (const std::string notice = ComDeviceNotice(comms); !notice.empty())
    lines.insert(lines.end() - 1, {"", "o " + notice});
  ErrorTone(comms);
  std::string key;
  int width = 35;
  // The count passed leaves out the empty first element: 17 lines without a device notice, 19 with
  // one.
  TextBox(comms, lines, key, static_cast<int>(lines.size()) - 1, width, comms.colors.NormalAttr,
          comms.colors.ReverseAttr, 2);
  // A one-character key goes back as its positive code. A two-character key starting with NUL goes
  // back as its second byte negated, so NUL and 59 become -59.
  if (key.size() == 1) {
    PushKey(comms, static_cast<unsigned char>(key[0]));
  } else if (key.size() == 2 && key[0] == '\0') {
    PushKey(comms, -static_cast<unsigned char>(key[1]));
  }
}

void SelectCommunications(Comms& comms) {
  CommSettings& comm = comms.comm;
  const int normal = comms.colors.NormalAttr;
  const int reverse = comms.colors.ReverseAttr;

  // A blank and the title come first, so entry n is rates[n + 1] and has to stand for
  // kRateChoices[n - 1]. Change both lists together.
  std::vector<std::string> rates = {
      "", "** BAUD RATE **", "19200 ", "9600", "4800", "2400", "1200", "600", "300", "Offline"};
  int choice = CurrentChoice(comm.BaudCode);
  int exitKey = 0;
  int width = 3;
  ChooseFromList(comms, rates, choice, exitKey, 9, width, normal, reverse, 2);
  // 13 is Enter. Any other key leaves the settings alone, and the carriage return brings up a
  // fresh prompt.
  if (exitKey != 13) {
    SendToDrive(comms, "\r");
    return;
  }
  MapBaudCode(RateOfChoice(choice), comm);
  if (comm.BaudCode == BaudRate::Offline) {
    TerminalWrite(comms, "\r\n" + comm.OfflinePrompt);
    ComClose(comms);
    return;
  }

  for (;;) {
    const std::array<int, 4> addresses = ComAddresses(comms);
    std::vector<std::string> ports = {"", "** COMMUNICATIONS PORT **"};
    for (std::size_t i = 0; i < addresses.size(); ++i) {
      const std::string name = "COM" + std::to_string(i + 1);
      const std::vector<std::string>& devices = comms.config.ComPorts.devices;
      const std::string device = i < devices.size() ? devices[i] : std::string();
      // A port is offered by its device only when it has one and its address is the standard one
      // for that number.
      ports.push_back(addresses[i] == kStandardAddresses[i] && !device.empty()
                          ? name + " (" + device + ")"
                          : name + " (Not avaliable)");
    }
    int port = comm.ComPortCode == ComPort::None ? 1 : PortNumber(comm.ComPortCode);
    width = 3;
    ChooseFromList(comms, ports, port, exitKey, 5, width, normal, reverse, 2);
    if (exitKey != 13) {
      SendToDrive(comms, "\r");
      return;
    }
    if (MapPortCode(comms, ComPortFromNumber(port)) != ComPort::None) break;
    // MapPortCode has just stored None. Com1 replaces it, so leaving the list with another key
    // doesn't keep None in the settings.
    comm.ComPortCode = ComPort::Com1;
  }
  StartCommunications(comms, true);
}

ComPort MapPortCode(Comms& comms, ComPort port) {
  if (port == ComPort::None) return ComPort::None;
  std::size_t index = static_cast<std::size_t>(PortNumber(port) - 1);
  const std::vector<std::string>& devices = comms.config.ComPorts.devices;
  if (index < devices.size() && !devices[index].empty()) {
    comms.comm.ComPortName = "COM" + PortCodeText(port);
  } else {
    // ComPortName keeps its earlier value in this case; only ComPortCode shows that the port was
    // refused.
    port = ComPort::None;
  }
  comms.comm.ComPortCode = port;
  if (port == ComPort::None) {
    ErrorTone(comms);
    std::string key;
    MessageBox(comms, "Sorry - This COM Port is not avaliable on your system.", key, 35,
               comms.colors.NormalAttr, comms.colors.ReverseAttr, 2);
  }
  return port;
}

}  // namespace klvd
