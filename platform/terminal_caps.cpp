/*
 * Turns a terminfo entry into the tables a cell writer draws from and the strings a key decoder
 * matches. CurrentTerminalCaps reads the plain strings, then the colours, then fills the looks and
 * glyphs, which depend on both. Lookups go through ncurses' global cur_term, so which entry is
 * current decides the answers; WithTerminfoEntry swaps in another entry for one callback and puts
 * the old one back. Results are copied into std::string, so they outlive the entry they came from.
 */
#include "platform/terminal_caps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/cp437.h"

// ncurses' function-like macros (clear, erase, move, timeout ...) would
// rewrite C++ names; its real functions are enough here.
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>

namespace klvd {

namespace {

// The plain control strings, read as they are.
struct StringCapability {
  std::string TerminalCaps::*field;
  const char* name;
};
const StringCapability kStringCapabilities[] = {
    {&TerminalCaps::cursorAddress, "cup"},    {&TerminalCaps::scrollRegion, "csr"},
    {&TerminalCaps::deleteLine, "dl1"},       {&TerminalCaps::insertLine, "il1"},
    {&TerminalCaps::cursorLeft, "cub1"},      {&TerminalCaps::columnAddress, "hpa"},
    {&TerminalCaps::insertChar, "ich1"},      {&TerminalCaps::deleteChar, "dch1"},
    {&TerminalCaps::resetAttributes, "sgr0"}, {&TerminalCaps::clearScreen, "clear"},
    {&TerminalCaps::hideCursor, "civis"},     {&TerminalCaps::normalCursor, "cnorm"},
    {&TerminalCaps::visibleCursor, "cvvis"},  {&TerminalCaps::setCursorShape, "Ss"},
    {&TerminalCaps::boldOn, "bold"},          {&TerminalCaps::blinkOn, "blink"},
    {&TerminalCaps::reverseOn, "rev"},        {&TerminalCaps::invisibleOn, "invis"},
    {&TerminalCaps::bellString, "bel"},       {&TerminalCaps::autoMarginsOff, "rmam"},
    {&TerminalCaps::autoMarginsOn, "smam"},
};

// The terminfo names of the keys the program uses, and their codes.
struct TerminfoKey {
  const char* name;
  int key;
};
constexpr TerminfoKey kTerminfoKeys[] = {
    {"kf1", -59}, {"kf2", -60}, {"kf3", -61}, {"kf4", -62}, {"kf5", -63},
    {"kf6", -64}, {"kf7", -65}, {"kf8", -66}, {"kf9", -67}, {"kf10", -68},
    {"kf11", -133}, {"kf12", -134},
    // xterm's numbering: kf13.. Shift, kf25.. Ctrl, kf49.. Alt of F1..
    {"kf13", -84}, {"kf14", -85}, {"kf15", -86}, {"kf16", -87}, {"kf17", -88},
    {"kf18", -89}, {"kf19", -90}, {"kf20", -91}, {"kf21", -92}, {"kf22", -93},
    {"kf25", -94}, {"kf26", -95}, {"kf27", -96}, {"kf28", -97}, {"kf29", -98},
    {"kf30", -99}, {"kf31", -100}, {"kf32", -101}, {"kf33", -102}, {"kf34", -103},
    {"kf49", -104}, {"kf50", -105}, {"kf51", -106}, {"kf52", -107}, {"kf53", -108},
    {"kf54", -109}, {"kf55", -110}, {"kf56", -111}, {"kf57", -112}, {"kf58", -113},
    {"kcuu1", -72}, {"kcud1", -80}, {"kcub1", -75}, {"kcuf1", -77},
    {"khome", -71}, {"kend", -79}, {"kpp", -73}, {"knp", -81},
    {"kich1", -82}, {"kdch1", -83}, {"kcbt", -15}, {"kent", 13},
    {"kLFT5", -115}, {"kRIT5", -116}, {"kPRV5", -132}, {"kNXT5", -118},
    {"kHOM5", -119}, {"kEND5", -117}, {"kUP5", -141}, {"kDN5", -145},
};

// PC colour numbers (blue = 1) to ANSI ones (red = 1).
constexpr std::array<int, 8> kAnsiColor = {0, 4, 2, 6, 1, 5, 3, 7};

bool Flag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

// ANSI colours (setaf, red = 1) or the older setf (blue = 1, the PC's own
// order).
void LoadColors(TerminalCaps& caps, bool noColor) {
  const std::string ansiFg = Capability("setaf");
  const std::string ansiBg = Capability("setab");
  const std::string pcFg = Capability("setf");
  const std::string pcBg = Capability("setb");
  const bool ansi = !ansiFg.empty() && !ansiBg.empty();
  const bool pc = !pcFg.empty() && !pcBg.empty();
  const int colors = tigetnum(const_cast<char*>("colors"));
  // An absent colour count is negative and so below 8. Leaving here keeps colorMode 0, which makes
  // LookOf use bold, reverse and invisible instead.
  if (noColor || colors < 8 || !(ansi || pc)) return;
  caps.colorMode = colors >= 16 ? 16 : 8;
  caps.defaultColors = Capability("op");
  for (int c = 0; c < caps.colorMode; ++c) {
    // Bright blue, 9, becomes 4 + 8 = 12 for setaf but stays 9 for setf.
    const int number = ansi ? kAnsiColor[c & 7] + (c & 8) : c;
    caps.foreground[c] = CapabilityWith(ansi ? ansiFg : pcFg, number);
    // The attribute byte has three background bits; its top bit is blink, so there are no bright
    // backgrounds.
    if (c < 8) caps.background[c] = CapabilityWith(ansi ? ansiBg : pcBg, number);
  }
}

// Attribute 0x1e has foreground 14 and background 1. With 16 colours it is shown as those two;
// with 8, as foreground 6 in bold on 1; without colours, as bold alone.
CellLook LookOf(const TerminalCaps& caps, int attr) {
  CellLook look;
  const int fg = attr & 15;
  const int bg = (attr >> 4) & 7;
  look.blink = (attr & 0x80) != 0 && !caps.blinkOn.empty();
  if (caps.colorMode == 0) {
    look.bold = (fg & 8) != 0 && !caps.boldOn.empty();
    // A background numbered above the foreground is shown as a reversed cell: 0x70 has 7 > 0 and
    // is reversed, 0x07 is not.
    look.reverse = bg > (fg & 7) && !caps.reverseOn.empty();
    // All four foreground bits are compared, so 0x00 is hidden while 0x08, with the bright bit
    // set, still shows.
    look.invisible = bg == fg && !caps.invisibleOn.empty();
  } else {
    look.fg = caps.colorMode == 16 ? fg : fg & 7;
    look.bold = caps.colorMode == 8 && (fg & 8) != 0 && !caps.boldOn.empty();
    look.bg = bg;
  }
  return look;
}

// A glyph as the terminal is sent it: what no terminal shows as a glyph
// (controls, surrogates, beyond Unicode) becomes a blank.
void AppendGlyphUtf8(std::string& text, char32_t ch) {
  if (ch < 0x20 || ch == 0x7f || (ch >= 0xd800 && ch < 0xe000) || ch > 0x10ffff) ch = ' ';
  AppendUtf8(text, ch);
}

std::string GlyphOf(std::uint8_t code, bool utf8) {
  std::string glyph;
  if (utf8) {
    AppendGlyphUtf8(glyph, Cp437ToUnicode(code));
  } else {
    const char c = Cp437ToAscii(code);
    glyph = c >= 0x20 && c < 0x7f ? c : '?';
  }
  return glyph;
}

}  // namespace

std::string Capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
  std::string text;
  for (const char* p = value; *p != '\0'; ++p) {
    // Padding such as $<5> is dropped: p moves to the '>' and the loop steps past it. Without a
    // closing '>' the characters are kept as text.
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    text += *p;
  }
  return text;
}

