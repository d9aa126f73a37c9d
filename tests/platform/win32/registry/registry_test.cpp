// The registry: .reg files over the built-in defaults, the two-call value reads, the classes view.
#include "win32/registry/registry.h"

#include "support/fifo_watchdog.h"
#include "support/temp_folder.h"

#include <cerrno>
#include <fstream>

#include <windows.h>

#include <gtest/gtest.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

using platform::win32::registry::reload;

namespace
{

// GSettings reads from an in-memory store in these tests, so that they can set the GNOME values they check.
const bool kMemoryBackend = (setenv("GSETTINGS_BACKEND", "memory", 1), true);

// The signature that opens a .reg file, followed by a blank line.
// BrokenLinesAreSkippedAndTheRestIsRead shows that a file without it is passed over as a whole.
const char kHeader[] = "Windows Registry Editor Version 5.00\r\n\r\n";

// The layer names its folders after the executable: here, this test binary, as its command line calls it.
std::string program()
{
    // The C library keeps the last path component of argv[0] here, so the expected paths still
    // hold if the binary is renamed.
    return program_invocation_short_name;
}

// Gives each test a private home with its own config, cache and data folders, plus a second folder
// for .reg files. The registry picks up the environment and the files when reload() runs, so a
// test first sets variables, files and settings, then calls reload() or use_files(), and only then
// queries. Changes made after that need another reload().
class Registry : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        (void)kMemoryBackend;
        setenv("XDG_CONFIG_HOME", home_.folder("config").c_str(), 1);
        setenv("XDG_CACHE_HOME", home_.folder("cache").c_str(), 1);
        setenv("XDG_DATA_HOME", home_.folder("data").c_str(), 1);
        setenv("HOME", home_.path().c_str(), 1);
    }
    void TearDown() override
    {
        // Unset before the reload, so that the registry lets go of this test's files. The
        // temporary folders still exist at this point, because members are destroyed after
        // TearDown.
        unsetenv("PLATFORM_REGISTRY");
        reload();
    }

    // Writes each string to a file of its own and joins the paths with colons in argument order,
    // as in ".../file0.reg:.../file1.reg". Files are applied in that order, so a later string
    // overrides an earlier one. An empty list leaves the variable set but empty.
    void use_files(std::initializer_list<std::string> contents)
    {
        std::string list;
        int n = 0;
        for (const std::string& c : contents)
        {
            std::string path = files_.write("file" + std::to_string(n++) + ".reg", c);
            list += (list.empty() ? "" : ":") + path;
        }
        setenv("PLATFORM_REGISTRY", list.c_str(), 1);
        reload();
    }

    // Reads a value through the two calls the system makes: size first, then the data.
    LONG query(HKEY root, const char* key, const char* name, DWORD* type, std::string* data)
    {
        HKEY k = nullptr;
        LONG rc = RegOpenKeyExA(root, key, 0, KEY_READ, &k);
        if (rc != ERROR_SUCCESS)
            return rc;
        // With a null data pointer the first call only reports the type and the number of bytes
        // needed.
        DWORD size = 0;
        rc = RegQueryValueExA(k, name, nullptr, type, nullptr, &size);
        if (rc == ERROR_SUCCESS)
        {
            // The size counts the terminating zero of a string value, so "abcd" yields five
            // characters here. Expected values for strings therefore carry an explicit '\0'.
            data->assign(size, '\0');
            rc = RegQueryValueExA(k, name, nullptr, type, reinterpret_cast<BYTE*>(&(*data)[0]), &size);
        }
        EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
        return rc;
    }

    std::string text(HKEY root, const char* key, const char* name)
    {
        std::string out;
        // The right-hand side runs only when the read fails, and the comma makes it yield true for
        // the || operator. The marker lets a test tell a missing value from one that exists but is
        // empty.
        platform::win32::registry::read_text(root, key, name, &out) || (out = "<missing>", true);
        return out;
    }

    zmvo_test::TempFolder home_;
    zmvo_test::TempFolder files_;
};

} // namespace

