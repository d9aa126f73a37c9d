// Files: the listing order the desktop capture depends on, its failures, reading files through Windows paths.
#include "support/fifo_watchdog.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

#include <windows.h>

#include <gtest/gtest.h>

namespace
{

// Runs the Win32 file calls on temporary folders and checks names, order, attributes, contents and
// error codes. Tests build a tree with TempFolder, turn slashes into backslashes with
// windows_path, and gather a whole search with list, which goes from FindFirstFileA through
// FindNextFileA to FindClose. Others open a file with CreateFileA and read it or expect a refusal.
// Where an error code matters, the last error is usually set to 0 first, so that an old value
// cannot pass for the new one.
std::string windows_path(const std::string& path)
{
    std::string out = path;
    for (char& c : out)
        if (c == '/')
            c = '\\';
    return out;
}

// Returns an empty vector if the search cannot start. error is written only in that case, so a
// caller that wants to see 0 on success must set it beforehand.
std::vector<std::string> list(const std::string& pattern, DWORD* error = nullptr)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
    {
        if (error)
            *error = GetLastError();
        return names;
    }
    // FindFirstFileA has already filled data with the first entry, so it is stored before the next
    // one is asked for.
    do
        names.push_back(data.cFileName);
    while (FindNextFileA(h, &data));
    // The loop must have ended because the names ran out, not through another failure. The code is
    // read before FindClose can change it.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
}

} // namespace

TEST(Files, DotEntriesComeFirstThenNamesSortedAsUpperCase)
{
    zmvo_test::TempFolder folder;
    for (const char* name : {"b.txt", "A.txt", "_under", "a.txt", ".hidden", "Zebra", "[x]", "c folder/inner"})
        folder.write(name, "x");
    // Compared as upper case, letters come before "[" and "_": Z is 0x5A, "[" 0x5B and "_" 0x5F.
    // In lower case both signs would precede the letters. "A.txt" and "a.txt" are equal under this
    // rule, and the capital comes first.
    std::vector<std::string> expected = {".",     "..",       ".hidden", "A.txt", "a.txt",
                                         "b.txt", "c folder", "Zebra",   "[x]",   "_under"};
    EXPECT_EQ(list(windows_path(folder.path()) + "\\*"), expected);
    // "*.*" must also match names without a dot, such as "Zebra".
    EXPECT_EQ(list(folder.path() + "/*.*"), expected);
}

TEST(Files, AttributesSizesAndPatterns)
{
    zmvo_test::TempFolder folder;
    folder.write("data.bin", std::string(1234, 'x'));
    folder.write(".secret", "");
    folder.folder("sub");
    WIN32_FIND_DATAA data;
    // Matching ignores case, but the name comes back as it is stored.
    HANDLE h = FindFirstFileA((folder.path() + "\\DATA.*").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "data.bin");
    EXPECT_EQ(data.nFileSizeLow, 1234u);
    EXPECT_EQ(data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_NORMAL));
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
    EXPECT_FALSE(FindNextFileA(h, &data));
    FindClose(h);
    // "?" takes exactly one character, so "s?b" finds "sub".
    h = FindFirstFileA((folder.path() + "\\s?b").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, DWORD(FILE_ATTRIBUTE_DIRECTORY));
    FindClose(h);
    h = FindFirstFileA((folder.path() + "\\.s*").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // A leading dot is what makes a file hidden here.
    EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
    FindClose(h);
}

