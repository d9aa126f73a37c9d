// The resource compiler: the table it writes for a small script, the dialog templates it writes as the layer reads
// them, and its refusal of a broken script.
#include "support/temp_folder.h"
#include "win32/user/dialog_template.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

namespace
{

// The stream is a temporary, so the file is flushed and closed before the call returns and the
// compiler started next sees all of it. The folder must already exist.
void write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Gives "" for a file that can't be opened, so a missing output or error file shows up as a failed
// search in the caller.
std::string read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Compiles `script` from `dir` and gives the exit code, with -1 when ZMVO_RC is unset or the tool
// did not exit normally. As -1 is also non-zero, the tests of broken scripts look for the reported
// line as well as the failure.
int run(const std::string& dir, const std::string& script)
{
    const char* tool = std::getenv("ZMVO_RC");
    if (!tool)
        return -1;
    // The quotes keep paths with spaces whole for the shell. Each run truncates errors.txt, so it
    // holds only the messages of the latest run.
    std::string command = std::string("'") + tool + "' '" + dir + "/" + script + "' --search '" + dir + "' --asm '" +
                          dir + "/out.S' --table '" + dir + "/out.cpp' 2> '" + dir + "/errors.txt'";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A language number is the sublanguage shifted left by 10 plus the primary language: 0x09, 0x01
// gives 1024 + 9 = 1033, and 7, 1 gives 1024 + 7 = 1031.
TEST(ResourceCompiler, TableNamesLanguagesAndSizes)
{
    ASSERT_NE(std::getenv("ZMVO_RC"), nullptr);
    zmvo_test::TempFolder folder;
    const std::string dir = folder.path();
    ASSERT_FALSE(dir.empty());
    write(dir + "/a.bin", "hello");
    write(dir + "/b.bin", std::string(1000, 'x'));
    // The second LANGUAGE applies only to what follows it, so the two resources must end up with
    // different languages. Both lines with trailing comments must still parse.
    write(dir + "/test.rc", "// comment line\n"
                            "LANGUAGE 0x09, 0x01\n"
                            "121 FILE \"a.bin\"\n"
                            "LANGUAGE 7, 1 // German\n"
                            "Logo 10 \"b.bin\"  // a named resource of an integer type\n");
    ASSERT_EQ(run(dir, "test.rc"), 0) << read(dir + "/errors.txt");
    std::string table = read(dir + "/out.cpp"), assembly = read(dir + "/out.S");
    // Type and name each take a pair of fields, text then number: a textual one leaves the number
    // 0, a numeric one leaves the text null. The two rows cover both mixtures, and the last figure
    // is the file's length, 5 for "hello".
    EXPECT_NE(table.find("{\"FILE\", 0, nullptr, 121, 1033, zmvo_resource_0, 5u}"), std::string::npos) << table;
    EXPECT_NE(table.find("{nullptr, 10, \"Logo\", 0, 1031, zmvo_resource_1, 1000u}"), std::string::npos) << table;
    EXPECT_NE(table.find("platform_linked_resources = {entries, 2}"), std::string::npos);
    EXPECT_NE(assembly.find(".balign 16"), std::string::npos);
    // The script says only a.bin; the assembly must carry the path found through the search
    // folder.
    EXPECT_NE(assembly.find(".incbin \"" + dir + "/a.bin\""), std::string::npos);
}

TEST(ResourceCompiler, BrokenScriptsFailWithTheirLine)
{
    zmvo_test::TempFolder folder;
    const std::string dir = folder.path();
    ASSERT_FALSE(dir.empty());
    write(dir + "/missing.rc", "LANGUAGE 9, 1\n\n121 FILE \"absent.bin\"\n");
    EXPECT_NE(run(dir, "missing.rc"), 0);
    EXPECT_NE(read(dir + "/errors.txt").find("missing.rc:3:"), std::string::npos) << read(dir + "/errors.txt");
    write(dir + "/garbled.rc", "121 FILE\n");
    EXPECT_NE(run(dir, "garbled.rc"), 0);
    EXPECT_NE(read(dir + "/errors.txt").find("garbled.rc:1:"), std::string::npos);
}

// Compiles one dialog, then reads the binary back through parse_dialog_template, so that writer
// and reader must agree on the layout. The script mixes doubled quotes, a non-ASCII letter, NOT,
// statements continued on a second line, a hexadecimal id and a block comment.
TEST(ResourceCompiler, DialogTemplatesRoundTripThroughTheLayersReader)
{
    zmvo_test::TempFolder folder;
    const std::string dir = folder.path();
    ASSERT_FALSE(dir.empty());
    write(dir + "/dialog.rc", "LANGUAGE 9, 1\n"
                              "7 DIALOGEX 10, 20, 200, 100\n"
                              "STYLE DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION\n"
                              "EXSTYLE WS_EX_TOOLWINDOW\n"
                              "CAPTION \"Caf\xC3\xA9 \"\"quoted\"\"\"\n"
                              "FONT 9, \"Tahoma\", 700, 1, 0\n"
                              "BEGIN\n"
                              "    LTEXT \"Left\", IDC_STATIC, 1, 2, 30, 8\n"
                              "    RTEXT \"Right\", 10, 1, 12, 30, 8, NOT WS_GROUP\n"
                              "    EDITTEXT 11, 40, 2, 20, 14, ES_AUTOHSCROLL | WS_DISABLED\n"
                              "    EDITTEXT 12, 40, 20, 60, 40,\n"
                              "             ES_MULTILINE | ES_READONLY | NOT WS_TABSTOP\n"
                              "    CONTROL \"\", 13, \"msctls_trackbar32\", TBS_BOTH | TBS_NOTICKS | WS_TABSTOP,\n"
                              "            5, 60, 50, 15\n"
                              "    DEFPUSHBUTTON \"OK\", IDOK, 100, 80, 40, 14\n"
                              "    AUTOCHECKBOX \"&Zib\", 14, 5, 80, 30, 10\n"
                              "    GROUPBOX \"Box\", 0x10, 0, 0, 200, 100 /* a group behind them all */\n"
                              "END\n");
    ASSERT_EQ(run(dir, "dialog.rc"), 0) << read(dir + "/errors.txt");
    // The template goes into a file of its own, named after the assembly output and the dialog's
    // id 7.
    const std::string bytes = read(dir + "/out.S.7.dlg");
    ASSERT_FALSE(bytes.empty());
    // Type 5 is RT_DIALOG. The size comes from the file just read, so the table must agree with
    // the bytes that the assembly includes.
    EXPECT_NE(read(dir + "/out.cpp")
                  .find("{nullptr, 5, nullptr, 7, 1033, zmvo_resource_0, " + std::to_string(bytes.size()) + "u}"),
              std::string::npos);
    EXPECT_NE(read(dir + "/out.S").find(".incbin \"" + dir + "/out.S.7.dlg\""), std::string::npos);

    using namespace platform::win32::user;
    DialogTemplate t;
    ASSERT_TRUE(parse_dialog_template(bytes.data(), bytes.size(), &t));
    EXPECT_TRUE(t.extended);
    EXPECT_EQ(t.title, "Caf\xC3\xA9 \"quoted\"");
    EXPECT_EQ(t.style, DWORD(DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION));
    EXPECT_EQ(t.ex_style, DWORD(WS_EX_TOOLWINDOW));
    EXPECT_EQ(t.x, 10);
    EXPECT_EQ(t.cy, 100);
    EXPECT_EQ(t.point_size, 9);
    // Weight and italic come from the 700 and 1 after the face name; only an extended template has
    // room for them.
    EXPECT_EQ(t.weight, 700);
    EXPECT_TRUE(t.italic);
    EXPECT_EQ(t.face, "Tahoma");

    // Each statement's own style with what the script adds or takes away.
    const DWORD child = WS_CHILD | WS_VISIBLE;
    struct Expected
    {
        int id;
        const char* class_name;
        DWORD style;
        const char* text;
        int x, y, cx, cy;
    };
    // LTEXT brings WS_GROUP by itself while RTEXT loses it through NOT; likewise edit 12 loses the
    // WS_TABSTOP that edit 11 keeps. For the trackbar, 0x18 is TBS_BOTH (0x08) with TBS_NOTICKS
    // (0x10). IDC_STATIC reads back as -1 and 0x10 as 16.
    const Expected items[] = {
        {-1, "Static", child | WS_GROUP | SS_LEFT, "Left", 1, 2, 30, 8},
        {10, "Static", child | SS_RIGHT, "Right", 1, 12, 30, 8},
        {11, "Edit", child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | WS_DISABLED, "", 40, 2, 20, 14},
        {12, "Edit", child | WS_BORDER | ES_MULTILINE | ES_READONLY, "", 40, 20, 60, 40},
        {13, "msctls_trackbar32", child | 0x18 | WS_TABSTOP, "", 5, 60, 50, 15},
        {IDOK, "Button", child | BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", 100, 80, 40, 14},
        {14, "Button", child | BS_AUTOCHECKBOX | WS_TABSTOP, "&Zib", 5, 80, 30, 10},
        {16, "Button", child | BS_GROUPBOX, "Box", 0, 0, 200, 100},
    };
    // The loop indexes both lists by the parsed count, so a difference has to end the test here.
    ASSERT_EQ(t.items.size(), sizeof(items) / sizeof(items[0]));
    for (size_t i = 0; i < t.items.size(); ++i)
    {
        SCOPED_TRACE(i);
        const DialogItem& got = t.items[i];
        EXPECT_EQ(got.id, items[i].id);
        EXPECT_EQ(got.class_name, items[i].class_name);
        EXPECT_EQ(got.style, items[i].style);
        EXPECT_EQ(got.text, items[i].text);
        EXPECT_EQ(got.x, items[i].x);
        EXPECT_EQ(got.y, items[i].y);
        EXPECT_EQ(got.cx, items[i].cx);
        EXPECT_EQ(got.cy, items[i].cy);
    }
    // The predefined classes go as the ordinals the reader knows them by; others as their names.
    EXPECT_EQ(t.items[0].class_atom, kStaticAtom);
    EXPECT_EQ(t.items[2].class_atom, kEditAtom);
    // An atom of 0 marks a class that is stored by name.
    EXPECT_EQ(t.items[4].class_atom, 0);
}

TEST(ResourceCompiler, BrokenDialogsFailWithTheirLine)
{
    zmvo_test::TempFolder folder;
    const std::string dir = folder.path();
    ASSERT_FALSE(dir.empty());
    struct Case
    {
        const char* script;
        const char* where;
    };
    const Case cases[] = {
        {"1 DIALOGEX 0, 0, 10, 10\nSTYLE WS_POPUP | WS_BOGUS\nBEGIN\nEND\n", "bad.rc:2:"},
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  LTEXT \"a\", 1, 2, 3\nEND\n", "bad.rc:4:"},
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  LTEXT \"a\", 1, 2, 3, 4, 5\n", "bad.rc:4:"},
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  LISTBOX 1, 2, 3, 4, 5\nEND\n", "bad.rc:3:"},
        {"1 DIALOGEX 0, 0, 10, 10\nCAPTION \"open\nBEGIN\nEND\n", "bad.rc:2:"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        // Every case reuses the same script name, and two expect the same position; that works
        // because both the script and errors.txt are replaced on each pass.
        write(dir + "/bad.rc", c.script);
        EXPECT_NE(run(dir, "bad.rc"), 0);
        EXPECT_NE(read(dir + "/errors.txt").find(c.where), std::string::npos) << read(dir + "/errors.txt");
    }
}

} // namespace
