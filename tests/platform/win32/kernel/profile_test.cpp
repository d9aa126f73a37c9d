// Profile files behave as Windows' do: names without case, defaults when missing, other lines kept on write,
// line-end style kept, read-only files refused and left intact.
#include "support/fifo_watchdog.h"
#include "support/sanitizers.h"
#include "support/temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>

#include <windows.h>

#include <gtest/gtest.h>

using zmvo_test::file_exists;
using zmvo_test::read_text;
using zmvo_test::TempFolder;
using zmvo_test::write_text;

namespace
{
// Reads one value and checks that the returned count is the length of the text without its
// terminator. A caller's size must not exceed the 512 bytes of the local buffer.
std::string read_value(const std::string& file, const char* section, const char* key, const char* fallback,
                       DWORD size = 256)
{
    char buffer[512];
    DWORD n = GetPrivateProfileStringA(section, key, fallback, buffer, size, file.c_str());
    EXPECT_EQ(n, std::strlen(buffer));
    return buffer;
}
} // namespace

TEST(ProfileRead, MissingFileGivesTheDefaultWithoutTrailingBlanks)
{
    TempFolder folder;
    std::string file = folder.file("none.ini");
    // Trailing blanks are stripped from the default, not just from values in the file, and a null
    // default reads as an empty string.
    EXPECT_EQ(read_value(file, "zibnmavo", "Sleep", "12  "), "12");
    EXPECT_EQ(read_value(file, "zibnmavo", "Sleep", nullptr), "");
    // Reading must not create the file as a side effect.
    EXPECT_FALSE(file_exists(file));
}

