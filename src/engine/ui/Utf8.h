// UTF-8 editing for text fields: lengths, cuts and deletions count code points, never bytes,
// so a "ü" or a "ş" is one character to the player and is never split in half.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace eng::utf8 {

// The number of code points; a malformed byte counts as one.
std::size_t length(std::string_view text);
// Well-formed UTF-8 only: malformed sequences and control characters (typed tabs, line
// breaks, escape codes) are dropped.
std::string clean(std::string_view text);
// The first `count` code points.
std::string_view prefix(std::string_view text, std::size_t count);
// Removes up to `count` code points from the end.
void popBack(std::string& text, std::size_t count);

}  // namespace eng::utf8