TEST(Files, MissingEmptyAndUnmatchedSearchesFail)
{
    zmvo_test::TempFolder folder;
    folder.folder("empty");
    struct Case
    {
        std::string pattern;
        std::vector<std::string> names;
        DWORD error;
    };
    // A missing folder and a pattern without a match give different errors. An empty folder still
    // lists its two dot entries under "*", so that search succeeds and error keeps its 0.
    const Case cases[] = {
        {folder.path() + "\\missing\\*", {}, ERROR_PATH_NOT_FOUND},
        {folder.path() + "\\empty\\*", {".", ".."}, 0},
        {folder.path() + "\\empty\\*.txt", {}, ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases)
    {
        DWORD error = 0;
        EXPECT_EQ(list(c.pattern, &error), c.names) << c.pattern;
        EXPECT_EQ(error, c.error) << c.pattern;
    }
    WIN32_FIND_DATAA data;
    SetLastError(0);
    EXPECT_FALSE(FindNextFileA(reinterpret_cast<HANDLE>(0x5C000000), &data));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

TEST(Files, ListingIsASnapshot)
{
    zmvo_test::TempFolder folder;
    folder.write("one", "");
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((folder.path() + "\\*").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Created while the search is open, so it must not turn up in the entries still to come.
    folder.write("two", "");
    int entries = 1;
    while (FindNextFileA(h, &data))
        ++entries;
    EXPECT_EQ(entries, 3); // ".", "..", "one"
    FindClose(h);
}

TEST(Files, ReadingThroughABackslashPathUntilTheEnd)
{
    zmvo_test::TempFolder folder;
    std::string file = folder.write("sub/header.bin", "0123456789ABCDEFGH");
    HANDLE h = CreateFileA(windows_path(file).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buffer[40] = {};
    DWORD read = 0;
    // The file holds 18 bytes: the first read takes 14, the second asks for 40 and gets the
    // remaining 4, and the third gets 0. Reaching the end is no failure, so callers have to look
    // at the count and not only at the result.
    EXPECT_TRUE(ReadFile(h, buffer, 14, &read, nullptr));
    EXPECT_EQ(read, 14u);
    EXPECT_TRUE(ReadFile(h, buffer, 40, &read, nullptr));
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(std::string(buffer, 4), "EFGH");
    EXPECT_TRUE(ReadFile(h, buffer, 40, &read, nullptr));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(CloseHandle(h));
    SetLastError(0);
    // A closed handle must not be readable any more.
    EXPECT_FALSE(ReadFile(h, buffer, 1, &read, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(Files, OpeningFailuresSetTheWindowsError)
{
    zmvo_test::TempFolder folder;
    folder.folder("a folder");
    struct Case
    {
        std::string path;
        DWORD error;
    };
    // The error tells which part of the path failed: a missing last name is a missing file, a
    // missing folder before it is a missing path. A folder itself exists but cannot be opened as a
    // file, and an empty path counts as a missing path.
    const Case cases[] = {{folder.path() + "\\a folder", ERROR_ACCESS_DENIED},
                          {folder.path() + "\\missing.bmp", ERROR_FILE_NOT_FOUND},
                          {folder.path() + "\\no\\such\\folder.bmp", ERROR_PATH_NOT_FOUND},
                          {"", ERROR_PATH_NOT_FOUND}};
    for (const Case& c : cases)
    {
        SetLastError(0);
        EXPECT_EQ(CreateFileA(c.path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                  INVALID_HANDLE_VALUE)
            << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
}

// The wallpaper's header is read through CreateFileA: a FIFO with that name has no writer, and opening it the plain
// POSIX way would wait for one for ever. It is refused at once, as a folder is, and stays a FIFO.
TEST(Files, NonRegularFilesAreRefusedWithoutWaiting)
{
    zmvo_test::TempFolder folder;
    const std::string fifo = folder.file("wallpaper.bmp");
    ASSERT_TRUE(zmvo_test::make_fifo(fifo));
    zmvo_test::FifoWatchdog watchdog(fifo, 10000);
    const struct
    {
        // OPEN_ALWAYS may create a file when none exists, so it is tried as well: the FIFO already
        // has the name and must be refused, not replaced.
        DWORD access, disposition;
    } opens[] = {
        {GENERIC_READ, OPEN_EXISTING}, {GENERIC_WRITE, OPEN_EXISTING}, {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS}};
    for (const auto& o : opens)
    {
        SetLastError(0);
        EXPECT_EQ(CreateFileA(windows_path(fifo).c_str(), o.access, 0, nullptr, o.disposition, FILE_ATTRIBUTE_NORMAL,
                              nullptr),
                  INVALID_HANDLE_VALUE)
            << o.access;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << o.access;
    }
    SetLastError(0);
    // A character device is refused with the same error as the FIFO.
    EXPECT_EQ(CreateFileA("/dev/null", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(watchdog.fired()) << "CreateFileA waited on the FIFO";
    struct stat st;
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A Linux name may hold backslashes, which every Win32 path composed from it would read as separators: "a\b.txt"
// would name a file in folder "a", "..\..\up.txt" a file two folders up. The search leaves such names out;
// the rest of the folder lists as before.
TEST(Files, NamesWithBackslashesAreLeftOutOfTheSearch)
{
    zmvo_test::TempFolder root;
    const std::string desktop = root.folder("home/Desktop");
    root.write("up.txt", "outside");
    // Gives the name "a\b.txt" below a real file to collide with: were it listed, the composed
    // path would open this one.
    root.write("home/Desktop/a/b.txt", "inside a folder");
    const struct
    {
        const char* name;
        bool listed;
    } entries[] = {
        {"a\\b.txt", false}, {"..\\..\\up.txt", false}, {"\\leading", false},         {"trailing\\", false},
        {"x\\\\y", false},   {"plain.txt", true},       {"comma,and;semi.txt", true}, {"star*?.txt", true},
    };
    std::vector<std::string> expected = {".", "..", "a"};
    for (const auto& e : entries)
    {
        // Each file contains its own name, so reading it later shows which file a path really
        // reached.
        root.write("home/Desktop/" + std::string(e.name), e.name);
        if (e.listed)
            expected.push_back(e.name);
    }
    // The dot entries stay in front and the rest is sorted by upper case, as the search does. No
    // two names here are equal in upper case, so no tie needs settling. The casts matter because
    // toupper is undefined for negative char values.
    std::sort(expected.begin() + 2, expected.end(), [](const std::string& x, const std::string& y) {
        std::string ux = x, uy = y;
        for (char& c : ux)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        for (char& c : uy)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return ux < uy;
    });
    EXPECT_EQ(list(windows_path(desktop) + "\\*"), expected);
    // Every name the search gives, put after the folder as the desktop reader does it, names a file in that folder.
    for (const std::string& name : list(windows_path(desktop) + "\\*"))
    {
        if (name == "." || name == "..")
            continue;
        const std::string path = windows_path(desktop) + "\\" + name;
        // Wildcards count only in a search, so "star*?.txt" must open here as a literal name.
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (name == "a")
        {
            EXPECT_EQ(h, INVALID_HANDLE_VALUE); // a folder
            continue;
        }
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
        char text[64] = {};
        DWORD read = 0;
        EXPECT_TRUE(ReadFile(h, text, sizeof text - 1, &read, nullptr));
        // Built from the byte count, since ReadFile adds no terminator.
        EXPECT_EQ(std::string(text, read), name) << "the path reached another file";
        CloseHandle(h);
    }
}