std::string CapabilityWith(const std::string& capability, int a, int b) {
  if (capability.empty()) return "";
  // A cup of \E[%i%p1%d;%p2%dH with 4 and 9 gives \E[5;10H, since %i counts from 1. ncurses reuses
  // its result buffer, so the text is copied at once.
  const char* text = tiparm(capability.c_str(), a, b);
  return text != nullptr ? text : "";
}

TerminalCaps CurrentTerminalCaps(bool noColor, bool utf8) {
  TerminalCaps caps;
  caps.utf8 = utf8;
  for (const StringCapability& c : kStringCapabilities) caps.*c.field = Capability(c.name);
  if (caps.insertChar.empty()) caps.insertChar = CapabilityWith(Capability("ich"), 1);
  if (caps.bellString.empty()) caps.bellString = "\a";
  caps.eraseWithBackground = Flag("bce");
  caps.lastCellScrolls = Flag("am") && !Flag("xenl");
  LoadColors(caps, noColor);
  // Last, because it reads the strings, colorMode and utf8 set above.
  FillLooksAndGlyphs(caps);
  return caps;
}

TerminalCaps TerminalCapsFor(const std::string& termName, bool noColor, bool utf8) {
  TerminalCaps caps;
  // For an unknown type the callback does not run, and caps keeps its defaults with no glyphs
  // filled in.
  WithTerminfoEntry(termName, [&] { caps = CurrentTerminalCaps(noColor, utf8); });
  return caps;
}