TEST_F(Registry, EveryValueKindOfAFileIsRead)
{
    // The hex(2) bytes are UTF-16LE text: 25,00 is '%', 55,00 is 'U', and so on to a zero unit.
    // The trailing backslash continues the value on the next line. The 14 bytes make 7 units,
    // which the A call returns as the 7 bytes of "%USER%" and its zero.
    use_files({std::string(kHeader) + "; a comment\r\n"
                                      "[HKEY_CURRENT_USER\\Software\\Test]\r\n"
                                      "\"Quoted\"=\"say \\\"hi\\\" C:\\\\Windows\"\r\n"
                                      "\"Number\"=dword:0000002a\r\n"
                                      "@=\"the default\"\r\n"
                                      "\"Expand\"=hex(2):25,00,55,00,53,00,\\\r\n"
                                      "  45,00,52,00,25,00,00,00\r\n"
                                      "\"Bytes\"=hex:01,02,ff\r\n"});
    struct Case
    {
        const char* name;
        DWORD type;
        std::string data;
    };
    // "number" differs in case from the name in the file, as does the key in the query below:
    // lookups ignore case. The dword 0x2a is stored low byte first, and its literal needs the
    // explicit length 4 because it contains zeros.
    const Case cases[] = {
        {"Quoted", REG_SZ, std::string("say \"hi\" C:\\Windows") + '\0'},
        {"number", REG_DWORD, std::string("\x2a\0\0\0", 4)},
        {"", REG_SZ, std::string("the default") + '\0'},
        {"Expand", REG_EXPAND_SZ, std::string("%USER%") + '\0'},
        {"Bytes", REG_BINARY, std::string("\x01\x02\xff", 3)},
    };
    for (const Case& c : cases)
    {
        DWORD type = 0;
        std::string data;
        ASSERT_EQ(query(HKEY_CURRENT_USER, "software\\TEST", c.name, &type, &data), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(data, c.data) << c.name;
    }
}

TEST_F(Registry, LaterFilesOverrideEarlierOnesAndDeletionsApply)
{
    // The second file shows the three kinds of change: a new value replaces x, a bare minus
    // deletes y, and a minus before the key name deletes B with its contents.
    use_files({std::string(kHeader) + "[HKCU\\A]\n\"x\"=\"one\"\n\"y\"=\"kept\"\n[HKCU\\A\\B]\n\"z\"=\"gone\"\n",
               std::string(kHeader) + "[HKCU\\A]\n\"x\"=\"two\"\n\"y\"=-\n[-HKCU\\A\\B]\n"});
    EXPECT_EQ(text(HKEY_CURRENT_USER, "A", "x"), "two");
    EXPECT_EQ(text(HKEY_CURRENT_USER, "A", "y"), "<missing>");
    // Starts out non-null, so that the last check proves the failed open wrote a null key.
    HKEY k = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "A\\B", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(k, nullptr);
}

TEST_F(Registry, ShortBufferGetsMoreDataWithTheSizeIncludingTheZero)
{
    use_files({std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\K]\n\"v\"=\"abcd\"\n"});
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "K", 0, KEY_READ, &k), ERROR_SUCCESS);
    // One byte too small: "abcd" needs four characters and a zero.
    char buffer[4] = {'#', '#', '#', '#'};
    DWORD size = sizeof buffer;
    EXPECT_EQ(RegQueryValueExA(k, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size), ERROR_MORE_DATA);
    // The failed call still reports the full size, 4 + 1 = 5, so a caller can retry with a buffer
    // that fits, as the next lines do.
    EXPECT_EQ(size, 5u);
    size = 5;
    char exact[5];
    EXPECT_EQ(RegQueryValueExA(k, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(exact), &size), ERROR_SUCCESS);
    EXPECT_STREQ(exact, "abcd");
    EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
    // Closing ends the handle, so a second close is refused.
    EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, MissingValuesAndKeysAreNotFound)
{
    use_files({std::string(kHeader) + "[HKCU\\NoDefault]\n\"named\"=\"x\"\n"});
    struct Case
    {
        const char* key;
        const char* value;
        LONG expected;
    };
    // A null and an empty name both ask for the default value, which this key lacks. A leading
    // backslash in the key path is not stripped, so that key is not found. The last row differs
    // from the file only in case and succeeds.
    const Case cases[] = {{"NoDefault", "", ERROR_FILE_NOT_FOUND},        {"NoDefault", nullptr, ERROR_FILE_NOT_FOUND},
                          {"NoDefault", "other", ERROR_FILE_NOT_FOUND},   {"NoSuchKey", "named", ERROR_FILE_NOT_FOUND},
                          {"\\NoDefault", "named", ERROR_FILE_NOT_FOUND}, {"NoDefault", "NAMED", ERROR_SUCCESS}};
    for (const Case& c : cases)
    {
        DWORD type;
        std::string data;
        // query() hands back the code of whichever step failed: the open for an unknown key, the
        // size call for an unknown value.
        EXPECT_EQ(query(HKEY_CURRENT_USER, c.key, c.value, &type, &data), c.expected)
            << c.key << " " << (c.value ? c.value : "(null)");
    }
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(reinterpret_cast<HKEY>(0x12345), "x", nullptr, nullptr, nullptr, &size),
              ERROR_INVALID_HANDLE);
}

