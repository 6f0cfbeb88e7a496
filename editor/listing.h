// The printed listing of the editor: pages of 55 lines under a header with
// the date, the time and the page number, the lines optionally numbered
// (all of them, or program lines only), cut at the printer width.
//
// The text is formed by pure functions so that it can be checked byte for
// byte; PrintListing asks its questions and sends that text to a print
// channel. Lines end in CR LF and pages in a form feed (12), as a printer
// taking raw text expects them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/settings.h"

namespace klvd {

struct Editing;
class Printer;

inline constexpr int kListingPageLines = 55;

// The wall-clock moment a page header shows.
struct ListingTime {
  int year = 1994;
  int month = 1;  // 1 to 12
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The local time now.
ListingTime SystemListingTime();

enum class ListingNumbering { Off, EveryLine, ProgramLinesOnly };

// "Dec 20, 1994" and "13:05:09".
std::string ListingDateText(const ListingTime& when);
std::string ListingTimeText(const ListingTime& when);

// The four header lines of page `page` for printer width `width`: an empty
// line, the title line, the rule of width - 1 underscores, an empty line.
std::string ListingHeader(const std::string& driveShort, int width, int page,
                          const ListingTime& when);

// One printed line, CR LF included. `counter` is the last number given and
// goes up by one for every numbered line.
std::string ListingLine(const std::string& line, int width, ListingNumbering numbering,
                        int& counter);

// Prints the editor's lines 0 to EditorLineCount - 1 after asking for the
// width and the numbering; progress and notices go to the terminal window.
// Esc at a question ends the command, Esc while printing stops it after the
// current line. Printer failures go to the run-time error handler (24, 25,
// 27); after "continue" the listing goes on with its next step.
void PrintListing(Editing& ed);

// Where a listing goes and what time its headers show. The channel is
// opened once the questions are answered.
struct ListingServices {
  std::function<std::unique_ptr<Printer>()> openPrinter;
  std::function<ListingTime()> now;
};

// The system's print channel (as `settings` choose it; they must outlive
// the services) and the local time.
ListingServices SystemListingServices(const Settings& settings);

// PrintListing on the given services.
void PrintListing(Editing& ed, const ListingServices& services);

// ^P and the editor menu's PRINT: the empty-editor refusal, or the listing
// on a cleared screen with the terminal cursor on row 14; the screen, the
// cursor and the terminal window's state come back afterwards.
void PrintFromEditor(Editing& ed);

}  // namespace klvd
