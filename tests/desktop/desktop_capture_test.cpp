// Desktop capture and icon sources over fixture desktops, through the real layer (registry, folders, list view,
// icon theme).
#include "desktop/zmvoDesktop.h"
#include "support/fifo_watchdog.h"
#include "support/fixture_desktop.h"
#include "support/standard_screen.h"

#include <cstdlib>

#include <windows.h>

namespace
{

using zmvo_test::TempFolder;

class DesktopCapture : public zmvo_test::DesktopTest
{
  protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        zmvo_test::use_standard_screen();
    }

    std::vector<std::string> titles(zmvoDesktop& desktop)
    {
        std::vector<std::string> out;
        for (const DesktopItem& item : desktop.GetItems())
            out.push_back(item.title);
        return out;
    }
};

} // namespace

TEST_F(DesktopCapture, ItemsTakeTheListViewsTextsPlacesAndBounds)
{
    desktop_.write("notes.txt", "x");
    desktop_.folder("Projects");
    use_registry(shell_object("{A}", "My Computer", "computer,0") + desktop_folder_value());
    zmvoDesktop desktop;
    ASSERT_EQ(desktop.GetDesktopItems(), 1);
    std::vector<DesktopItem>& items = desktop.GetItems();
    EXPECT_EQ(titles(desktop), (std::vector<std::string>{"My Computer", "Projects", "notes.txt"}));
    std::vector<platform::win32::listview::DesktopEntry> entries = platform::win32::listview::desktop_entries();
    ASSERT_EQ(entries.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i)
    {
        const DesktopItem& item = items[i];
        // The centre of the 32 x 32 square at the reported corner, from the centre of a 1024 x 768 screen.
        EXPECT_FLOAT_EQ(item.x, float(entries[i].position.x) - 496.0f) << i;
        EXPECT_FLOAT_EQ(item.z, 368.0f - float(entries[i].position.y)) << i;
        EXPECT_EQ(item.rect.right - item.rect.left, entries[i].bounds.right - entries[i].bounds.left);
        EXPECT_EQ(item.rect.bottom - item.rect.top, entries[i].bounds.bottom - entries[i].bounds.top);
        EXPECT_EQ(item.ID, 0);
        EXPECT_EQ(item.icon, nullptr);
        EXPECT_STREQ(item.filename, "");
    }
    // The first item sits at the top-left grid cell: corner (21, 2) for 32-pixel icons in 75-pixel columns.
    EXPECT_FLOAT_EQ(items[0].x, 21.0f - 496.0f);
    EXPECT_FLOAT_EQ(items[0].z, 366.0f);
    // A second capture appends: the list is not emptied first.
    desktop.GetDesktopItems();
    EXPECT_EQ(items.size(), 6u);
}

TEST_F(DesktopCapture, EmptyDesktopAndOverlongTitles)
{
    use_registry("");
    zmvoDesktop empty;
    EXPECT_EQ(empty.GetDesktopItems(), 1);
    EXPECT_TRUE(empty.GetItems().empty());

    std::string long_name(300, 'n');
    launcher("long.desktop", long_name);
    use_registry(desktop_folder_value());
    zmvoDesktop desktop;
    desktop.GetDesktopItems();
    ASSERT_EQ(desktop.GetItems().size(), 1u);
    EXPECT_EQ(std::string(desktop.GetItems()[0].title), std::string(255, 'n'));
}

