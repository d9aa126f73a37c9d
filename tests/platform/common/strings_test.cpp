// The shared text helpers: splitting lists, ASCII case folding, and the one UTF-8 repair.
#include "common/strings.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using platform::common::equal_ignoring_case;
using platform::common::lower_case;
using platform::common::repair_utf8;
using platform::common::split;

// Empty fields are dropped wherever they stand: "a::b:" splits into a, empty, b, empty, and only a
// and b come back. Text made of separators alone therefore gives the same empty list as empty
// text.
TEST(Strings, SplitKeepsTheNonEmptyFieldsInOrder)
{
    struct Case
    {
        std::string text;
        char separator;
        std::vector<std::string> fields;
    } cases[] = {
        {"/usr/local/share:/usr/share", ':', {"/usr/local/share", "/usr/share"}},
        {"a::b:", ':', {"a", "b"}},
        {":a", ':', {"a"}},
        {"", ':', {}},
        {":::", ':', {}},
        {"Control Panel\\Desktop\\WindowMetrics", '\\', {"Control Panel", "Desktop", "WindowMetrics"}},
        {"/a/./b/", '/', {"a", ".", "b"}},
        {"no separator", ':', {"no separator"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(split(c.text, c.separator), c.fields);
    }
}

TEST(Strings, CaseFoldingTouchesOnlyAsciiLetters)
{
    EXPECT_EQ(lower_case("SysListView32"), "syslistview32");
    // '@' and '[' stand right outside A to Z, '`' and '{' right outside a to z, so a range test
    // that is off by one at either end changes this string.
    EXPECT_EQ(lower_case("[\\]^_`@{"), "[\\]^_`@{") << "the neighbours of the letters stay";
    // Folding 0xC3 as a Latin-1 letter would give 0xE3 and break the two-byte sequence.
    EXPECT_EQ(lower_case("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89") << "UTF-8 bytes stay";
    // The explicit length carries the NUL into the string; a plain literal would end at the A and
    // never show whether the B behind it is folded.
    EXPECT_EQ(lower_case(std::string("A\0B", 3)), std::string("a\0b", 3));

    struct Case
    {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"Progman", "PROGMAN", true},
        {"HKEY_CURRENT_USER", "hkey_current_user", true},
        {"", "", true},
        {"a", "", false},
        {"abc", "abd", false},
        {"ab", "abc", false},
        {"@", "`", false},
        {"[", "{", false},               // differ by the case bit, but are no letters
        {"\xC3\x89", "\xC3\xA9", false}, // É and é: only ASCII folds
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(equal_ignoring_case(c.a, c.b), c.equal);
        // The swapped call puts the shorter text on the other side: a comparison that walks only
        // its first argument would call "ab" and "abc" equal one way round.
        EXPECT_EQ(equal_ignoring_case(c.b, c.a), c.equal);
    }
}

// A byte outside any well-formed sequence becomes the code point of the same value: 0xE9 is
// U+00E9, written C3 A9. A broken sequence is read byte by byte, not as one unit, so E2 82 gives
// C3 A2 C2 82. NUL is the exception: although well-formed, it becomes U+FFFD.
TEST(Strings, RepairKeepsWellFormedUtf8AndReadsEveryOtherByteAsLatin1)
{
    struct Case
    {
        const char* name;
        // A std::string, not a char pointer, because the NUL row has a zero byte inside its text.
        std::string in;
        std::string out;
    } cases[] = {
        {"ascii", "Recycle Bin", "Recycle Bin"},
        {"multi-byte", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\xB1", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\xB1"},
        {"the largest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"empty", "", ""},
        {"a Latin-1 file name", "caf\xE9", "caf\xC3\xA9"},
        {"Latin-1 bytes in a row", "\xFF\xFE", "\xC3\xBF\xC3\xBE"},
        {"valid characters beside a bad byte stay", "\xC3\xA9t\xE9", "\xC3\xA9t\xC3\xA9"},
        {"overlong slash", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"overlong three-byte NUL", "\xE0\x80\x80", "\xC3\xA0\xC2\x80\xC2\x80"},
        {"lone continuation byte", "a\x80z", "a\xC2\x80z"},
        {"cut after the lead byte", "na\xC3", "na\xC3\x83"},
        {"cut inside a three-byte sequence", "\xE2\x82", "\xC3\xA2\xC2\x82"},
        {"a lead byte before ASCII", "\xC3(", "\xC3\x83("},
        {"high surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"low surrogate", "\xED\xBF\xBF", "\xC3\xAD\xC2\xBF\xC2\xBF"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
        {"five-byte form", "\xF8\x88\x80\x80\x80", "\xC3\xB8\xC2\x88\xC2\x80\xC2\x80\xC2\x80"},
        {"NUL", std::string("a\0b", 3), std::string("a") + "\xEF\xBF\xBD" + "b"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string repaired = repair_utf8(c.in);
        EXPECT_EQ(repaired, c.out);
        // Reading the repaired bytes as Latin-1 once more would turn C3 A9 into C3 83 C2 A9.
        EXPECT_EQ(repair_utf8(repaired), repaired) << "repaired text is valid: a second repair changes nothing";
    }
}

TEST(Strings, DifferentBadTitlesStayDifferent)
{
    // One stand-in character for every bad byte would draw these three alike.
    const std::string a = repair_utf8("Rapport \xE9t\xE9"), b = repair_utf8("Rapport \xE8t\xE8"),
                      c = repair_utf8("Rapport \xFF\xFF");
    // The bad bytes end up as C3 A9, C3 A8 and C3 BF, so the titles still differ in the second
    // byte of each pair.
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(b, c);
}

} // namespace