void FillLooksAndGlyphs(TerminalCaps& caps) {
  for (int attr = 0; attr < 256; ++attr) {
    caps.looks[attr] = LookOf(caps, attr);
    const int fg = attr & 15;
    const int bg = (attr >> 4) & 7;
    // Needed only without colours: with them, equal foreground and background hide the text by
    // themselves.
    caps.blankGlyph[attr] = caps.colorMode == 0 && bg == fg && caps.invisibleOn.empty();
  }
  for (int code = 0; code < 256; ++code)
    caps.glyphs[code] = GlyphOf(static_cast<std::uint8_t>(code), caps.utf8);
}

bool WithTerminfoEntry(const std::string& termName, const std::function<void()>& read) {
  TERMINAL* current = cur_term;
  int error = 0;
  int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // With &error, setupterm returns on an unknown type instead of printing a message and ending the
  // process.
  const bool known = setupterm(termName.c_str(), devNull, &error) == OK;
  if (known) {
    read();
    TERMINAL* probe = cur_term;
    // The old entry becomes current before the private one is freed, so cur_term is not left
    // pointing at freed memory.
    set_curterm(current);
    del_curterm(probe);
  } else {
    set_curterm(current);
  }
  if (devNull >= 0) close(devNull);
  return known;
}

bool XtermLike(const std::string& term) {
  static const char* kFamilies[] = {"xterm",   "tmux",  "screen", "rxvt", "alacritty",
                                    "foot",    "kitty", "st-",    "vte",  "gnome",
                                    "konsole", "putty", "mintty"};
  for (const char* family : kFamilies) {
    // Searching at position 0 only makes this a prefix test: xterm-256color matches xterm.
    if (term.rfind(family, 0) == 0) return true;
  }
  return false;
}

int AddTerminfoKeys(KeyDecoder& decoder, const std::string& termName) {
  int added = 0;
  WithTerminfoEntry(termName, [&] {
    for (const TerminfoKey& k : kTerminfoKeys) {
      // Keys the entry lacks reach AddSequence as ""; only accepted sequences are counted.
      if (decoder.AddSequence(Capability(k.name), k.key)) ++added;
    }
  });
  return added;
}

}  // namespace klvd