TEST_F(DesktopCapture, SourcesGiveIconsAndFilesAndItemsWithoutIconsGo)
{
    std::string notes = desktop_.write("notes.txt", "x");
    std::string bin_shortcut = launcher("bin.desktop", "Recycle Bin", "user-trash-full");
    launcher("twin1.desktop", "Twin");
    launcher("twin2.desktop", "Twin");
    use_registry(shell_object("{20D04FE0-3AEA-1069-A2D8-08002B30309D}", "My Computer", "computer,0") +
                 shell_object("{208D2C60-3AEA-1069-A2D7-08002B30309D}", "My Network Places", "network-workgroup") +
                 shell_object("{645FF040-5081-101B-9F08-00AA002F954E}", "Recycle Bin", "user-trash,0") +
                 shell_object("{25336920-03F9-11CF-8FD0-00AA00686F13}", "Internet Explorer", "computer,-3",
                              "HKEY_CURRENT_USER\\Software\\Classes") +
                 desktop_folder_value());
    zmvoDesktop desktop;
    desktop.GetDesktopItems();
    // The list view shows the shortcut named like the shell object as an item of its own.
    EXPECT_EQ(titles(desktop),
              (std::vector<std::string>{"My Computer", "My Network Places", "Recycle Bin", "Internet Explorer",
                                        "notes.txt", "Recycle Bin", "Twin", "Twin"}));
    desktop.ListSpecialIcons();
    std::vector<DesktopItem>& items = desktop.GetItems();
    EXPECT_STREQ(items[0].filename, "computer");
    EXPECT_NE(items[0].icon, nullptr);
    EXPECT_EQ(items[1].icon, nullptr);           // a default icon without a comma gives nothing
    EXPECT_STREQ(items[3].filename, "computer"); // through the merged classes view, negative index passed on
    HICON shell_bin_icon = items[2].icon;
    EXPECT_NE(shell_bin_icon, nullptr);

    // No "Common Desktop" in this registry: the user's folder is listed, and the result says the other was not.
    EXPECT_EQ(desktop.ListDesktopDirectories(), 0);
    // The folder comes after the shell objects: the shortcut's file and icon replace the shell object's, on the
    // first item of that title; the second "Recycle Bin" and the second "Twin" get nothing.
    EXPECT_EQ(std::string(items[2].filename), desktop_.path() + "\\bin.desktop");
    EXPECT_NE(items[2].icon, shell_bin_icon);
    EXPECT_EQ(std::string(items[4].filename), desktop_.path() + "\\notes.txt");
    EXPECT_EQ(items[5].icon, nullptr);
    EXPECT_NE(items[6].icon, nullptr);
    EXPECT_EQ(items[7].icon, nullptr);

    EXPECT_EQ(desktop.RemoveItemsWithoutIcon(), 1);
    EXPECT_EQ(titles(desktop),
              (std::vector<std::string>{"My Computer", "Recycle Bin", "Internet Explorer", "notes.txt", "Twin"}));
    for (const DesktopItem& item : desktop.GetItems())
    {
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(item.icon, &info)) << item.title;
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
    (void)notes;
    (void)bin_shortcut;
}

TEST_F(DesktopCapture, DemoModeGivesEveryItemTheStandardIcon)
{
    launcher("a.desktop", "Same");
    launcher("b.desktop", "Same");
    desktop_.write("plain.txt", "");
    use_registry(desktop_folder_value());
    zmvoDesktop desktop;
    desktop.GetDesktopItems();
    EXPECT_EQ(desktop.DemoElementsOnDesktop(), 1);
    HICON standard = LoadIconA(nullptr, IDI_APPLICATION);
    ASSERT_EQ(desktop.GetItems().size(), 3u);
    for (const DesktopItem& item : desktop.GetItems())
    {
        EXPECT_STREQ(item.filename, "Demo");
        EXPECT_EQ(item.icon, standard);
    }
}

TEST_F(DesktopCapture, MissingDesktopFolderStopsTheFolderSource)
{
    use_registry("[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]\n"
                 "\"Desktop\"=-\n");
    zmvoDesktop desktop;
    EXPECT_EQ(desktop.ListDesktopDirectories(), 0);
    use_registry("[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]\n"
                 "\"Desktop\"=\"" +
                 desktop_.path() + "/missing\"\n");
    // A folder that cannot be searched changes nothing; the result speaks of the paths the registry gives.
    EXPECT_EQ(desktop.ListDesktopDirectories(), 0);
}

TEST_F(DesktopCapture, DirectoriesResultSaysWhetherBothFolderPathsWereRead)
{
    TempFolder common;
    common.write("shared.desktop", "[Desktop Entry]\nType=Application\nName=Shared\nIcon=computer\nExec=true\n");
    launcher("own.desktop", "Own");
    const std::string folders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]\n";
    struct Case
    {
        const char* name;
        std::string registry;
        int result;
        std::vector<std::string> with_icon; // titles that got a file and an icon
    };
    const Case cases[] = {
        {"both folders",
         desktop_folder_value() + "[HKEY_LOCAL_MACHINE\\" + folders + "\"Common Desktop\"=\"" + common.path() + "\"\n",
         1,
         {"Own", "Shared"}},
        {"no common desktop", desktop_folder_value(), 0, {"Own"}},
        {"common desktop of another type",
         desktop_folder_value() + "[HKEY_LOCAL_MACHINE\\" + folders + "\"Common Desktop\"=dword:00000001\n",
         0,
         {"Own"}},
        // The common folder is not listed either when the user's path cannot be read.
        {"no user desktop, a common one",
         "[HKEY_CURRENT_USER\\" + folders + "\"Desktop\"=-\n[HKEY_LOCAL_MACHINE\\" + folders + "\"Common Desktop\"=\"" +
             common.path() + "\"\n",
         0,
         {}},
    };
    for (const Case& c : cases)
    {
        use_registry(c.registry);
        zmvoDesktop desktop;
        desktop.GetDesktopItems();
        EXPECT_EQ(desktop.ListDesktopDirectories(), c.result) << c.name;
        std::vector<std::string> with_icon;
        for (const DesktopItem& item : desktop.GetItems())
            if (item.icon != nullptr)
            {
                with_icon.push_back(item.title);
                DestroyIcon(item.icon);
            }
        EXPECT_EQ(with_icon, c.with_icon) << c.name;
    }
}

