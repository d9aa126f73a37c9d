// wsprintfA's Windows conversions and its 1024-byte bound; MulDiv's rounding.
#include <string>

#include <windows.h>

#include <gtest/gtest.h>

namespace
{
// Formats through wsprintfA into a buffer larger than its 1024-byte bound and hands back the text.
// Each call also checks that the returned count equals the text length, terminator excluded.
template <typename... Args> std::string format(const char* pattern, Args... args)
{
    char buffer[1100];
    // With no zero byte left in the buffer, strlen can stop only at a terminator that wsprintfA
    // wrote.
    std::memset(buffer, '#', sizeof(buffer));
    int n = wsprintfA(buffer, pattern, args...);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buffer))) << pattern;
    return buffer;
}
} // namespace

TEST(Wsprintf, ConversionsAsWindowsDoesThem)
{
    const WCHAR wide[] = {'W', 0x00E9, 0};
    EXPECT_EQ(format("%d|%i|%u", -42, 7, 4294967295u), "-42|7|4294967295");
    EXPECT_EQ(format("%ld|%lu", static_cast<LONG>(-5), static_cast<DWORD>(5)), "-5|5");
    EXPECT_EQ(format("%I64d|%I64u", -9000000000LL, 18000000000ULL), "-9000000000|18000000000");
    // The h size keeps the low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(format("%hd|%hu", 70000, 70000), "4464|4464");
    // A zero gets no 0x prefix even with the # flag.
    EXPECT_EQ(format("%x|%X|%#x|%#X|%#x", 255, 255, 255, 255, 0), "ff|FF|0xff|0XFF|0");
    // The sign counts towards the width, so -42 in %05d has two zeros; the - flag overrides 0;
    // %8.3d makes three digits first, then pads with blanks.
    EXPECT_EQ(format("%5d|%-5d|%05d|%-05d|%.3d|%8.3d", 42, 42, -42, 42, 7, 7), "   42|42   |-0042|42   |007|     007");
    EXPECT_EQ(format("%02u:%03u", 5u, 45u), "05:045");
    EXPECT_EQ(format("%c%c|%3c", 'o', 'k', 'x'), "ok|  x");
    EXPECT_EQ(format("%s|%.2s|%6s|%-6s|", "abc", "abc", "abc", "abc"), "abc|ab|   abc|abc   |");
    EXPECT_EQ(format("%s", static_cast<const char*>(nullptr)), "(null)");
    // S, ls and C take wide input here, and U+00E9 comes out as its two UTF-8 bytes, C3 A9.
    EXPECT_EQ(format("%S|%ls|%C", wide, wide, 0x00E9), "W\xC3\xA9|W\xC3\xA9|\xC3\xA9");
    EXPECT_EQ(format("%s%s", "/opt/zmvo/", "zibnmavo.log"), "/opt/zmvo/zibnmavo.log");
    EXPECT_EQ(format("%d%%", 30), "30%");
}

TEST(Wsprintf, PointerIsUpperCaseHexOfThePointerWidth)
{
    // 0x12FF7C fills six digits, so an 8-byte pointer needs 16 - 6 = 10 leading zeros.
    EXPECT_EQ(format("%p", reinterpret_cast<void*>(0x12FF7C)), std::string(sizeof(void*) * 2 - 6, '0') + "12FF7C");
}

TEST(Wsprintf, UnknownConversionCopiesItsLetterAndConsumesNoArgument)
{
    // No floating point: "%f" prints "f" and the next conversion takes the first argument.
    EXPECT_EQ(format("%f %d", 12), "f 12");
    // The plus sign is no flag here: it is copied as the unknown letter, d follows as plain text,
    // and 3 stays unused.
    EXPECT_EQ(format("%+d|%q", 3), "+d|q");
    EXPECT_EQ(format("100%"), "100");
}

TEST(Wsprintf, OutputIsCutAt1023Characters)
{
    std::string long_text(2000, 'a');
    char buffer[1100];
    std::memset(buffer, '#', sizeof(buffer));
    // "time" and the tab take 5 characters, so 1018 of the letters fit and the line feed is lost.
    // With the terminator that fills indexes 0 to 1023, which leaves index 1024 untouched.
    EXPECT_EQ(wsprintfA(buffer, "%s\t%s\n", "time", long_text.c_str()), 1023);
    EXPECT_EQ(std::strlen(buffer), 1023u);
    EXPECT_EQ(buffer[1024], '#');
    EXPECT_EQ(std::string(buffer, 5), "time\t");

    std::memset(buffer, '#', sizeof(buffer));
    // Padding from a field width obeys the same bound as copied text.
    EXPECT_EQ(wsprintfA(buffer, "%2000d", 1), 1023);
    EXPECT_EQ(buffer[1024], '#');
}

TEST(Wsprintf, VaListFormIsTheSame)
{
    auto through_va_list = [](char* buffer, const char* pattern, ...) {
        va_list arguments;
        va_start(arguments, pattern);
        int n = wvsprintfA(buffer, pattern, arguments);
        va_end(arguments);
        return n;
    };
    char buffer[64];
    EXPECT_EQ(through_va_list(buffer, "%s=%d", "Sleep", 12), 8);
    EXPECT_STREQ(buffer, "Sleep=12");
}

TEST(MulDiv, RoundsHalvesAwayFromZeroAndRefusesWhatDoesNotFit)
{
    struct Case
    {
        int a, b, c, expected;
    };
    // The result -1 is ambiguous: it is the rounded value of -1/2 and also the error answer. The
    // lowest int is spelled -0x7FFFFFFF - 1 because 0x80000000 is unsigned and would not narrow to
    // int inside braces.
    const Case cases[] = {
        {7, 96, 72, 9},   // the font height at 96 dots per inch
        {7, 120, 72, 12}, // 11.67
        {1, 1, 2, 1},     // a half goes up ...
        {-1, 1, 2, -1},   // ... and down, away from zero
        {1, -3, 2, -2},
        {-3, -1, 2, 2},
        {5, 1, 3, 2},                   // 1.67
        {4, 1, 3, 1},                   // 1.33
        {0x7FFFFFFF, 2, 2, 0x7FFFFFFF}, // the 64-bit intermediate keeps the product
        {0x7FFFFFFF, 2, 1, -1},         // too large
        {-0x7FFFFFFF - 1, 1, 1, -0x7FFFFFFF - 1},
        {-0x7FFFFFFF - 1, -1, 1, -1},
        {5, 5, 0, -1}, // division by zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}
