// Splitting, ASCII case folding and the layer's UTF-8 repair.
#include "common/strings.h"

#include <cstdint>

namespace platform::common
{
namespace
{

char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The length of the well-formed UTF-8 sequence at text[at], or 0: overlong forms, surrogates, values past
// U+10FFFF, stray continuation bytes and sequences cut short are not well-formed.
std::size_t sequence_length(std::string_view text, std::size_t at)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return 1;
    const std::size_t length = (lead >> 5) == 0x06 ? 2 : (lead >> 4) == 0x0E ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    uint32_t code = lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k)
    {
        const unsigned char next = static_cast<unsigned char>(text[at + k]);
        if ((next >> 6) != 0x02)
            return 0;
        code = code << 6 | (next & 0x3Fu);
    }
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start <= text.size())
    {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            fields.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

std::string lower_case(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = ascii_lower(c);
    return out;
}

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    return true;
}

std::string repair_utf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size())
    {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        const std::size_t length = byte == 0 ? 0 : sequence_length(text, at);
        if (length > 0)
        {
            out.append(text, at, length);
            at += length;
            continue;
        }
        if (byte == 0)
            out += "\xEF\xBF\xBD";
        else
        {
            // A byte of 0x80 or more that starts no sequence: the Latin-1 character of that value.
            out += char(0xC0 | (byte >> 6));
            out += char(0x80 | (byte & 0x3F));
        }
        ++at;
    }
    return out;
}

} // namespace platform::common