TEST_F(DesktopCapture, TheSampleDesktopShowsEveryItemWithAnIcon)
{
    const char* source = std::getenv("ZMVO_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::string share = std::string(source) + "/share";
    setenv("ZMVO_SHARE", share.c_str(), 1);
    setenv("PLATFORM_REGISTRY", (share + "/registry.reg").c_str(), 1);
    platform::win32::registry::reload();
    platform::win32::listview::reload_desktop_model();
    zmvoDesktop desktop;
    const WallPaperInfo& wp = desktop.GetWallPaperInfo();
    EXPECT_EQ(wp.noBitmap, 0);
    EXPECT_EQ(wp.style, 2);
    HANDLE picture = CreateFileA(wp.strBitmap, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(picture, INVALID_HANDLE_VALUE) << wp.strBitmap;
    CloseHandle(picture);
    EXPECT_EQ(desktop.GetBackgroundColor(), 0xFF3A6EA5u);
    desktop.GetDesktopItems();
    size_t listed = desktop.GetItems().size();
    EXPECT_GE(listed, 12u); // the four shell objects, a folder, documents and launchers
    desktop.ListSpecialIcons();
    desktop.ListDesktopDirectories();
    desktop.RemoveItemsWithoutIcon();
    EXPECT_EQ(desktop.GetItems().size(), listed);
    EXPECT_EQ(std::string(desktop.GetItems()[0].title), "My Documents");
    unsetenv("ZMVO_SHARE");
}

// The desktop as Linux can hold it: names with backslashes (legal here, separators in every Win32 path made from
// them) and a FIFO named like a launcher. Neither becomes an item, the reader never waits on the FIFO, and every
// file an item was given lies in the desktop folder itself, however its name reads.
TEST_F(DesktopCapture, NamesNoWin32PathReachesAndFifosArePassedOver)
{
    const std::string desktop = desktop_.path();
    desktop_.write("a/b.txt", "in a folder");
    const struct
    {
        std::string name;
        bool item;
    } entries[] = {
        {"a\\b.txt", false},   {"..\\..\\up.txt", false}, {"..\\up.txt", false},    {"\\leading.txt", false},
        {"trailing\\", false}, {"plain.txt", true},       {"semi;colon.txt", true}, {"b.txt", true},
    };
    std::vector<std::string> expected = {"a", "b.txt", "Launcher", "plain.txt", "semi;colon.txt"};
    for (const auto& e : entries)
        desktop_.write(e.name, e.name);
    launcher("launcher.desktop", "Launcher");
    const std::string fifo = desktop_.file("x.desktop");
    ASSERT_TRUE(zmvo_test::make_fifo(fifo));
    zmvo_test::FifoWatchdog watchdog(fifo, 10000);
    use_registry(desktop_folder_value());
    zmvoDesktop reader;
    reader.GetDesktopItems();
    EXPECT_EQ(titles(reader), expected);
    reader.ListDesktopDirectories();
    reader.RemoveItemsWithoutIcon();
    EXPECT_EQ(titles(reader), expected);
    for (const DesktopItem& item : reader.GetItems())
    {
        const std::string file = item.filename;
        ASSERT_EQ(file.compare(0, desktop.size() + 1, desktop + "\\"), 0) << file;
        const std::string name = file.substr(desktop.size() + 1);
        EXPECT_EQ(name.find('\\'), std::string::npos) << file << " leaves the folder";
        EXPECT_NE(name, "..") << item.title;
        DestroyIcon(item.icon);
    }
    EXPECT_FALSE(watchdog.fired()) << "the desktop reader waited on the FIFO";
}
