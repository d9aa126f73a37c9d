// wsprintfA / wvsprintfA with Windows' own conversion set, and MulDiv.
// The conversions are done here rather than by vsnprintf because Windows reads %l as 32 bits, has no floating
// point, prints "(null)" for a NULL %s and copies an unknown conversion's letter without consuming an argument.
#include <cstdint>
#include <cstring>

#include <windows.h>

namespace
{

// wsprintfA never writes more than this, the terminating zero included.
constexpr size_t kFormatLimit = 1024;

// Bounded writer over the caller's buffer, used for everything format() emits. It doesn't know the
// buffer's real size, so the caller must provide room for the result, up to kFormatLimit bytes.
class Output
{
  public:
    explicit Output(char* buffer) : buffer_(buffer) {}
    // Drops characters silently once 1023 are stored. The +1 keeps one byte free, so finish() can
    // write its terminator at index 1023 at the latest.
    void put(char c)
    {
        if (length_ + 1 < kFormatLimit)
            buffer_[length_++] = c;
    }
    void put(const char* text, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            put(text[i]);
    }
    void pad(char c, int count)
    {
        for (int i = 0; i < count; ++i)
            put(c);
    }
    // Terminates the text and returns the number of characters stored, so a truncated result
    // reports 1023 and not the length it would have had.
    int finish()
    {
        buffer_[length_] = '\0';
        return static_cast<int>(length_);
    }

  private:
    char* buffer_;
    size_t length_ = 0;
};

// One parsed conversion, such as "%-8.3ld". format() builds a fresh one for each '%', so no flag
// carries over to the next conversion.
struct Spec
{
    bool left = false;
    bool alternate = false;
    bool zero = false;
    int width = 0;
    // -1 means no precision was given, which differs from an explicit 0: "%d" prints 0 as "0",
    // while "%.0d" prints nothing for it.
    int precision = -1;
    enum class Size
    {
        Default,
        Short,
        Long,
        Wide64,
    } size = Size::Default;
};

// Appends the UTF-8 form of one UTF-16 code unit sequence element; surrogate pairs are joined.
size_t encode_utf8(uint32_t code, char* out)
{
    if (code < 0x80)
    {
        out[0] = static_cast<char>(code);
        return 1;
    }
    // Each continuation byte carries six bits, the lead byte the rest. 0xE9 gives 0xC0|3 and
    // 0x80|0x29, the bytes C3 A9.
    if (code < 0x800)
    {
        out[0] = static_cast<char>(0xC0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000)
    {
        out[0] = static_cast<char>(0xE0 | (code >> 12));
        out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (code >> 18));
    out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code & 0x3F));
    return 4;
}

// Pads text with spaces to the field width; longer text is not cut here, since the callers have
// already applied the precision. The zero flag has no effect on text.
void put_field(Output& out, const Spec& spec, const char* text, size_t length)
{
    int padding = spec.width > static_cast<int>(length) ? spec.width - static_cast<int>(length) : 0;
    if (!spec.left)
        out.pad(' ', padding);
    out.put(text, length);
    if (spec.left)
        out.pad(' ', padding);
}

// Prints sign or prefix, zeros and digits within the width. The sign comes separately from the
// magnitude, so the whole uint64_t range is usable. For -42, "%06d" has length 3 and padding 3 and
// gives "-00042"; "%6.4d" has two precision zeros and one space and gives " -0042".
void put_number(Output& out, const Spec& spec, uint64_t magnitude, bool negative, unsigned base, bool upper)
{
    char digits[32];
    int count = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Digits are collected lowest first and written out backwards below. Zero yields none, so its
    // single "0" comes from the default precision of 1. 64 bits need at most 20 decimal digits,
    // well within the array.
    while (magnitude != 0)
    {
        digits[count++] = set[magnitude % base];
        magnitude /= base;
    }
    int precision = spec.precision < 0 ? 1 : spec.precision;
    int zeros = precision > count ? precision - count : 0;
    const char* prefix = "";
    if (negative)
        prefix = "-";
    else if (spec.alternate && base == 16 && count > 0)
        prefix = upper ? "0X" : "0x";
    int prefix_length = static_cast<int>(std::strlen(prefix));
    int length = prefix_length + zeros + count;
    int padding = spec.width > length ? spec.width - length : 0;
    // A zero flag pads with zeros between sign and digits; a precision, as in C, turns that off.
    bool zero_pad = spec.zero && !spec.left && spec.precision < 0;
    if (!spec.left && !zero_pad)
        out.pad(' ', padding);
    out.put(prefix, static_cast<size_t>(prefix_length));
    if (zero_pad)
        out.pad('0', padding);
    out.pad('0', zeros);
    while (count > 0)
        out.put(digits[--count]);
    if (spec.left)
        out.pad(' ', padding);
}

