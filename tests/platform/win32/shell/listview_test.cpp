// The shell's list view of a fixture desktop, read the way the desktop capture reads it: through buffers in the
// "explorer process" and the remote memory calls.
#include "support/temp_folder.h"
#include "win32/registry/registry.h"
#include "win32/shell/icon_table.h"
#include "win32/shell/shell_windows.h"

#include <unistd.h>

#include <windows.h>

#include <gtest/gtest.h>

namespace
{

// Runs the shell's list view against a desktop built for each test. use_desktop writes folder
// entries and a registry file, points PLATFORM_REGISTRY at it, and reloads the registry before the
// desktop model, so it has to run before Capture::open. Capture walks from the desktop window down
// to the list, opens the owning process and allocates blocks there; its reads each write a request
// into a block, send a message naming that block and copy the answer back. TearDown drops the
// fixture registry and reloads both again, so that one test's desktop does not reach the next.
class ListView : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Lookups through these two variables land in a temporary folder, not in the account that
        // runs the tests.
        setenv("HOME", home_.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", home_.folder("config").c_str(), 1);
    }
    void TearDown() override
    {
        // The variable goes first: a reload while it is still set would read the fixture file
        // again.
        unsetenv("PLATFORM_REGISTRY");
        platform::win32::registry::reload();
        platform::win32::listview::reload_desktop_model();
    }

    // A desktop of the given shell-object titles and folder entries (names ending in "/" are folders).
    void use_desktop(std::vector<std::string> shell_titles, std::vector<std::string> entries)
    {
        // In a .reg file a minus before the key name deletes the key, so the namespace holds only
        // the titles added below.
        std::string reg = "Windows Registry Editor Version 5.00\n\n"
                          "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\"
                          "NameSpace]\n";
        for (size_t i = 0; i < shell_titles.size(); ++i)
        {
            // The index makes each key distinct: title 0 gets {00000000-TEST}, title 1 gets
            // {00000001-TEST}.
            std::string clsid = "{0000000" + std::to_string(i) + "-TEST}";
            reg += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace\\" +
                   clsid + "]\n[HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "]\n@=\"" + shell_titles[i] + "\"\n";
        }
        // The path goes into the quoted value unescaped, so it must hold no quote or backslash.
        reg += "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]\n"
               "\"Desktop\"=\"" +
               desktop_.path() + "\"\n";
        for (const std::string& e : entries)
        {
            // "Zoo/" makes the folder "Zoo". "Editor.desktop" becomes a launcher whose name,
            // "Launch Editor", differs from its file name, so a test can tell which of the two is
            // shown. Anything else is a one-byte file.
            if (!e.empty() && e.back() == '/')
                desktop_.folder(e.substr(0, e.size() - 1));
            else if (e.size() > 8 && e.compare(e.size() - 8, 8, ".desktop") == 0)
                desktop_.write(e, "[Desktop Entry]\nType=Application\nName=Launch " + e.substr(0, e.size() - 8) +
                                      "\nIcon=computer\n");
            else
                desktop_.write(e, "x");
        }
        // The registry file lives outside desktop_; inside it, it would appear as one more item.
        std::string file = files_.write("desktop.reg", reg);
        setenv("PLATFORM_REGISTRY", file.c_str(), 1);
        platform::win32::registry::reload();
        platform::win32::listview::reload_desktop_model();
    }

    zmvo_test::TempFolder home_, desktop_, files_;
};

// The capture's reads, step for step.
struct Capture
{
    HWND list = nullptr;
    HANDLE process = nullptr;
    char* item = nullptr;
    char* text = nullptr;
    char* point = nullptr;
    char* rect = nullptr;

    // Only the last window is checked, because a search that fails hands null to the next one.
    // Returns false when the list, the process or a block cannot be had; the destructor then
    // releases whatever was obtained.
    bool open()
    {
        HWND progman = FindWindowA("Progman", nullptr);
        HWND view = FindWindowExA(progman, nullptr, "SHELLDLL_DefView", nullptr);
        list = FindWindowExA(view, nullptr, "SysListView32", nullptr);
        if (!list)
            return false;
        DWORD pid = 0;
        EXPECT_NE(GetWindowThreadProcessId(list, &pid), 0u);
        process = OpenProcess(0x438, FALSE, pid);
        if (!process)
            return false;
        item = static_cast<char*>(VirtualAllocEx(process, nullptr, sizeof(LVITEMA), MEM_COMMIT, PAGE_READWRITE));
        text = static_cast<char*>(VirtualAllocEx(process, nullptr, 512, MEM_COMMIT, PAGE_READWRITE));
        // 8 bytes hold a POINT of two 32-bit values, and the 16 below a RECT of four.
        point = static_cast<char*>(VirtualAllocEx(process, nullptr, 8, MEM_COMMIT, PAGE_READWRITE));
        rect = static_cast<char*>(VirtualAllocEx(process, nullptr, 16, MEM_COMMIT, PAGE_READWRITE));
        return item && text && point && rect;
    }
    // Blocks are freed while the process handle is still open, since VirtualFreeEx needs it. The
    // null initial values let this run after an open that stopped halfway. A copy of the struct
    // would release the same blocks twice.
    ~Capture()
    {
        for (char* block : {item, text, point, rect})
        {
            if (block)
            {
                EXPECT_TRUE(VirtualFreeEx(process, block, 0, MEM_RELEASE));
            }
        }
        if (process)
        {
            EXPECT_TRUE(CloseHandle(process));
        }
    }

