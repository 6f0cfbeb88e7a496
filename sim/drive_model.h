// The simulated drive: a model of the drive's command line with no I/O and no
// clock of its own. Bytes go in, the bytes the drive would answer come out.
//
// How this drive answers, where the program only relies on conventions:
// - Every received character 32-255 is echoed; a carriage return echoes as CR
//   LF; line feeds and other control characters are ignored without echo.
//   Backspace (8, and DEL 127) removes the last typed character and echoes one
//   backspace; on an empty line it does nothing. A line is at most 80
//   characters: more are refused with a bell (7) each.
// - After the CR LF the answer follows as lines ended by CR LF, then the
//   prompt "-->" with no line end, so the prompt line's second character
//   starts "->". An empty line answers the prompt alone ("\r\n-->").
// - Esc abandons the typed line and answers "\r\n-->". (Stopping a listing
//   that is still on the wire is the pacing layer's part: see paced_link.h.)
// - Commands and names are case-insensitive. Failures answer one line
//   "ERR <n> <text>" (see ErrorText in the source), then the prompt:
//   10 UNKNOWN COMMAND, 11 UNKNOWN VARIABLE, 12 VALUE OUT OF RANGE,
//   13 INVALID ARGUMENT, 14 READ ONLY VARIABLE, 20 DRIVE IS ENABLED,
//   21 DRIVE IS DISABLED, 22 WRONG OPMODE, 30 SERVICE WORD REQUIRED,
//   65 NO DATA RECORDED.
// - NAME alone answers the value as plain text ("OPMODE" answers "0", so the
//   mode digit is the first character after the echo); "NAME VALUE",
//   "NAME=VALUE" and "NAME= VALUE" assign. Integers are written without a
//   point, other values with up to 6 significant digits.
// - P NAME... answers every value right-aligned in 12 characters, the fields
//   back to back on one line.
// - READY answers "1" when enabled, "0" otherwise. EN, DIS answer nothing.
//   OPMODE can only change while disabled (ERR 20).
// - J SPEED jogs at SPEED velocity units (J 0 always stops; another speed
//   needs the drive enabled, OPMODE 0 and at most VLIM RPM). 223685 x VDEN / VNUM units are
//   100 RPM; the resolver has 4096 counts a turn: PFB counts without wrap,
//   PRD = PFB mod 4096, VFB = the jog speed while enabled, IMON a small
//   current that grows with speed, PEXT stays put.
// - ZERO 1 while enabled holds the shaft at the resolver's electrical zero,
//   PRD 12. IZERO can be written only between the service word and the
//   service word + " OFF" (each sent as a command of its own; ERR 30).
// - TUNE BW MODE: BW 1-200, sets KP = BW and KV = 6 x BW, answers
//   "TUNING COMPLETE".
// - DUMP lists the writable variables as "NAME=VALUE" lines, without header,
//   so the listing can be transmitted back unchanged. DUMP TL lists the TL
//   set after a first line "; " + drive name + " TL VARIABLES".
// - RECORD SAMPLES,INTERVAL,"NAME",... (blanks, commas and quotes all
//   separate; 1-1000 samples, interval 1-32767 in 1/2000 s, 1-5 variables)
//   makes the recording at once. PLAY answers "HX RECORDING", "count,interval",
//   the quoted names separated by commas, then one line per sample. Without a
//   recording: "HX PLAY", "0,0", "ERR 65 NO DATA RECORDED". Recorded motion
//   signals are the present value plus a 5 Hz test sine, the others constant.
// - ERR HIST lists the error history, oldest first, one entry a line.
// - Multi-drop: "\" at the start of a line is held without echo until the
//   axis character ("0"-"9", "A"-"F") follows; the drive with that address
//   (ADDR) then echoes both and answers the CR with the prompt, every other
//   drive goes silent and only watches for the next "\" at a line start.
// - ECHO=0 turns the echo of typed characters off (the CR LF stays), PROMPT=0
//   the prompt.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klvd {

