// The toolbox's own promises that a careless change would break silently in every test that leans on them: what is
// made is removed, what is changed is put back, one seed gives one herd.
#include "support/environment.h"
#include "support/fixture_desktop.h"
#include "support/herd_scene.h"
#include "support/pixels.h"
#include "support/temp_folder.h"
#include "win32/shell/shell_windows.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace
{

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "(unset)";
}

TEST(TempFolder, GoesWithEverythingInItReadOnlyAndUnreadableFoldersToo)
{
    std::string path;
    {
        zmvo_test::TempFolder folder;
        path = folder.path();
        ASSERT_FALSE(path.empty());
        const std::string deep = folder.write("a/b/c.txt", "text");
        EXPECT_EQ(zmvo_test::read_text(deep), "text");
        folder.write("locked/inner/file", "x");
        ASSERT_EQ(chmod(folder.file("locked/inner").c_str(), 0500), 0);
        ASSERT_EQ(chmod(folder.file("locked").c_str(), 0000), 0);
        ASSERT_EQ(chmod(folder.file("a/b/c.txt").c_str(), 0400), 0);
    }
    EXPECT_FALSE(zmvo_test::file_exists(path)) << path;
}

TEST(TempFolder, OneStillAliveWhenTheProcessExitsGoesToo)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    zmvo_test::TempFolder base;
    ASSERT_FALSE(base.path().empty());
    zmvo_test::ScopedEnvironment environment;
    environment.set("TMPDIR", base.path());
    EXPECT_EXIT(
        {
            // As a death test's fixture or a program path that calls exit leaves it: never destroyed, though
            // still referenced (a leak checker at exit has nothing to say about it).
            static zmvo_test::TempFolder* left = new zmvo_test::TempFolder;
            left->write("inner/file", "x");
            std::exit(left->path().empty() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(std::filesystem::is_empty(base.path()));
}

TEST(ScopedEnvironment, PutsBackWhatItFoundInReverseOrder)
{
    setenv("ZMVO_TOOLBOX_SET", "before", 1);
    unsetenv("ZMVO_TOOLBOX_UNSET");
    {
        zmvo_test::ScopedEnvironment environment;
        environment.set("ZMVO_TOOLBOX_SET", "first");
        environment.set("ZMVO_TOOLBOX_SET", "second");
        environment.unset("ZMVO_TOOLBOX_SET");
        environment.set("ZMVO_TOOLBOX_UNSET", "now set");
        EXPECT_EQ(variable("ZMVO_TOOLBOX_SET"), "(unset)");
        EXPECT_EQ(variable("ZMVO_TOOLBOX_UNSET"), "now set");
    }
    EXPECT_EQ(variable("ZMVO_TOOLBOX_SET"), "before");
    EXPECT_EQ(variable("ZMVO_TOOLBOX_UNSET"), "(unset)");
    unsetenv("ZMVO_TOOLBOX_SET");
}

TEST(FixtureDesktop, ShowsItsItemsInNameOrderWhileItLivesAndLeavesNoTraceBehind)
{
    const std::string home = variable("HOME"), registry = variable("PLATFORM_REGISTRY");
    const size_t before = platform::win32::listview::desktop_entries().size();
    {
        zmvo_test::FixtureDesktop desktop;
        EXPECT_NE(variable("HOME"), home);
        desktop.make_desktop(12);
        const std::vector<platform::win32::listview::DesktopEntry> entries =
            platform::win32::listview::desktop_entries();
        ASSERT_EQ(entries.size(), 12u);
        EXPECT_EQ(entries.front().text, "Item 000");
        EXPECT_EQ(entries.back().text, "Item 011");
    }
    EXPECT_EQ(variable("HOME"), home);
    EXPECT_EQ(variable("PLATFORM_REGISTRY"), registry);
    EXPECT_EQ(platform::win32::listview::desktop_entries().size(), before);
}

TEST(BlendWeight, PlacesAColourOnTheLineFromOneColourToAnotherOrOffIt)
{
    const zmvo_test::Rgb key{58, 110, 165}, white{255, 255, 255};
    struct Case
    {
        zmvo_test::Rgb pixel;
        int weight;
    };
    const Case cases[] = {
        {key, 0},
        {white, 255},
        {{157, 183, 210}, 128}, // half-way, rounded as an 8-bit blend rounds
        {{157, 183, 211}, 128}, // a level off on a channel is still the blend
        {{157, 183, 213}, -1},  // three levels off is another colour
        {{255, 255, 0}, -1},    // yellow: not between the two
        {{40, 100, 160}, -1},   // beyond the key
    };
    for (const Case& c : cases)
        EXPECT_EQ(zmvo_test::blend_weight(c.pixel, key, white), c.weight)
            << c.pixel.r << "," << c.pixel.g << "," << c.pixel.b;
    EXPECT_EQ(zmvo_test::blend_weight({10, 20, 30}, {10, 20, 30}, {10, 20, 30}), 0);
    EXPECT_EQ(zmvo_test::blend_weight({11, 20, 40}, {10, 20, 30}, {10, 20, 30}), -1);
}

TEST(HerdScene, OneSeedGivesOneHerdAndAnotherSeedAnother)
{
    const zmvo_test::HerdScene a(25, 7), b(25, 7), c(25, 8);
    ASSERT_EQ(a.list.m_vVehicles.size(), 25u);
    bool all_same = true, all_inside = true, any_different = false;
    for (size_t i = 0; i < 25; ++i)
    {
        const Vec3 pa = a.owned[i]->GetPosition(), pb = b.owned[i]->GetPosition(), pc = c.owned[i]->GetPosition();
        all_same = all_same && pa == pb && a.owned[i]->GetForward() == b.owned[i]->GetForward();
        any_different = any_different || !(pa == pc);
        all_inside = all_inside && std::abs(pa.x) <= 512.0f && std::abs(pa.z) <= 384.0f && pa.y == 0.0f;
        EXPECT_EQ(a.list.m_vVehicles[i], a.owned[i].get());
    }
    EXPECT_TRUE(all_same);
    EXPECT_TRUE(any_different);
    EXPECT_TRUE(all_inside);
}

} // namespace