    // The item structure and the text both live in allocated blocks: pszText holds the address of
    // the text block, not of a local buffer. The index travels in the message's WPARAM. capacity
    // must not exceed the 512 bytes of that block.
    std::string read_text(int index, int capacity = 512)
    {
        LVITEMA local{};
        local.iSubItem = 0;
        local.pszText = text;
        local.cchTextMax = capacity;
        EXPECT_TRUE(WriteProcessMemory(process, item, &local, sizeof local, nullptr));
        SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(index), LPARAM(item));
        char buffer[512];
        SIZE_T done = 0;
        // The whole block is copied whatever the capacity; the returned string ends at the first
        // NUL, so leftovers of a longer earlier text do not show.
        EXPECT_TRUE(ReadProcessMemory(process, text, buffer, sizeof buffer, &done));
        EXPECT_EQ(done, sizeof buffer);
        return buffer;
    }
    POINT read_position(int index)
    {
        // Zeros are written first, so an index that is refused reads back as 0,0 and not as the
        // previous item's position.
        POINT p{0, 0};
        WriteProcessMemory(process, point, &p, sizeof p, nullptr);
        SendMessageA(list, LVM_GETITEMPOSITION, WPARAM(index), LPARAM(point));
        ReadProcessMemory(process, point, &p, sizeof p, nullptr);
        return p;
    }
    RECT read_bounds(int index)
    {
        // The message takes the wanted part of the item from the left field and then overwrites it
        // with the rectangle, so the code must be written again before each request.
        RECT r{LVIR_BOUNDS, 0, 0, 0};
        WriteProcessMemory(process, rect, &r, sizeof r, nullptr);
        SendMessageA(list, LVM_GETITEMRECT, WPARAM(index), LPARAM(rect));
        ReadProcessMemory(process, rect, &r, sizeof r, nullptr);
        return r;
    }
};

} // namespace

