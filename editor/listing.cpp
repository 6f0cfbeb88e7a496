#include "editor/listing.h"

#include <array>
#include <ctime>
#include <memory>

#include "screen/terminal_window.h"
#include "editor/editor_buffer.h"
#include "editor/find_goto.h"
#include "platform/printer.h"
#include "screen/dialogs.h"
#include "screen/edit_field.h"
#include "screen/keys.h"
#include "base/numbers.h"
#include "shell/program.h"
#include "screen/runtime_error.h"

namespace klvd {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr char kFormFeed = 12;
constexpr int kMinWidth = 40;
constexpr int kMaxWidth = 132;
constexpr int kDialogExitMode = 2;

std::string TwoDigits(int value) {
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
         static_cast<char>('0' + value % 10);
}

// Print positions as a printer's tab stops work: blanks up to `target`, or
// to that column of the next line when the position is already past it.
class PrintLine {
 public:
  explicit PrintLine(std::string& out) : out_(out) {}
  void TabTo(int target) {
    if (column_ > target) {
      out_ += kLineEnd;
      column_ = 1;
    }
    out_.append(static_cast<std::size_t>(target - column_), ' ');
    column_ = target;
  }
  void Write(const std::string& text) {
    out_ += text;
    column_ += static_cast<int>(text.size());
  }
  void End() {
    out_ += kLineEnd;
    column_ = 1;
  }

 private:
  std::string& out_;
  int column_ = 1;
};

std::string FirstChars(const std::string& line, int count) {
  return count <= 0 ? std::string() : line.substr(0, static_cast<std::size_t>(count));
}

int RuntimeErrorFor(PrintStatus status) {
  switch (status) {
    case PrintStatus::TimedOut: return rte::kDeviceTimeout;
    case PrintStatus::NoRoom: return rte::kOutOfPaper;
    case PrintStatus::Fault:
    case PrintStatus::Ok: break;
  }
  return rte::kPrinterFault;
}

// One printer step: a failure is reported, and after "continue" the
// listing goes on with its next step.
void Send(Program& program, Printer& printer, const std::string& bytes) {
  const PrintStatus status = printer.Write(bytes);
  if (status != PrintStatus::Ok) RaiseRuntimeError(program, RuntimeErrorFor(status));
}

// The width question; false when it was left with Esc.
bool AskPrinterWidth(Program& program) {
  int& width = program.editor.Session.PrinterWidth;
  for (;;) {
    std::string text = NumberText(width == 0 ? 80 : width);
    int exitCode = 0;
    InputBox(program, "ENTER THE PRINTER WIDTH (40-132 Columns)", text, exitCode, 3,
             program.colors.NormalAttr, program.colors.ReverseAttr);
    width = static_cast<int>(RoundHalfEven(ReadNumber(text)));
    if (exitCode == field_exit::Esc) return false;
    if (width >= kMinWidth && width <= kMaxWidth) return true;
  }
}

// The numbering questions; false when an answer ends the command.
bool AskNumbering(Program& program, ListingNumbering& numbering) {
  std::string answer = "N";
  AskYesNo(program, "DO YOU WANT THE PROGRAM LINES NUMBERED ?", answer, program.colors.NormalAttr,
           program.colors.ReverseAttr, kDialogExitMode);
  if (answer == "N") {
    numbering = ListingNumbering::Off;
    return true;
  }
  if (answer != "Y") return false;
  answer = "Y";
  AskYesNo(program, "IGNORE COMMENTS WHEN NUMBERING LINES ?", answer, program.colors.NormalAttr,
           program.colors.ReverseAttr, kDialogExitMode);
  if (answer == "Y") {
    numbering = ListingNumbering::ProgramLinesOnly;
  } else if (answer == "N") {
    numbering = ListingNumbering::EveryLine;
  } else {
    return false;
  }
  return true;
}

}  // namespace

ListingTime SystemListingTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return ListingTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::string ListingDateText(const ListingTime& when) {
  static constexpr std::array<const char*, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int month = when.month >= 1 && when.month <= 12 ? when.month : 1;
  std::string year = std::to_string(when.year);
  if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
  return std::string(kMonths[static_cast<std::size_t>(month - 1)]) + " " + TwoDigits(when.day) +
         ", " + year;
}