TEST(ProfileRead, ValuesFollowTheWindowsRules)
{
    TempFolder folder;
    std::string file = folder.file("s.ini");
    // The layout sets several traps: a byte order mark before the first line, an earlier section
    // with its own Sleep, blanks inside the section brackets, a commented-out Sleep=1, and a
    // second Sleep after the first. Reading 40 rather than 99, 1 or 41 shows that the first live
    // key of the right section wins.
    write_text(file, "\xEF\xBB\xBF; a comment\r\n"
                     "[Other]\r\n"
                     "Sleep=99\r\n"
                     "  [ ZibNMavo ]  \r\n"
                     "; Sleep=1\r\n"
                     "  sLEEP  =  \"  40 \"  \r\n"
                     "Sleep=41\r\n"
                     "Quoted='x'\r\n"
                     "Unbalanced=\"x\r\n"
                     "Tail=5 ; not a comment\r\n"
                     "Empty=\r\n"
                     "[zibnmavo]\r\n"
                     "Late=1\r\n");
    struct Case
    {
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"Sleep", "  40 "},            // case-insensitive names, trimmed, one pair of quotes removed
        {"QUOTED", "x"},               // single quotes too
        {"Unbalanced", "\"x"},         // an unmatched quote stays
        {"Tail", "5 ; not a comment"}, // text after the value belongs to it
        {"Empty", ""},                 // present but empty: not the default
        {"Late", "dflt"},              // only the first matching section is read
        {"Missing", "dflt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_value(file, "zibnmavo", c.key, "dflt"), c.expected) << c.key;
    // The same key in another section gives that section's value, so the match on Sleep is bound
    // to its section.
    EXPECT_EQ(read_value(file, "other", "sleep", "dflt"), "99");
    EXPECT_EQ(read_value(file, "nowhere", "sleep", "dflt"), "dflt");
}

TEST(ProfileRead, LongValueIsCutToTheBuffer)
{
    TempFolder folder;
    std::string file = folder.file("long.ini");
    write_text(file, "[s]\nk=" + std::string(300, 'v') + "\n");
    char buffer[256];
    // The return value counts the characters stored, not the 300 in the file: 256 bytes less one
    // for the terminator.
    EXPECT_EQ(GetPrivateProfileStringA("s", "k", "", buffer, sizeof(buffer), file.c_str()), 255u);
    EXPECT_EQ(std::string(buffer), std::string(255, 'v'));
}

TEST(ProfileRead, BackslashPathsReachTheFile)
{
    TempFolder folder;
    write_text(folder.file("b.ini"), "[s]\nk=1\n");
    // Only the last separator is a backslash; the API has to turn it into a slash, or it would
    // look for a file with a backslash in its name.
    std::string windows_path = folder.path() + "\\b.ini";
    EXPECT_EQ(read_value(windows_path, "s", "k", "0"), "1");
}

TEST(ProfileWrite, MissingFileIsCreatedWithLineFeeds)
{
    TempFolder folder;
    std::string file = folder.file("new.ini");
    // A successful write must leave the last error alone, so a value that no call here would set
    // is planted first.
    SetLastError(0xDEADBEEF);
    EXPECT_TRUE(WritePrivateProfileStringA("zibnmavo", "Sleep", "12", file.c_str()));
    // The section exists by now, so this adds a line to it instead of a second header.
    EXPECT_TRUE(WritePrivateProfileStringA("zibnmavo", "FPS", "0", file.c_str()));
    EXPECT_EQ(GetLastError(), 0xDEADBEEFu);
    EXPECT_EQ(read_text(file), "[zibnmavo]\nSleep=12\nFPS=0\n");
    EXPECT_EQ(read_value(file, "ZIBNMAVO", "sleep", "x"), "12");
}

TEST(ProfileWrite, OtherLinesStayAndNewKeysFollowTheLastKeyOfTheirSection)
{
    TempFolder folder;
    std::string file = folder.file("keep.ini");
    // The last line has no line end on purpose: adding a section after it must end that line
    // first, or the header would run on from a=b.
    write_text(file, "; settings\n"
                     "[ZIBNMAVO]\n"
                     "debug=1\n"
                     "sleep = 3\n"
                     "PreviewRatio=5\n"
                     "\n"
                     "; next\n"
                     "[other]\n"
                     "a=b");
    // The matching line is rewritten whole with the caller's spelling and no blanks around the
    // equals sign, while the header keeps its own capitals.
    EXPECT_TRUE(WritePrivateProfileStringA("zibnmavo", "Sleep", "12", file.c_str()));
    // The new key goes after PreviewRatio=5, ahead of the blank line and the comment that lead to
    // the next section.
    EXPECT_TRUE(WritePrivateProfileStringA("zibnmavo", "FPS", "1", file.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("third", "x", "y", file.c_str()));
    EXPECT_EQ(read_text(file), "; settings\n"
                               "[ZIBNMAVO]\n"
                               "debug=1\n"
                               "Sleep=12\n"
                               "PreviewRatio=5\n"
                               "FPS=1\n"
                               "\n"
                               "; next\n"
                               "[other]\n"
                               "a=b\n"
                               "[third]\n"
                               "x=y\n");
}

TEST(ProfileWrite, CarriageReturnLineFeedFilesKeepTheirStyle)
{
    TempFolder folder;
    std::string file = folder.file("crlf.ini");
    write_text(file, "[zibnmavo]\r\nSleep=3\r\n");
    EXPECT_TRUE(WritePrivateProfileStringA("zibnmavo", "Sleep", "4", file.c_str()));
    // An added line takes the file's line-end style, just as a replaced one does.
    EXPECT_TRUE(WritePrivateProfileStringA("zibnmavo", "FPS", "1", file.c_str()));
    EXPECT_EQ(read_text(file), "[zibnmavo]\r\nSleep=4\r\nFPS=1\r\n");
}

TEST(ProfileWrite, NullValueDeletesTheKeyAndNullKeyTheSection)
{
    TempFolder folder;
    std::string file = folder.file("del.ini");
    write_text(file, "[a]\nx=1\ny=2\n[b]\nz=3\n");
    // Deletion ignores case too: X removes the line x=1.
    EXPECT_TRUE(WritePrivateProfileStringA("a", "X", nullptr, file.c_str()));
    EXPECT_EQ(read_text(file), "[a]\ny=2\n[b]\nz=3\n");
    // With a null key the header goes along with the keys still under it, and the neighbouring
    // section stays as it was.
    EXPECT_TRUE(WritePrivateProfileStringA("A", nullptr, nullptr, file.c_str()));
    EXPECT_EQ(read_text(file), "[b]\nz=3\n");
}

TEST(ProfileWrite, ReadOnlyFileIsRefusedAndLeftIntact)
{
    TempFolder folder;
    std::string file = folder.file("ro.ini");
    const std::string original = "[zibnmavo]\nSleep=3\n";
    write_text(file, original);
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    SetLastError(0);
    // Replacing a file by rename needs write permission on its folder only, so a writer that works
    // that way must look at the file's own mode to refuse here.
    EXPECT_FALSE(WritePrivateProfileStringA("zibnmavo", "Sleep", "12", file.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(read_text(file), original);
    // This declares a zeroed variable, not a new type; the struct keyword is needed because stat
    // is also the name of the function called below.
    struct stat info
    {
    };
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0444u);
}

TEST(ProfileWrite, KeepsTheFileModeAndLeavesNoTemporaryBehind)
{
    TempFolder folder;
    std::string file = folder.file("mode.ini");
    write_text(file, "[s]\nk=1\n");
    // A mode of 0640 differs from the common default of 0644, so a replacement file created
    // without copying the mode would show up below.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    EXPECT_TRUE(WritePrivateProfileStringA("s", "k", "2", file.c_str()));
    struct stat info
    {
    };
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // The -A option lists hidden names as well, so a leftover temporary file is counted even if
    // its name starts with a dot. The settings file must be the single entry.
    EXPECT_EQ(std::system(("test $(ls -A '" + folder.path() + "' | wc -l) -eq 1").c_str()), 0);
}

TEST(ProfileWrite, MissingFolderFailsWithAPathError)
{
    TempFolder folder;
    // The parent folders do not exist, and a write does not create them; the error names the path
    // rather than the file.
    std::string file = folder.file("no/such/folder.ini");
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "v", file.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// A settings file that is a FIFO (or any other non-file) is read as a missing file, at once, and never replaced by a
// write: the program starts with its defaults instead of waiting for a writer that never comes.
TEST(ProfileRead, AFifoReadsAsAMissingFileAndIsNotReplaced)
{
    TempFolder folder;
    const std::string fifo = folder.file("zibnmavo.ini");
    ASSERT_TRUE(zmvo_test::make_fifo(fifo));
    // The watchdog has to exist before the first profile call, because a plain blocking open of a
    // FIFO for reading waits until a writer opens the other end.
    zmvo_test::FifoWatchdog watchdog(fifo, 10000);
    // The planted text shows that the default is really copied out and the buffer not just left
    // alone.
    char buffer[256] = "x";
    EXPECT_EQ(GetPrivateProfileStringA("zibnmavo", "Sleep", "12", buffer, sizeof buffer, fifo.c_str()), 2u);
    EXPECT_STREQ(buffer, "12");
    SetLastError(0);
    // A FIFO is refused with the same error as a read-only file, so the caller sees a failed write
    // and the default stays in use.
    EXPECT_FALSE(WritePrivateProfileStringA("zibnmavo", "Sleep", "5", fifo.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(watchdog.fired()) << "the profile reader waited on the FIFO";
    struct stat st;
    // stat looks at the entry without opening it, so this check cannot block. A write that renamed
    // a regular file over the FIFO would fail it.
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

namespace
{

// Returns the process's current virtual size in bytes, taken from the VmSize line that the kernel
// gives in kB. The result is 0 when the status file cannot be opened or has no such line.
size_t address_space_bytes()
{
    std::FILE* file = std::fopen("/proc/self/status", "r");
    char line[256];
    unsigned long long kb = 0;
    while (file && std::fgets(line, sizeof line, file))
        if (std::sscanf(line, "VmSize: %llu kB", &kb) == 1)
            break;
    if (file)
        std::fclose(file);
    return size_t(kb) * 1024;
}

} // namespace

// A settings file of a million and a half lines read under an address-space limit that holds the file but not its
// lines: the allocation that fails inside the reader gives the default and ERROR_NOT_ENOUGH_MEMORY, and no
// exception reaches the caller (which would end the program before it starts).
TEST(ProfileRead, AFailedAllocationGivesTheDefaultAndOutOfMemory)
{
    if (zmvo_test::kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's own allocator cannot work under an address-space limit";
    TempFolder folder;
    std::string lines;
    // Reserving the full 6 MiB keeps the string from growing in steps. At 4 bytes a line, the loop
    // stops at exactly 1,572,864 lines.
    lines.reserve(size_t(6) << 20);
    while (lines.size() < (size_t(6) << 20))
        lines += "k=v\n";
    const std::string path = folder.write("zibnmavo.ini", "[zibnmavo]\n" + lines);
    // In this style the child starts the test binary afresh and runs this test up to the statement
    // below, so the limit touches the child alone and the child prepares its own file.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = address_space_bytes() + (size_t(40) << 20);
            setrlimit(RLIMIT_AS, &limit);
            char buffer[256] = "x";
            SetLastError(0);
            const DWORD n = GetPrivateProfileStringA("zibnmavo", "Sleep", "12  ", buffer, sizeof buffer, path.c_str());
            std::_Exit(n == 2 && std::string(buffer) == "12" && GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A file whose last line ends in a lone carriage return (no line feed, which alone ends a line for the reader):
// what a write adds after that line gets a line end of its own, and the next read finds it.
TEST(ProfileWrite, ALastLineEndingInALoneCarriageReturnIsEndedBeforeWhatFollows)
{
    TempFolder folder;
    // The lone carriage return becomes a full line end in the file's own style. In the first case
    // a line feed completes the pair; in the second the style is a plain line feed, which takes
    // the place of the carriage return. The third has no line feed anywhere and is treated like
    // the second.
    const struct
    {
        const char* content;
        const char* expected;
    } cases[] = {
        {"[Other]\r\nkey=1\r", "[Other]\r\nkey=1\r\n[zibnmavo]\r\nSleep=5\r\n"},
        {"[zibnmavo]\nCamera Speed=3\r", "[zibnmavo]\nCamera Speed=3\nSleep=5\n"},
        {"; only a comment\r", "; only a comment\n[zibnmavo]\nSleep=5\n"},
    };
    for (const auto& c : cases)
    {
        const std::string path = folder.write("settings.ini", c.content);
        ASSERT_TRUE(WritePrivateProfileStringA("zibnmavo", "Sleep", "5", path.c_str())) << c.content;
        EXPECT_EQ(read_text(path), c.expected) << c.content;
        char buffer[256] = "";
        // Reading back proves that the added key stands on a line of its own: had it been glued to
        // the previous line, the empty default would come back.
        GetPrivateProfileStringA("zibnmavo", "Sleep", "", buffer, sizeof buffer, path.c_str());
        EXPECT_STREQ(buffer, "5") << c.content;
    }
}
