// Text helpers every module shares: splitting lists, ASCII case folding, and the one repair of invalid UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::common
{

// The non-empty fields of text between separators, in order: split("a::b:", ':') gives {"a", "b"}.
std::vector<std::string> split(std::string_view text, char separator);

// ASCII letters to lower case; every other byte (UTF-8 sequences included) unchanged, whatever the C locale is.
std::string lower_case(std::string_view text);

// Equal when the texts differ at most in the case of ASCII letters, as Win32 compares class, key and resource
// names.
bool equal_ignoring_case(std::string_view a, std::string_view b);

// The text as valid UTF-8, for everything that hands text to pango, GTK or X, so that one title measures and
// draws alike everywhere. Well-formed UTF-8 sequences are kept; every other byte is read as a Latin-1 character
// (0xE9 becomes U+00E9 "é"), so a legacy 8-bit file name stays readable and two different names stay different;
// a NUL byte becomes U+FFFD, which pango can draw. Valid text comes back unchanged.
std::string repair_utf8(std::string_view text);

} // namespace platform::common
