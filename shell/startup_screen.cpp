/*
 * Draws the opening screens in the program's text screen and turns the user's menu choice into a
 * start code. The about box stays for a second, then the status screen is drawn once and remains
 * behind the menu, which opens again after each visit to the intro help. The status screen reports
 * what the mouse check and the earlier reading of the configuration file left in the program
 * state; nothing here reads that file. Texts for the boxes are built as lists whose element 0 is a
 * placeholder, so list positions match line numbers in the box.
 */
#include "shell/startup_screen.h"

#include <cctype>
#include <filesystem>

#include "base/numbers.h"
#include "screen/dialogs.h"
#include "screen/keys.h"
#include "screen/menus.h"
#include "screen/mouse.h"
#include "shell/program.h"
#include "shell/utility_screens.h"

namespace klvd {
namespace {

// Character codes of the screen's CP437 set. Those above 127 need the cast because plain char is
// signed on some platforms.
constexpr char kLightShade = static_cast<char>(176);
constexpr char kSingleLine = static_cast<char>(196);
constexpr char kDoubleVertical = static_cast<char>(186);
constexpr char kBottomTee = static_cast<char>(202);
constexpr char kQuote = '"';

// The count must not be negative: converted to size_t it would become huge and the string
// constructor would throw.
std::string Rule(int count) { return std::string(static_cast<std::size_t>(count), kSingleLine); }

// Removes blanks only, not tabs or line ends; a text of nothing but blanks becomes empty.
std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The year at the end of the release date (" DECEMBER 20, 1994"), for the
// copyright line; empty when the date does not end in digits.
std::string ReleaseYear(const std::string& releaseDate) {
  // Trailing blanks go first, or the digit scan below would stop at once and find no year.
  std::string date = TrimRight(releaseDate);
  // Walks back from the end while digits last. For " DECEMBER 20, 1994", 18 characters long, start
  // goes from 18 to 14 and the result is "1994". The cast matters because isdigit is undefined for
  // negative char values.
  std::size_t start = date.size();
  while (start > 0 && std::isdigit(static_cast<unsigned char>(date[start - 1]))) --start;
  return date.substr(start);
}

// The window of the settings read from a valid file, rows 8 to 14. Its
// texts keep the window's colours.
void DrawConfigurationWindow(Program& program) {
  TextScreen& screen = program.screen;
  const ColorSet& colors = program.colors;
  screen.DrawWindow(8, 2, 14, 77, colors.NormalAttr, colors.ReverseAttr);
  screen.PutTextAt(" CONFIGURATION FILE (KLVD.CNF) FOUND ", 8, 23, -1);
  screen.PutTextAt("  " + Rule(8) + " COMMUNICATIONS " + Rule(11), 9, 3, -1);
  screen.PutTextAt("  COM PORT===========> " + program.comm.ComPortName, 11, 3, -1);
  screen.PutTextAt("  BAUD RATE==========> " + program.comm.BaudText + " BAUD", 12, 3, -1);

  // The divider covers only the rows between the top and bottom borders; the tee drawn last joins
  // it to the border on row 14, so it has to follow DrawWindow.
  for (int row = 9; row <= 13; ++row)
    screen.PutTextAt(std::string(1, kDoubleVertical), row, 41, -1);
  screen.PutTextAt(" " + Rule(9) + " SCREEN COLORS " + Rule(9), 9, 42, -1);
  const struct {
    const char* label;
    int value;
  } colorLines[] = {
      {"      NORMAL  FOREGROUND=>", colors.NormalFg},
      {"      NORMAL  BACKGROUND=>", colors.NormalBg},
      {"      REVERSE FOREGROUND=>", colors.ReverseFg},
      {"      REVERSE BACKGROUND=>", colors.ReverseBg},
  };
  // The four colour lines fill rows 10 to 13. A fifth would land on the bottom border.
  int row = 10;
  for (const auto& line : colorLines)
    screen.PutTextAt(line.label + NumberText(line.value), row++, 42, -1);
  screen.PutTextAt(std::string(1, kBottomTee), 14, 41, -1);
}

}  // namespace

std::vector<std::string> AboutLines(const Program& program) {
  const Branding& b = program.branding;
  // The about box reads the second copy of the company name.
  const std::string& company = b.CompanyName2;
  std::string year = ReleaseYear(b.ReleaseDate);
  // Without a year its blank goes too, so the line never has two blanks before the company name.
  std::string copyright = "Copyright (C) " + (year.empty() ? "" : year + " ") + company;
  const std::vector<std::string> text = {
      company,
      b.DriveShort + " COMMUNICATIONS PROGRAM",
      b.ProductTitle + "     Version " + b.VersionText,
      b.ReleaseDate,
      "",
      copyright,
      "All rights reserved.",
      "",
      b.ProductTitle + " is licensed for use",
      "with " + b.DriveName + " drives only.",
      "",
      "It may be copied for use with those",
      "drives. It may not be sold or changed",
      "without the written permission of",
      company + ".",
      "",
  };
  // Element 0 is the unused one, and the asterisk put before each text marks it as centred. The 16
  // texts therefore become elements 1 to 16, the number DrawAboutBox passes on; adding a line here
  // means changing that number as well.
  std::vector<std::string> lines = {""};
  for (const std::string& line : text) lines.push_back("*" + line);
  return lines;
}

void DrawAboutBox(Program& program) {
  std::vector<std::string> lines = AboutLines(program);
  int width = 40;
  int top = 3;
  ShowLines(program, lines, 16, width, top, program.colors.NormalAttr, program.colors.ReverseAttr);
}

void DrawStatusScreen(Program& program) {
  TextScreen& screen = program.screen;
  const ColorSet& colors = program.colors;
  // The shading covers the whole screen, so it must come before the windows and boxes drawn over
  // it.
  screen.FillRect(1, 1, kScreenRows, kScreenCols, colors.NormalAttr, kLightShade);

  std::vector<std::string> lines(4);
  if (MousePresent(program)) {
    lines[1] = "*MOUSE INSTALLED";
    MouseControl(program, 3);
  } else {
    lines[1] = "*NO MOUSE DETECTED";
  }
  // Trailing blanks in the description would otherwise leave a gap before MONITOR.
  lines[2] = "*" + TrimRight(program.video.AdapterDescription) + " MONITOR";

  if (program.config.ConfigStatus == ConfigFileStatus::Read) {
    lines[3] = "*KLVD.CNF CONFIGURATION FILE FOUND";
    DrawConfigurationWindow(program);
  } else {
    // The first asterisk is the centring mark and is not part of the message, so the faulty case
    // shows two asterisks on each side. Any status other than Read or Faulty is reported as a file
    // not found.
    lines[3] = program.config.ConfigStatus == ConfigFileStatus::Faulty
                   ? "*** ERROR FOUND IN KLVD.CNF FILE **"
                   : "*   ** KLVD.CNF FILE NOT FOUND **  ";
    screen.PutTextAt(std::string(" ** SELECT ") + kQuote + "OPTIONS-SAVE CONFIGURATION" + kQuote +
                         " TO CREATE A NEW .CNF FILE ** ",
                     9, 5, colors.ReverseAttr);
    ErrorTone(program);
  }

  int width = 40;
  int top = 1;
  ShowLines(program, lines, 3, width, top, colors.NormalAttr, colors.ReverseAttr);
}

int StartupMenu(Program& program) {
  // The three lists below run in parallel by index, and entries 1 to 6 must stay in the order of
  // the kStart constants, because the chosen index is returned as it is.
  const std::string& drive = program.branding.DriveShort;
  // Line 0 is the box's top border: no caption there.
  const std::vector<std::string> texts = {
      "",
      "START COMMUNICATIONS",
      "START COM1 @ 9600",
      "START COM2 @ 9600",
      drive + " OFFLINE",
      "INTRO HELP",
      "QUIT",
      "*",
  };
  const std::vector<std::string> helpLines = {
      "",
      "SELECT THIS TO COMMUNICATE WITH THE COM PORT AND BAUD RATE LAST SAVED",
      "SELECT THIS TO START COMMUNICATIONS WITH COM1: AT 9600 BAUD",
      "SELECT THIS TO START COMMUNICATIONS WITH COM2: AT 9600 BAUD",
      "SELECT THIS TO RUN KELVADROME WITHOUT COMMUNICATIONS",
      "SELECT THIS TO VIEW THE INTRO HELP FILE",
      "SELECT THIS TO QUIT Kelvadrome or PRESS <Alt-X>",
      "",
  };
  const std::vector<std::string> hotKeys = {"", "1", "2", "3", "4", "5", "6", ""};

  int chosenIndex = 1;
  int chosenLine = 0;
  ChoiceMenu(program, texts, helpLines, hotKeys, chosenIndex, chosenLine, 16,
             program.colors.NormalAttr, program.colors.ReverseAttr);
  // A line of -1 means the menu was left without picking an entry, so the index is ignored and the
  // result is quit. Picking QUIT gives index 6, which is the same value.
  return chosenLine == -1 ? kStartQuit : chosenIndex;
}

std::string IntroFileName(const Program& program) {
  return program.branding.DriveShort + "-INTRO.TXT";
}

std::string IntroFilePath(const Program& program) {
  // The current directory's copy first; an installed program started from
  // elsewhere finds the one it was shipped with.
  std::string name = IntroFileName(program);
  std::error_code error;
  // With the error code passed, a failed check throws nothing and counts as not found. The name
  // returned is relative, so it depends on the current directory still being the same when the
  // file is opened.
  if (std::filesystem::exists(name, error)) return name;
  return HelpFilePath(program, name);
}

int ShowStartupScreen(Program& program) {
  DrawAboutBox(program);
  WaitMs(program, 1000);
  program.screen.Clear();

  DrawStatusScreen(program);

  // Only the intro help goes round again, and the status screen is not redrawn for it. Quitting
  // returns before the colours are set and the screen cleared.
  for (;;) {
    int choice = StartupMenu(program);
    if (choice == kStartIntroHelp) {
      ViewHelpFile(program, IntroFilePath(program), 0);
      continue;
    }
    if (choice == kStartQuit) return kStartQuit;
    program.screen.SetTextColors(program.colors.NormalFg, program.colors.NormalBg);
    program.screen.Clear();
    return choice;
  }
}

}  // namespace klvd
