// The frame capture's setting: a directory, and an optional interval after the last colon.
#include "d3d9/diagnostics/frame_capture.h"

#include <gtest/gtest.h>

using platform::d3d9::diagnostics::parse_capture_setting;

TEST(CaptureSetting, DirectoryAndInterval)
{
    const struct
    {
        // Shown through SCOPED_TRACE, so a failed check names its row.
        const char* name;
        // Null stands for a setting that is absent; it must parse just like the empty string.
        const char* value;
        const char* directory;
        // Never 0 in this table: "/tmp/shots:0", ":-4" and ":x" after the directory come back as
        // 1, yet the colon and its text are still cut off. Only a colon with nothing after it
        // stays in the directory.
        unsigned interval;
    } cases[] = {
        {"unset", nullptr, "", 1},
        {"empty", "", "", 1},
        {"directory alone: every frame", "/tmp/shots", "/tmp/shots", 1},
        {"every tenth frame", "/tmp/shots:10", "/tmp/shots", 10},
        {"the last colon splits", "/tmp/a:b:3", "/tmp/a:b", 3},
        {"a trailing colon is part of the directory", "/tmp/shots:", "/tmp/shots:", 1},
        {"zero means every frame", "/tmp/shots:0", "/tmp/shots", 1},
        {"a negative interval means every frame", "/tmp/shots:-4", "/tmp/shots", 1},
        {"no number means every frame", "/tmp/shots:x", "/tmp/shots", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto settings = parse_capture_setting(c.value);
        EXPECT_EQ(c.directory, settings.directory);
        EXPECT_EQ(c.interval, settings.interval);
    }
}