TEST_F(ListView, ShellObjectsThenFoldersThenFilesInDisplayNameOrder)
{
    // Eight entries and titles give seven items, as ".hidden" is left out. The mixed case matters:
    // a byte-wise sort would put "Zoo" before "a folder" and "C.txt" before "b.txt".
    use_desktop({"My Computer", "Recycle Bin"}, {"b.txt", "Zoo/", "a folder/", "Editor.desktop", ".hidden", "C.txt"});
    Capture capture;
    ASSERT_TRUE(capture.open());
    ASSERT_EQ(SendMessageA(capture.list, LVM_GETITEMCOUNT, 0, 0), 7);
    std::vector<std::string> expected = {"My Computer", "Recycle Bin", "a folder",     "Zoo",
                                         "b.txt",       "C.txt",       "Launch Editor"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(capture.read_text(i), expected[size_t(i)]) << i;
    // Out of range: empty text.
    EXPECT_EQ(capture.read_text(7), "");
    EXPECT_EQ(capture.read_text(-1), "");
    // Cut to cchTextMax - 1 bytes.
    EXPECT_EQ(capture.read_text(0, 5), "My C");
}

TEST_F(ListView, ItemsLieOnAColumnMajorGridWithTheIconSquareAtTheirPosition)
{
    std::vector<std::string> files;
    // Zero padding keeps name order equal to number order; without it "file10.txt" could sort
    // before "file2.txt".
    for (int i = 0; i < 25; ++i)
        files.push_back("file" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt");
    use_desktop({}, files);
    Capture capture;
    ASSERT_TRUE(capture.open());
    const int s = platform::win32::icons::icon_size();
    // The cell is 43 pixels wider than the icon and at least 75: an icon of 32 gives 75, one of 48
    // gives 91.
    const int cx = std::max(75, s + 43);
    RECT first = capture.read_bounds(0);
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.top, 0);
    EXPECT_EQ(first.right - first.left, cx);
    EXPECT_GT(first.bottom - first.top, s); // at least one line of label under the icon
    POINT p0 = capture.read_position(0);
    // The icon is centred in its cell: for 32 in 75, (75 - 32) / 2 = 21.
    EXPECT_EQ(p0.x, (cx - s) / 2);
    EXPECT_EQ(p0.y, 2);
    // The second item is under the first; the item after the last row starts the second column.
    POINT p1 = capture.read_position(1);
    EXPECT_EQ(p1.x, p0.x);
    int cy = p1.y - p0.y;
    EXPECT_GE(cy, s + 43);
    // With a 1080 pixel screen and a step of 75 there are 14 rows, so item 14 opens the second
    // column.
    int rows = std::max(1, GetSystemMetrics(SM_CYSCREEN) / cy);
    // On a screen tall enough for all 25 items there is no second column to look at.
    if (rows < 25)
    {
        POINT next_column = capture.read_position(rows);
        EXPECT_EQ(next_column.x, p0.x + cx);
        EXPECT_EQ(next_column.y, p0.y);
    }
    // Bad indices answer FALSE and leave the buffer alone.
    POINT untouched{7, 7};
    WriteProcessMemory(capture.process, capture.point, &untouched, sizeof untouched, nullptr);
    EXPECT_EQ(SendMessageA(capture.list, LVM_GETITEMPOSITION, 99, LPARAM(capture.point)), FALSE);
    ReadProcessMemory(capture.process, capture.point, &untouched, sizeof untouched, nullptr);
    EXPECT_EQ(untouched.x, 7);
    RECT label{LVIR_LABEL, 0, 0, 0};
    // Here the message gets the address of a local RECT, not of an allocated block, and fills it
    // just the same.
    EXPECT_EQ(SendMessageA(capture.list, LVM_GETITEMRECT, 0, LPARAM(&label)), TRUE);
    EXPECT_GE(label.left, 0);
    EXPECT_LE(label.right, cx);
    EXPECT_EQ(label.bottom, first.bottom - 2);
}

TEST_F(ListView, AnEmptyDesktopHasNoItems)
{
    use_desktop({}, {});
    Capture capture;
    ASSERT_TRUE(capture.open());
    EXPECT_EQ(SendMessageA(capture.list, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ListView, WindowSearchAndRefusals)
{
    EXPECT_EQ(FindWindowA("progman", nullptr), FindWindowA("Progman", "Program Manager"));
    EXPECT_EQ(FindWindowA("NoSuchClass", nullptr), nullptr);
    // The view is a child of the desktop window only.
    EXPECT_EQ(FindWindowExA(nullptr, nullptr, "SHELLDLL_DefView", nullptr), nullptr);
    HWND list = FindWindowExA(FindWindowExA(FindWindowA("Progman", nullptr), nullptr, "SHELLDLL_DefView", nullptr),
                              nullptr, "SysListView32", nullptr);
    // A handle below 2^31 survives being stored in a signed 32-bit integer and widened again.
    EXPECT_LT(reinterpret_cast<uintptr_t>(list), uintptr_t(1) << 31);
    SetLastError(0);
    // A count of 0 is also what an empty list answers, so the last error is what tells the two
    // apart.
    EXPECT_EQ(SendMessageA(reinterpret_cast<HWND>(0x12345), LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    // The desktop's windows answer sent messages but have no queue to post to.
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(FindWindowA("Progman", nullptr), WM_CLOSE, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    SetLastError(0);
    // The same access mask opens this process by its own id in the next test; here a different id
    // is refused.
    EXPECT_EQ(OpenProcess(0x438, FALSE, DWORD(getpid()) + 1), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST_F(ListView, RemoteCopiesOutsideEveryBlockFail)
{
    HANDLE process = OpenProcess(0x438, FALSE, GetCurrentProcessId());
    ASSERT_NE(process, nullptr);
    char* block = static_cast<char*>(VirtualAllocEx(process, nullptr, 16, MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 0); // fresh commits are zero-filled
    char local[32] = {};
    struct Case
    {
        const char* address;
        SIZE_T size;
        bool ok;
    };
    // The block covers offsets 0 to 15. Offset 8 with 8 bytes ends exactly at its end; offset 12
    // with 8 would reach 20, and the whole copy fails. local is readable memory of this process,
    // yet fails because it lies in no allocated block.
    const Case cases[] = {{block, 16, true},     {block + 8, 8, true}, {block + 12, 8, false},
                          {block - 1, 4, false}, {local, 4, false},    {nullptr, 4, false}};
    for (const Case& c : cases)
    {
        SetLastError(0xDEADBEEF);
        // 99 shows that a failed read really sets the count to 0.
        SIZE_T done = 99;
        EXPECT_EQ(bool(ReadProcessMemory(process, c.address, local, c.size, &done)), c.ok);
        EXPECT_EQ(bool(WriteProcessMemory(process, const_cast<char*>(c.address), local, c.size, nullptr)), c.ok);
        if (!c.ok)
        {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_PARTIAL_COPY));
            EXPECT_EQ(done, 0u);
        }
        else
            EXPECT_EQ(GetLastError(), 0xDEADBEEFu) << "a successful copy leaves the last error alone";
    }
    EXPECT_TRUE(VirtualFreeEx(process, block, 0, MEM_RELEASE));
    EXPECT_FALSE(ReadProcessMemory(process, block, local, 4, nullptr)); // released
    EXPECT_TRUE(CloseHandle(process));
    // The handle is closed by now, so allocating through it fails.
    EXPECT_EQ(VirtualAllocEx(process, nullptr, 16, MEM_COMMIT, PAGE_READWRITE), nullptr);
}