// Copies plain text and, at each '%', reads flags, width, precision and size in that order before
// the conversion letter. The letter and size decide which type va_arg takes, so they must match
// what the caller passed, or later arguments are misread too.
int format(char* buffer, const char* format, va_list arguments)
{
    Output out(buffer);
    const char* p = format;
    while (*p != '\0')
    {
        if (*p != '%')
        {
            out.put(*p++);
            continue;
        }
        ++p;
        Spec spec;
        // Flags may come in any order and may repeat. Taking '0' here, before the width, makes
        // "%08d" a zero flag with width 8.
        for (;; ++p)
        {
            if (*p == '-')
                spec.left = true;
            else if (*p == '#')
                spec.alternate = true;
            else if (*p == '0')
                spec.zero = true;
            else
                break;
        }
        while (*p >= '0' && *p <= '9')
        {
            // Stops growing at six digits, so a long digit string can't overflow the int; the
            // remaining digits are still skipped.
            if (spec.width < 100000)
                spec.width = spec.width * 10 + (*p - '0');
            ++p;
        }
        if (*p == '.')
        {
            ++p;
            // A '.' without digits means precision 0, not an absent precision.
            spec.precision = 0;
            while (*p >= '0' && *p <= '9')
            {
                if (spec.precision < 100000)
                    spec.precision = spec.precision * 10 + (*p - '0');
                ++p;
            }
        }
        if (*p == 'h')
        {
            spec.size = Spec::Size::Short;
            ++p;
        }
        else if (*p == 'l')
        {
            spec.size = Spec::Size::Long;
            ++p;
        }
        else if (p[0] == 'I' && p[1] == '6' && p[2] == '4')
        {
            spec.size = Spec::Size::Wide64;
            p += 3;
        }

        const char conversion = *p;
        // The format ended inside a conversion: nothing is printed for it, and p must not step
        // over the terminator.
        if (conversion == '\0')
            break;
        ++p;
        switch (conversion)
        {
        case 'd':
        case 'i': {
            int64_t value;
            if (spec.size == Spec::Size::Wide64)
                value = va_arg(arguments, long long);
            else if (spec.size == Spec::Size::Short)
                value = static_cast<short>(va_arg(arguments, int));
            else
                value = va_arg(arguments, int);
            // Negating as unsigned keeps the smallest int64_t defined, where a signed negation
            // would overflow: its magnitude comes out as 2^63.
            uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
            put_number(out, spec, magnitude, value < 0, 10, false);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            uint64_t value;
            if (spec.size == Spec::Size::Wide64)
                value = va_arg(arguments, unsigned long long);
            else if (spec.size == Spec::Size::Short)
                value = static_cast<unsigned short>(va_arg(arguments, unsigned int));
            else
                value = va_arg(arguments, unsigned int);
            put_number(out, spec, value, false, conversion == 'u' ? 10 : 16, conversion == 'X');
            break;
        }
        case 'p': {
            // As on Windows: the pointer in upper-case hexadecimal, zero-filled to the pointer's width.
            Spec pointer = spec;
            // Two digits per byte, so 16 for a 64-bit pointer. Setting a precision also turns the
            // zero flag off in put_number(), while width and '-' still apply.
            pointer.precision = static_cast<int>(sizeof(void*) * 2);
            pointer.alternate = false;
            put_number(out, pointer, reinterpret_cast<uintptr_t>(va_arg(arguments, void*)), false, 16, true);
            break;
        }
        case 'c':
        case 'C': {
            unsigned int value = va_arg(arguments, unsigned int);
            // The capital letter is wide unless 'h' is given, the small one narrow unless 'l' is
            // given; %s and %S follow the same rule.
            bool wide = conversion == 'C' ? spec.size != Spec::Size::Short : spec.size == Spec::Size::Long;
            char text[4];
            size_t length = 1;
            if (wide)
                length = encode_utf8(value & 0xFFFFu, text);
            else
                text[0] = static_cast<char>(value);
            // A zero character adds nothing, as it would end the string early for the reader, but
            // its field is still padded to the width.
            if (value == 0)
                length = 0;
            put_field(out, spec, text, length);
            break;
        }
        case 's':
        case 'S': {
            bool wide = conversion == 'S' ? spec.size != Spec::Size::Short : spec.size == Spec::Size::Long;
            if (!wide)
            {
                const char* text = va_arg(arguments, const char*);
                if (text == nullptr)
                    text = "(null)";
                // Counts bytes up to the terminator or the precision, so "%.3s" of "abcdef" prints
                // "abc".
                size_t length = 0;
                while (text[length] != '\0' && (spec.precision < 0 || length < static_cast<size_t>(spec.precision)))
                    ++length;
                put_field(out, spec, text, length);
                break;
            }
            const WCHAR* text = va_arg(arguments, const WCHAR*);
            // Holds UTF-8 for the wide string. The loop below stops while four bytes, the longest
            // encoding, still fit.
            char converted[kFormatLimit * 4];
            size_t length = 0;
            if (text == nullptr)
            {
                std::memcpy(converted, "(null)", 6);
                length = 6;
            }
            else
            {
                // The precision counts UTF-16 units, as Windows counts WCHARs.
                for (size_t i = 0; text[i] != 0 && (spec.precision < 0 || i < static_cast<size_t>(spec.precision)) &&
                                   length + 4 < sizeof(converted);
                     ++i)
                {
                    uint32_t code = text[i];
                    if (code >= 0xD800 && code < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
                    {
                        // Joins the two halves' ten bits each: D83D DE00 becomes 0x10000 + 0xF400
                        // + 0x200 = 0x1F600. The extra ++i skips the second half, which also
                        // counts towards the precision.
                        code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                        ++i;
                    }
                    length += encode_utf8(code, converted + length);
                }
            }
            put_field(out, spec, converted, length);
            break;
        }
        default:
            // "%%" and every unknown conversion: the letter itself, no argument consumed.
            out.put(conversion);
            break;
        }
    }
    return out.finish();
}

} // namespace