TEST_F(Registry, ClassesRootPrefersTheUsersClasses)
{
    // Entries written under HKCR land in the machine's classes, which is why {X} can be read
    // through both roots. Reading through HKCR looks at the user's classes before the machine's,
    // so {Y} gives "user,1" and not "m,1".
    use_files({std::string(kHeader) + "[HKCR\\CLSID\\{X}\\DefaultIcon]\n@=\"machine,0\"\n"
                                      "[HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\{Y}\\DefaultIcon]\n@=\"user,1\"\n"
                                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{Y}\\DefaultIcon]\n@=\"m,1\"\n"});
    EXPECT_EQ(text(HKEY_CLASSES_ROOT, "CLSID\\{X}\\DefaultIcon", ""), "machine,0");
    EXPECT_EQ(text(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\CLSID\\{X}\\DefaultIcon", ""), "machine,0");
    EXPECT_EQ(text(HKEY_CLASSES_ROOT, "CLSID\\{Y}\\DefaultIcon", ""), "user,1");
}

TEST_F(Registry, Utf16FilesAndEnvironmentReferencesAreRead)
{
    setenv("ZMVO_TEST_SHARE", "/opt/share", 1);
    // Four backslashes here are two in the file, which the reader unescapes to one. A variable
    // that is set is replaced by its value, an unknown one stays as written with its percent
    // signs, and the UTF-8 bytes C3 A9 pass through unchanged.
    std::string utf8 = std::string(kHeader) + "[HKCU\\U]\n\"p\"=\"%ZMVO_TEST_SHARE%\\\\x %UNSET_ZMVO_VAR% \xC3\xA9\"\n";
    // FF FE is the byte order mark of little-endian UTF-16. The loop adds a zero high byte to each
    // character, so E9 becomes E9 00 and is read back as UTF-8 C3 A9.
    std::string utf16 = "\xFF\xFE";
    for (unsigned char c : std::string(kHeader) + "[HKCU\\U]\n\"w\"=\"\xE9t\xE9\"\n")
        utf16 += std::string{char(c), '\0'}; // Latin-1 characters are their own UTF-16 code units
    use_files({utf8, utf16});
    EXPECT_EQ(text(HKEY_CURRENT_USER, "U", "p"), "/opt/share\\x %UNSET_ZMVO_VAR% \xC3\xA9");
    EXPECT_EQ(text(HKEY_CURRENT_USER, "U", "w"), "\xC3\xA9t\xC3\xA9");
}

TEST_F(Registry, BrokenLinesAreSkippedAndTheRestIsRead)
{
    // A malformed value or stray line costs only itself. Values below an unknown root are dropped
    // until the next key line, so "good" is still read. The second file lacks the signature, so
    // its "overwritten" must not win.
    use_files({std::string(kHeader) + "[HKCU\\B]\n\"bad\"=dword:xyz\n\"unterminated\"=\"abc\ngarbage line\n"
                                      "[HKEY_NOWHERE\\X]\n\"lost\"=\"x\"\n[HKCU\\B]\n\"good\"=\"yes\"\n",
               "this is not a registry file\n[HKCU\\B]\n\"good\"=\"overwritten\"\n"});
    EXPECT_EQ(text(HKEY_CURRENT_USER, "B", "good"), "yes");
    EXPECT_EQ(text(HKEY_CURRENT_USER, "B", "bad"), "<missing>");
    EXPECT_EQ(text(HKEY_CURRENT_USER, "B", "unterminated"), "<missing>");
}

TEST_F(Registry, DefaultsFollowTheLinuxDesktop)
{
    // The $HOME in this file is expanded with the HOME that SetUp pointed at home_.
    home_.write("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    use_files({});
    // With the variable unset, the built-in defaults apply together with the user's own file,
    // which does not exist until later in this test.
    unsetenv("PLATFORM_REGISTRY");
    reload();
    const char* folders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    EXPECT_EQ(text(HKEY_CURRENT_USER, folders, "Desktop"), home_.path() + "/Schreibtisch");
    // No default is provided for the desktop shared by all users.
    EXPECT_EQ(text(HKEY_LOCAL_MACHINE, folders, "Common Desktop"), "<missing>");
    EXPECT_EQ(text(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}", ""),
              "Recycle Bin");
    EXPECT_EQ(
        text(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\CLSID\\{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\DefaultIcon", ""),
        "computer,0");
    std::vector<std::string> shown = platform::win32::registry::subkey_names(
        HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace");
    // Vectors compare element by element, so the order counts as well, and it is not alphabetical.
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "{450D8FBA-AD25-11D0-98A8-0800361B1103}", "{20D04FE0-3AEA-1069-A2D8-08002B30309D}",
                         "{208D2C60-3AEA-1069-A2D7-08002B30309D}", "{645FF040-5081-101B-9F08-00AA002F954E}"}));
    // A trash with something in it shows the full bin.
    home_.write("data/Trash/files/old.txt", "x");
    // The full-bin icon is checked after a fresh load, which has to notice the file just put into
    // the trash.
    reload();
    EXPECT_EQ(
        text(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}\\DefaultIcon", ""),
        "user-trash-full,0");
    // The user's own file is read when PLATFORM_REGISTRY is unset, from the folder named after the program.
    home_.write("config/" + program() + "/registry.reg", std::string(kHeader) + "[HKCU\\Control Panel\\Colors]\n"
                                                                                "\"Background\"=\"1 2 3\"\n");
    reload();
    EXPECT_EQ(text(HKEY_CURRENT_USER, "Control Panel\\Colors", "Background"), "1 2 3");
}

TEST_F(Registry, GnomeBackgroundBecomesColourAndBmpWallpaper)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    // Looked up first because g_settings_new ends the process when its schema is not installed.
    // TRUE extends the search to the parent sources.
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.background", TRUE) : nullptr;
    if (!schema)
        GTEST_SKIP() << "the GNOME background schema is not installed";
    // The lookup returned a reference of its own; only the existence of the schema mattered.
    g_settings_schema_unref(schema);
    // A 3 x 2 PNG written by gdk-pixbuf, as a wallpaper.
    std::string png = home_.path() + "/picture.png";
    // Unequal sides reveal a swapped width and height. A row of 3 pixels takes 9 bytes, which BMP
    // pads to 12.
    GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 3, 2);
    // The colour is written as RRGGBBAA: red 0x20, green 0x40, blue 0x60. Alpha has no effect, as
    // this picture has no alpha channel.
    gdk_pixbuf_fill(picture, 0x204060FF);
    ASSERT_TRUE(gdk_pixbuf_save(picture, png.c_str(), "png", nullptr, nullptr));
    g_object_unref(picture);
    GSettings* settings = g_settings_new("org.gnome.desktop.background");
    struct Case
    {
        const char* options;
        const char* tile;
        const char* style;
        bool has_wallpaper;
    };
    // Only "wallpaper" tiles. "zoom" and "stretched" both map to style 2, and "none" drops the
    // picture but keeps the colour.
    const Case cases[] = {{"centered", "0", "0", true},
                          {"wallpaper", "1", "0", true},
                          {"zoom", "0", "2", true},
                          {"stretched", "0", "2", true},
                          {"none", "0", "0", false}};
    gchar* uri = g_filename_to_uri(png.c_str(), nullptr, nullptr);
    g_settings_set_string(settings, "picture-uri", uri);
    g_settings_set_string(settings, "primary-color", "#102030");
    g_free(uri);
    for (const Case& c : cases)
    {
        g_settings_set_string(settings, "picture-options", c.options);
        reload();
        // The hexadecimal pairs 10, 20 and 30 of the GNOME colour become decimal 16, 32 and 48,
        // separated by spaces.
        EXPECT_EQ(text(HKEY_CURRENT_USER, "Control Panel\\Colors", "Background"), "16 32 48");
        EXPECT_EQ(text(HKEY_CURRENT_USER, "Control Panel\\Desktop", "TileWallpaper"), c.tile) << c.options;
        EXPECT_EQ(text(HKEY_CURRENT_USER, "Control Panel\\Desktop", "WallpaperStyle"), c.style) << c.options;
        std::string bmp = text(HKEY_CURRENT_USER, "Control Panel\\Desktop", "Wallpaper");
        if (!c.has_wallpaper)
        {
            // Empty rather than "<missing>": the value exists even when there is no picture.
            EXPECT_EQ(bmp, "") << c.options;
            continue;
        }
        EXPECT_EQ(bmp, home_.path() + "/cache/" + program() + "/wallpaper.bmp");
        std::ifstream in(bmp, std::ios::binary);
        // 14 bytes of file header and 40 of info header, so the next read starts at the first
        // pixel.
        unsigned char header[54] = {};
        in.read(reinterpret_cast<char*>(header), 54);
        EXPECT_EQ(header[0], 'B');
        EXPECT_EQ(header[18], 3); // width at offset 18, height at 22, as the desktop reads them
        EXPECT_EQ(header[22], 2);
        // Bits per pixel: three bytes each, with no alpha.
        EXPECT_EQ(header[28], 24);
        unsigned char first_pixel[3] = {};
        in.read(reinterpret_cast<char*>(first_pixel), 3);
        // Every pixel has the same colour, so it does not matter that BMP files usually store the
        // bottom row first.
        EXPECT_EQ(first_pixel[0], 0x60); // blue, green, red
        EXPECT_EQ(first_pixel[2], 0x20);
    }
    // An unreadable picture must give an empty value, not the path of a wallpaper.bmp converted
    // earlier.
    g_settings_set_string(settings, "picture-uri", "file:///no/such/picture.png");
    g_settings_set_string(settings, "picture-options", "zoom");
    reload();
    EXPECT_EQ(text(HKEY_CURRENT_USER, "Control Panel\\Desktop", "Wallpaper"), "");
    g_object_unref(settings);
}

