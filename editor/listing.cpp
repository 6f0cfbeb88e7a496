/*
 * Turns the editor's lines into pages of printer text and sends them piece by piece to a print
 * channel. PrintFromEditor refuses an empty editor and keeps the screen around the job;
 * PrintListing asks for width and numbering, opens the channel and walks the lines. ListingHeader
 * and ListingLine form the text without touching a device, while Send passes it on and reports a
 * failed write. The width lives in the editor session, so the next listing offers it again, and
 * the line counter runs on across pages.
 */
#include "editor/listing.h"

#include <array>
#include <ctime>
#include <memory>

#include "base/numbers.h"
#include "editor/editing.h"
#include "editor/editor_buffer.h"
#include "editor/find_goto.h"
#include "platform/printer.h"
#include "screen/dialogs.h"
#include "screen/edit_field.h"
#include "screen/keys.h"
#include "screen/runtime_error.h"
#include "screen/terminal_window.h"

namespace klvd {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr char kFormFeed = 12;
constexpr int kMinWidth = 40;
constexpr int kMaxWidth = 132;
constexpr int kDialogExitMode = 2;

// Keeps the last two decimal digits of a non-negative value: 5 gives "05", 123 gives "23".
std::string TwoDigits(int value) {
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
         static_cast<char>('0' + value % 10);
}

// Print positions as a printer's tab stops work: blanks up to `target`, or
// to that column of the next line when the position is already past it.
class PrintLine {
 public:
  // Holds a reference, so the string must outlive this object, and it must stand at the start of a
  // line because counting begins at column 1.
  explicit PrintLine(std::string& out) : out_(out) {}
  void TabTo(int target) {
    if (column_ > target) {
      out_ += kLineEnd;
      column_ = 1;
    }
    // After the wrap above, the column is never past a target of 1 or more. A negative difference
    // would turn into a huge count here.
    out_.append(static_cast<std::size_t>(target - column_), ' ');
    column_ = target;
  }
  void Write(const std::string& text) {
    out_ += text;
    // Counts bytes as columns, so the text must not hold a line end; End() is what returns to
    // column 1.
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
  // A negative count cast to size_t would keep the whole line instead of none of it. A line
  // shorter than the count comes back unchanged.
  return count <= 0 ? std::string() : line.substr(0, static_cast<std::size_t>(count));
}

int RuntimeErrorFor(PrintStatus status) {
  switch (status) {
    case PrintStatus::TimedOut: return rte::kDeviceTimeout;
    case PrintStatus::NoRoom: return rte::kOutOfPaper;
    case PrintStatus::Fault:
    case PrintStatus::Ok: break;
  }
  // Fault ends here. Ok does too, but the callers ask for a code after testing that the status is
  // not Ok.
  return rte::kPrinterFault;
}

// One printer step: a failure is reported, and after "continue" the
// listing goes on with its next step.
void Send(Editing& ed, Printer& printer, const std::string& bytes) {
  const PrintStatus status = printer.Write(bytes);
  if (status != PrintStatus::Ok) RaiseRuntimeError(ed, RuntimeErrorFor(status));
}

// The width question; false when it was left with Esc.
bool AskPrinterWidth(Editing& ed) {
  int& width = ed.editor.Session.PrinterWidth;
  for (;;) {
    // A width of 0 means none has been set yet, and 80 is offered.
    std::string text = NumberText(width == 0 ? 80 : width);
    int exitCode = 0;
    InputBox(ed, "ENTER THE PRINTER WIDTH (40-132 Columns)", text, exitCode, 3,
             ed.colors.NormalAttr, ed.colors.ReverseAttr);
    // Stored before the exit code and the range are tested: a refused 200 is what the box offers
    // on the next round, and the text returned with Esc is stored as well.
    width = static_cast<int>(RoundHalfEven(ReadNumber(text)));
    if (exitCode == field_exit::Esc) return false;
    // The listing relies on this range: with at least 40 columns, the subtractions of 1, 6, 10 and
    // 12 made from the width stay positive.
    if (width >= kMinWidth && width <= kMaxWidth) return true;
  }
}

// The numbering questions; false when an answer ends the command.
bool AskNumbering(Editing& ed, ListingNumbering& numbering) {
  std::string answer = "N";
  AskYesNo(ed, "DO YOU WANT THE PROGRAM LINES NUMBERED ?", answer, ed.colors.NormalAttr,
           ed.colors.ReverseAttr, kDialogExitMode);
  if (answer == "N") {
    numbering = ListingNumbering::Off;
    return true;
  }
  // An answer that is neither "N" nor "Y" counts as leaving the question, and nothing is printed.
  if (answer != "Y") return false;
  answer = "Y";
  AskYesNo(ed, "IGNORE COMMENTS WHEN NUMBERING LINES ?", answer, ed.colors.NormalAttr,
           ed.colors.ReverseAttr, kDialogExitMode);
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
  // The C library counts years from 1900 and months from 0, so December 1994 arrives as 94 and 11.
  return ListingTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::string ListingDateText(const ListingTime& when) {
  static constexpr std::array<const char*, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // A month outside 1 to 12 is shown as "Jan", which keeps the index inside the table.
  const int month = when.month >= 1 && when.month <= 12 ? when.month : 1;
  std::string year = std::to_string(when.year);
  // Pads the year to four digits, 94 becoming "0094", so the date is 12 characters long for years
  // 0 to 9999.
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
  // Centres the date, three blanks and the time. These take 12 + 3 + 8 = 23 characters, so width
  // 80 gives 40 - 11.5 = 28.5, rounded to column 28. At width 40 the stamp belongs at column 8,
  // which the title has already passed, so TabTo puts it on the next line; it then ends beyond
  // column 30 and the page number wraps too.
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
    // Five blanks and width - 6 characters make at most width - 1 columns: 79 at width 80, 74 of
    // them text.
    out = "     " + FirstChars(line, width - 6);
  } else if (numbering == ListingNumbering::EveryLine || IsProgramLine(line)) {
    ++counter;
    // Five blanks, a four-column number and two blanks take 11 columns, which leaves 68 characters
    // of text at width 80.
    out = "     " + FormatUsing("####", counter) + "  " + FirstChars(line, width - 12);
  } else {
    // A line without a number gets 11 blanks, so its text lines up with that of numbered lines,
    // and the counter stays as it was.
    out = std::string(11, ' ') + FirstChars(line, width - 12);
  }
  return out + kLineEnd;
}

ListingServices SystemListingServices(const Settings& settings) {
  return ListingServices{[&settings] { return OpenSystemPrinter(settings.printer, settings.path); },
                         SystemListingTime};
}

void PrintListing(Editing& ed) { PrintListing(ed, SystemListingServices(ed.platform.settings)); }

void PrintListing(Editing& ed, const ListingServices& services) {
  if (!AskPrinterWidth(ed)) return;
  ListingNumbering numbering = ListingNumbering::Off;
  if (!AskNumbering(ed, numbering)) return;
  const int width = ed.editor.Session.PrinterWidth;

  TerminalAnnounce(ed, "PRINTING CONTENTS OF EDITOR");
  std::unique_ptr<Printer> printer = services.openPrinter();
  const std::string formFeed(1, kFormFeed);
  int counter = 0;
  int page = 0;
  // Starting with a full page makes the first line open page 1 through the same branch as later
  // pages.
  int linesOnPage = kListingPageLines;
  for (int i = 0; i < ed.editor.EditorLineCount; ++i) {
    // Esc is looked for between lines, so a line already begun is sent whole. The form feed then
    // ejects the partial page before the channel is closed.
    if (InKey(ed) == "\x1b") {
      Send(ed, *printer, formFeed);
      TerminalAnnounce(ed, "PRINTING ABORTED");
      const PrintStatus closed = printer->Close();
      if (closed != PrintStatus::Ok) RaiseRuntimeError(ed, RuntimeErrorFor(closed));
      return;
    }
    if (linesOnPage == kListingPageLines) {
      if (page > 0) Send(ed, *printer, formFeed);
      linesOnPage = 0;
      ++page;
      Send(ed, *printer,
           ListingHeader(ed.branding.DriveShort, width, page, services.now()));
    }
    ++linesOnPage;
    Send(ed, *printer,
         ListingLine(ed.editor.Lines[static_cast<std::size_t>(i)], width, numbering, counter));
    TerminalWrite(ed, ".");
  }
  Send(ed, *printer, formFeed);
  // The job only counts as printed once the command has taken all of it.
  const PrintStatus closed = printer->Close();
  if (closed != PrintStatus::Ok) RaiseRuntimeError(ed, RuntimeErrorFor(closed));
  TerminalAnnounce(ed, "PRINTING OF EDITOR IS FINISHED");
}

void PrintFromEditor(Editing& ed) {
  if (IsEditorEmpty(ed.editor)) {
    std::string key;
    MessageBox(ed, "SORRY - THE EDITOR IS EMPTY !", key, 35, ed.colors.NormalAttr,
               ed.colors.ReverseAttr, kDialogExitMode);
    return;
  }
  TextScreen& screen = ed.screen;
  // Screen, cursor and terminal state are copied before Clear, since the listing's notices and
  // dots change them. PrintListing returns here after Esc as well, so the restore below covers a
  // cancelled job too.
  const SaveBuffer saved = screen.SaveAll();
  const CursorState cursor = screen.Cursor();
  const TerminalWindow terminal = ed.terminal;
  screen.Clear();
  ed.terminal.Row = 14;
  ed.terminal.Column = 1;
  ed.terminal.WrapPending = false;
  screen.Locate(14, 1);
  PrintListing(ed);
  screen.RestoreAll(saved);
  screen.Cursor() = cursor;
  ed.terminal = terminal;
}

}  // namespace klvd
