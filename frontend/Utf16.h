#pragma once
// Text lengths as the widgets count them: UTF-16 code units of UTF-8 text. A character beyond
// the basic plane counts 2; a byte that starts no valid sequence counts 1.

#include <cstddef>
#include <string>
#include <string_view>

namespace arena {

std::size_t Utf16Length(std::string_view utf8);
// Removes the last whole character (its full UTF-8 sequence); nothing on an empty text.
void RemoveLastCharacter(std::string& utf8);

}  // namespace arena
