// The refusal tracer: which modules PLATFORM_TRACE turns on, and the line a refusal writes.
#include "common/refusal.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace
{

// The variable is read once per process, so the whole test binary sees this one setting.
const bool kTraceSet = [] { return setenv("PLATFORM_TRACE", "d3d9,physics", 1) == 0; }();

TEST(Refusal, OnlyTheListedModulesAreTraced)
{
    ASSERT_TRUE(kTraceSet);
    struct Case
    {
        const char* module;
        bool traced;
    } cases[] = {{"d3d9", true}, {"physics", true}, {"d3dx9", false}, {"d3d", false}, {"", false}, {nullptr, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.module ? c.module : "(null)");
        EXPECT_EQ(platform::common::tracing(c.module), c.traced);
    }
}

TEST(Refusal, ATracedRefusalWritesOneLineNamingModuleFunctionAndReasonAndKeepsErrno)
{
    errno = 1234;
    testing::internal::CaptureStderr();
    platform::common::report_refusal("d3d9", "SetLight", "index %d is past the last light", 9);
    platform::common::report_refusal("d3dx9", "SetMatrix", "not traced");
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, "platform: d3d9: SetLight refused: index 9 is past the last light\n");
    EXPECT_EQ(errno, 1234);
}

} // namespace