// Works on a copy of the argument list, so the caller's own list stays where it was. A NULL format
// gives an empty string.
extern "C" int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist)
{
    if (lpOut == nullptr)
        return 0;
    if (lpFmt == nullptr)
    {
        lpOut[0] = '\0';
        return 0;
    }
    va_list copy;
    va_copy(copy, arglist);
    int length = format(lpOut, lpFmt, copy);
    va_end(copy);
    return length;
}

extern "C" int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...)
{
    va_list arguments;
    va_start(arguments, lpFmt);
    int length = wvsprintfA(lpOut, lpFmt, arguments);
    va_end(arguments);
    return length;
}

// Computes nNumber * nNumerator / nDenominator through a 64-bit product, which two ints cannot
// overflow. Returns -1 for a zero denominator or a result outside int, so a genuine -1 looks the
// same to the caller.
extern "C" int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator)
{
    if (nDenominator == 0)
        return -1;
    int64_t product = static_cast<int64_t>(nNumber) * nNumerator;
    int64_t denominator = nDenominator;
    bool negative = (product < 0) != (denominator < 0);
    // Rounding is done on magnitudes so both signs behave alike: 5 * 1 / 2 is (5 + 1) / 2 = 3, and
    // -5 * 1 / 2 gives -3.
    uint64_t magnitude = product < 0 ? 0 - static_cast<uint64_t>(product) : static_cast<uint64_t>(product);
    uint64_t divisor = denominator < 0 ? 0 - static_cast<uint64_t>(denominator) : static_cast<uint64_t>(denominator);
    // Halves go away from zero.
    uint64_t quotient = (magnitude + divisor / 2) / divisor;
    // The limits differ by one because int reaches -2^31 but only 2^31 - 1.
    if (negative ? quotient > 0x80000000ull : quotient > 0x7FFFFFFFull)
        return -1;
    return negative ? static_cast<int>(0 - static_cast<int64_t>(quotient)) : static_cast<int>(quotient);
}