// Switchable misbehaviour, for tests of the program's failure handling.
struct DriveFaults {
  bool silent = false;       // answers nothing at all and ignores its input
  bool noEcho = false;       // typed characters are not echoed (CR LF and answers still come)
  bool garbledEcho = false;  // echoed characters come back altered; commands still run
  bool noPrompt = false;     // answers end without the prompt
  bool errAlways = false;    // every command line, empty ones too, answers an ERR line
  bool dumpErr = false;      // DUMP and DUMP TL answer an ERR line instead of the listing
  bool dumpBell = false;     // DUMP and DUMP TL answer a lone bell line instead of the listing
  bool playErr = false;      // PLAY answers an ERR line instead of the recording
  double slowSeconds = 0;    // extra delay before the answer to a carriage return (pacing layer)
  int fixedBaud = 0;         // 0: autobauds on a CR; else stays at this rate (pacing layer)
};

// One drive as it comes out of the box: address, words and texts, faults.
struct DriveConfig {
  char axis = '0';       // initial ADDR
  bool selected = true;  // answers from the start (false for the other axes of a line)
  std::string serviceWord = "TARNLEY";
  std::string prompt = "-->";
  std::string driveName = "Halvex Unit";
  std::vector<std::string> errorHistory = {"F03 MOTOR OVER TEMPERATURE", "F07 FEEDBACK LOSS",
                                           "F12 UNDER VOLTAGE"};
  // Adds writable numeric variables V0001, V0002 ... (value = their number)
  // behind the others in the DUMP listing, for long listings.
  int extraVariables = 0;
  DriveFaults faults;
};

// One drive's command line, variables, motor, recording and error history.
class DriveModel {
 public:
  explicit DriveModel(DriveConfig config = {});

  // Takes bytes the program sent, arriving at `now`, and returns the bytes the
  // drive answers to them (echo, answer, prompt). Moves the motor to `now`
  // first.
  std::string Receive(std::string_view bytes, double now);

  // Moves the motor to `now` (a jog, the zero mode). Earlier times are ignored.
  void Advance(double now);

  // A variable's value by name (any case); nullopt when there is none.
  std::optional<double> Variable(std::string_view name) const;
  // Sets a variable for a test's set-up, bypassing every check (PFB moves the
  // shaft). False when there is no such variable.
  bool SetVariable(std::string_view name, double value);

  bool Enabled() const { return enabled_; }
  bool Selected() const { return selected_; }
  bool Unlocked() const { return unlocked_; }
  bool HasRecording() const { return !recording_.names.empty(); }
  char Axis() const;
  const std::string& TypedLine() const { return line_; }

  DriveFaults& Faults() { return config_.faults; }
  const DriveFaults& Faults() const { return config_.faults; }
  const DriveConfig& Config() const { return config_; }

 private:
  struct Var {
    std::string name;
    double value;
    unsigned flags;
    double min;
    double max;
  };
  struct Recording {
    int interval = 0;
    std::vector<std::string> names;
    std::vector<std::vector<double>> samples;
  };
  using Handler = std::string (DriveModel::*)(std::string_view args);
  struct Command {
    std::string_view name;
    Handler handler;
  };

  void ReceiveChar(unsigned char c, std::string& out);
  void Echo(unsigned char c, std::string& out) const;
  std::string Execute(std::string_view line);
  std::string Dispatch(std::string_view line);
  std::string Assign(Var& var, std::string_view valueText);

  std::string DoDump(std::string_view args);
  std::string DoPlay(std::string_view args);
  std::string DoRecord(std::string_view args);
  std::string DoErr(std::string_view args);
  std::string DoReady(std::string_view args);
  std::string DoEnable(std::string_view args);
  std::string DoDisable(std::string_view args);
  std::string DoPrint(std::string_view args);
  std::string DoJog(std::string_view args);
  std::string DoTune(std::string_view args);
  std::string DoVersion(std::string_view args);

  Var* Find(std::string_view name);
  const Var* Find(std::string_view name) const;
  double Value(std::string_view name) const;
  double Rpm(double speed) const;
  void RefreshFeedback();

  static const Command kCommands[];

  DriveConfig config_;
  std::vector<Var> vars_;
  Recording recording_;
  std::string line_;
  bool selected_;
  bool addressing_ = false;  // a "\" at the line start waits for its axis character
  bool atLineStart_ = true;  // as seen by a drive that is not addressed
  bool enabled_ = false;
  bool unlocked_ = false;
  double jog_ = 0;          // velocity units
  double position_ = 1234;  // resolver counts, 4096 a turn
  double lastTime_ = 0;
  bool timeStarted_ = false;
};

}  // namespace klvd
