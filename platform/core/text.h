// Words that came from outside (command lines, scripts, file names) shown
// back in messages: a control character could move the cursor, recolour or
// clear the user's terminal, so each one is written as a visible \xNN.
#pragma once

#include <string>
#include <string_view>

namespace prowl {

// Whether the text holds a byte that printable() would change.
[[nodiscard]] bool hasControlCharacters(std::string_view text);
// The text with every control character (and DEL) written as \xNN.
[[nodiscard]] std::string printable(std::string_view text);

}  // namespace prowl
