// Small text helpers the layers above share.
#pragma once

#include <string>
#include <string_view>

namespace klvd {

// `text` with a-z in capitals, every other byte as it is.
std::string UpperCase(std::string_view text);

}  // namespace klvd
