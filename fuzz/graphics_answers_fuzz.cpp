// Arbitrary terminal bytes as the answers to the graphics queries, read as
// the terminal does: in pieces (the first byte sets their size), each
// appended to what the last read left. What is left is the keys typed, in
// order, nothing the answers did not hold; the sizes the answers give stay
// in range, and the picture's size for them is positive and never larger
// than the sixel geometry. When the input holds a NUL, what comes before it
// is a TERM value, looked up as the terminal's type first.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_kit.h"
#include "platform/sixel.h"
#include "platform/terminal_caps.h"
#include "platform/terminal_probe.h"

using klvd::fuzz::Require;

namespace {

// True when `part` is `whole` with some bytes taken out.
bool Subsequence(const std::string& part, std::string_view whole) {
  std::size_t at = 0;
  for (char c : whole)
    if (at < part.size() && part[at] == c) ++at;
  return at == part.size();
}

void CheckAnswers(const klvd::GraphicsAnswers& answers) {
  for (int value :
       {answers.graphicsWidth, answers.graphicsHeight, answers.cellWidth, answers.cellHeight})
    Require(value >= 0 && value <= 1000000);
  Require(!answers.sixel || answers.deviceAttributes);
}

void CheckPicture(const klvd::GraphicsAnswers& answers, std::string_view window) {
  // The window size as TIOCGWINSZ gives it: 16-bit fields.
  auto field = [&window](std::size_t i) {
    return i + 1 < window.size() ? static_cast<std::uint8_t>(window[i]) << 8 |
                                       static_cast<std::uint8_t>(window[i + 1])
                                 : 0;
  };
  const klvd::PictureSize size =
      klvd::SixelPictureSize(answers, field(0), field(2), field(4), field(6));
  Require(size.width >= 1 && size.height >= 1);
  if (answers.graphicsWidth > 0 && answers.graphicsHeight > 0)
    Require(size.width <= answers.graphicsWidth && size.height <= answers.graphicsHeight);
}

// The terminal type's entry, whatever the name: an unknown one has no
// cursor addressing, a known one gives a look and a glyph for every code.
void CheckTerminalType(const std::string& term) {
  klvd::TerminalSupportsColor(term);
  klvd::XtermLike(term);
  klvd::TerminalCaps caps = klvd::TerminalCapsFor(term, false, true);
  klvd::FillLooksAndGlyphs(caps);
  for (const std::string& glyph : caps.glyphs) Require(!glyph.empty());
  klvd::CapabilityWith(caps.cursorAddress, 24, 79);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 8192) return 0;
  const std::size_t piece = 1 + data[0] % 32;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (const std::size_t end = bytes.find('\0'); end != std::string_view::npos) {
    if (end < 64) CheckTerminalType(std::string(bytes.substr(0, end)));
    bytes.remove_prefix(end + 1);
  }

  klvd::GraphicsAnswers answers;
  std::string input;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    input.append(bytes.substr(at, piece));
    klvd::TakeGraphicsAnswers(input, answers);
    Require(Subsequence(input, bytes.substr(0, at + piece)));
    CheckAnswers(answers);
  }
  std::string whole(bytes);
  klvd::GraphicsAnswers once;
  const bool complete = klvd::TakeGraphicsAnswers(whole, once);
  Require(Subsequence(whole, bytes));
  // Without an escape there is no answer: every byte is a key.
  if (bytes.find('\033') == std::string_view::npos) Require(complete && whole == bytes);
  CheckAnswers(once);
  CheckPicture(answers, bytes);
  CheckPicture(once, bytes.substr(bytes.size() / 2));
  return 0;
}
