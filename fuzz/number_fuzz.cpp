// The lenient number reader on arbitrary text (drive answers, typed fields,
// configuration values), and the real-number form of whatever it reads.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/numbers.h"
#include "fuzz/fuzz_kit.h"

using klvd::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  double value = klvd::ReadNumber(text);
  Require(std::isfinite(value));
  // The shown form reads back as itself.
  std::string shown = klvd::RealText(value);
  double again = klvd::ReadNumber(shown);
  Require(klvd::RealText(again) == shown);
  long long rounded = klvd::RoundHalfEven(value);
  Require(klvd::ReadNumber(klvd::NumberText(rounded)) == static_cast<double>(rounded) ||
          std::fabs(value) > 9e15);
  return 0;
}