TEST_F(Registry, WithoutTheGnomeSchemasTheDefaultsStandAlone)
{
    // A process of its own, so that GIO looks for its schemas afresh: none are installed in its data folders.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string empty = files_.folder("no-schemas");
    const char* before = std::getenv("XDG_DATA_DIRS");
    // Copied into a string because setenv below may invalidate the pointer from getenv.
    std::string saved = before ? before : "";
    setenv("XDG_DATA_DIRS", empty.c_str(), 1);
    setenv("XDG_DATA_HOME", empty.c_str(), 1);
    unsetenv("GSETTINGS_SCHEMA_DIR");
    // In this style the child process starts the test over, so SetUp and the changes above also
    // take place there before GIO first looks for schemas. The result travels back as the exit
    // code, 0 when all three defaults match.
    EXPECT_EXIT(
        {
            reload();
            bool ok = text(HKEY_CURRENT_USER, "Control Panel\\Colors", "Background") == "58 110 165" &&
                      text(HKEY_CURRENT_USER, "Control Panel\\Desktop", "Wallpaper").empty() &&
                      text(HKEY_CURRENT_USER, "Control Panel\\Desktop", "WallpaperStyle") == "0";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    if (before)
        setenv("XDG_DATA_DIRS", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_DIRS");
}

// Registry files named in the environment and the GNOME wallpaper are read only when they are regular files: a
// FIFO in their place is passed over at once (the rest of the registry still loads), never waited for.
TEST_F(Registry, FifosInPlaceOfItsFilesArePassedOver)
{
    const std::string fifo_reg = files_.file("pipe.reg");
    const std::string fifo_picture = home_.file("picture.png");
    ASSERT_TRUE(zmvo_test::make_fifo(fifo_reg));
    ASSERT_TRUE(zmvo_test::make_fifo(fifo_picture));
    // Both watchers exist before reload(), so a reader stuck on either pipe shows up in fired()
    // below.
    zmvo_test::FifoWatchdog reg_watch(fifo_reg, 10000), picture_watch(fifo_picture, 10000);
    const std::string later =
        files_.write("later.reg", std::string(kHeader) + "[HKEY_CURRENT_USER\\Test]\n\"a\"=\"b\"\n");
    // The FIFO is listed first, so that finding the value of the later file proves that loading
    // went on past it.
    setenv("PLATFORM_REGISTRY", (fifo_reg + ":" + later).c_str(), 1);
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.background", TRUE) : nullptr;
    // Stays null when the GNOME schema is absent; the .reg half of the test still runs then.
    GSettings* settings = nullptr;
    if (schema)
    {
        g_settings_schema_unref(schema);
        settings = g_settings_new("org.gnome.desktop.background");
        gchar* uri = g_filename_to_uri(fifo_picture.c_str(), nullptr, nullptr);
        g_settings_set_string(settings, "picture-uri", uri);
        g_settings_set_string(settings, "picture-options", "zoom");
        g_free(uri);
    }
    reload();
    EXPECT_EQ(text(HKEY_CURRENT_USER, "Test", "a"), "b");
    if (settings)
    {
        EXPECT_EQ(text(HKEY_CURRENT_USER, "Control Panel\\Desktop", "Wallpaper"), "");
        // The in-memory settings can outlive this test within the process, so both keys are reset
        // to keep the FIFO from reaching another test.
        g_settings_reset(settings, "picture-uri");
        g_settings_reset(settings, "picture-options");
        g_object_unref(settings);
    }
    EXPECT_FALSE(reg_watch.fired()) << "the registry reader waited on a FIFO";
    EXPECT_FALSE(picture_watch.fired()) << "the wallpaper copy waited on a FIFO";
}
