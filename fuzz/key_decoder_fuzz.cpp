// The terminal key decoder on arbitrary terminal input: the first byte
// chooses UTF-8 or Latin-1 input and how the rest is split into reads, the
// time between reads passes the escape wait now and then.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_kit.h"
#include "platform/key_decoder.h"

using klvd::fuzz::Require;

namespace {

void TakeEvents(klvd::KeyDecoder& decoder) {
  klvd::InputEvent event;
  while (decoder.Next(event)) {
    if (event.kind == klvd::InputEvent::Kind::Key) {
      Require(event.key != 0 && event.key >= -255 && event.key <= 255);
    } else {
      Require(event.mouse.button >= 0 && event.mouse.button <= 3);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  klvd::KeyDecoder decoder;
  decoder.SetUtf8((mode & 1) == 0);
  // A terminfo string of an odd shape, taken from the input's start.
  if (mode & 2) decoder.AddSequence(bytes.substr(0, 4), -59);
  const std::size_t chunk = 1 + (mode >> 4);
  double now = 1.0;
  for (std::size_t pos = 0; pos < bytes.size(); pos += chunk) {
    decoder.Feed(bytes.substr(pos, chunk), now);
    TakeEvents(decoder);
    now += (mode & 4) && (pos / chunk) % 3 == 0 ? 0.1 : 0.001;
    if (decoder.Deadline() <= now) decoder.Flush(now);
    TakeEvents(decoder);
  }
  decoder.Flush(now + 1);
  TakeEvents(decoder);
  // Nothing is held back once the wait is over.
  Require(decoder.Deadline() == klvd::kForever);
  return 0;
}