std::string ListingTimeText(const ListingTime& when) {
  return TwoDigits(when.hour) + ":" + TwoDigits(when.minute) + ":" + TwoDigits(when.second);
}

std::string ListingHeader(const std::string& driveShort, int width, int page,
                          const ListingTime& when) {
  const std::string date = ListingDateText(when);
  const std::string time = ListingTimeText(when);
  std::string out = kLineEnd;
  PrintLine line(out);
  line.TabTo(8);
  line.Write(driveShort + " LISTING");
  const double stampColumn =
      width / 2.0 - static_cast<double>(date.size() + time.size() + 3) / 2.0;
  line.TabTo(static_cast<int>(RoundHalfEven(stampColumn)));
  line.Write(date + "   " + time);
  line.TabTo(width - 10);
  line.Write("PAGE " + NumberText(page));
  line.End();
  out.append(static_cast<std::size_t>(width - 1), '_');
  out += kLineEnd;
  out += kLineEnd;
  return out;
}

std::string ListingLine(const std::string& line, int width, ListingNumbering numbering,
                        int& counter) {
  std::string out;
  if (numbering == ListingNumbering::Off) {
    out = "     " + FirstChars(line, width - 6);
  } else if (numbering == ListingNumbering::EveryLine || IsProgramLine(line)) {
    ++counter;
    out = "     " + FormatUsing("####", counter) + "  " + FirstChars(line, width - 12);
  } else {
    out = std::string(11, ' ') + FirstChars(line, width - 12);
  }
  return out + kLineEnd;
}

ListingServices SystemListingServices() {
  return ListingServices{OpenSystemPrinter, SystemListingTime};
}

void PrintListing(Program& program) { PrintListing(program, SystemListingServices()); }

void PrintListing(Program& program, const ListingServices& services) {
  if (!AskPrinterWidth(program)) return;
  ListingNumbering numbering = ListingNumbering::Off;
  if (!AskNumbering(program, numbering)) return;
  const int width = program.editor.Session.PrinterWidth;

  TerminalAnnounce(program, "PRINTING CONTENTS OF EDITOR");
  std::unique_ptr<Printer> printer = services.openPrinter();
  const std::string formFeed(1, kFormFeed);
  int counter = 0;
  int page = 0;
  int linesOnPage = kListingPageLines;
  for (int i = 0; i < program.editor.EditorLineCount; ++i) {
    if (InKey(program) == "\x1b") {
      Send(program, *printer, formFeed);
      TerminalAnnounce(program, "PRINTING ABORTED");
      const PrintStatus closed = printer->Close();
      if (closed != PrintStatus::Ok) RaiseRuntimeError(program, RuntimeErrorFor(closed));
      return;
    }
    if (linesOnPage == kListingPageLines) {
      if (page > 0) Send(program, *printer, formFeed);
      linesOnPage = 0;
      ++page;
      Send(program, *printer,
           ListingHeader(program.branding.DriveShort, width, page, services.now()));
    }
    ++linesOnPage;
    Send(program, *printer,
         ListingLine(program.editor.Lines[static_cast<std::size_t>(i)], width, numbering, counter));
    TerminalWrite(program, ".");
  }
  Send(program, *printer, formFeed);
  // The job only counts as printed once the command has taken all of it.
  const PrintStatus closed = printer->Close();
  if (closed != PrintStatus::Ok) RaiseRuntimeError(program, RuntimeErrorFor(closed));
  TerminalAnnounce(program, "PRINTING OF EDITOR IS FINISHED");
}

void PrintFromEditor(Program& program) {
  if (IsEditorEmpty(program.editor)) {
    std::string key;
    MessageBox(program, "SORRY - THE EDITOR IS EMPTY !", key, 35, program.colors.NormalAttr,
               program.colors.ReverseAttr, kDialogExitMode);
    return;
  }
  TextScreen& screen = program.screen;
  const SaveBuffer saved = screen.SaveAll();
  const CursorState cursor = screen.Cursor();
  const TerminalWindow terminal = program.terminal;
  screen.Clear();
  program.terminal.Row = 14;
  program.terminal.Column = 1;
  program.terminal.WrapPending = false;
  screen.Locate(14, 1);
  PrintListing(program);
  screen.RestoreAll(saved);
  screen.Cursor() = cursor;
  program.terminal = terminal;
}

}  // namespace klvd
