// The engine object as static initialisation leaves it, and the single-instance guard of its thread.
#include "engine/zmvoEngine.h"
#include "support/temp_folder.h"
#include "shell/zmvoLog.h"

#include <algorithm>
#include <gtest/gtest.h>

using zmvo_test::file_exists;
using zmvo_test::read_text;
using zmvo_test::TempFolder;

TEST(Engine, StartsWithItsInitialValues)
{
    ASSERT_NE(swEngine.Get(), nullptr);
    zmvoEngine engine;
    EXPECT_FLOAT_EQ(engine.m_fAmbientLevel, 1.0f);
    EXPECT_FLOAT_EQ(engine.m_fAmbientStep, 0.0016f);
    EXPECT_EQ(engine.m_hWnd, nullptr);
    EXPECT_EQ(engine.m_hInstance, nullptr);
    EXPECT_FALSE(engine.m_bStop);
}

TEST(Engine, SecondEngineThreadFindsTheMutexAndEnds)
{
    // The mutex's name space is per display: a display string of this test alone keeps other running copies
    // of the program (and parallel tests) out of it.
    const char* saved = std::getenv("DISPLAY");
    std::string saved_display = saved != nullptr ? saved : "";
    std::string own = ":zmvo-engine-test-" + std::to_string(getpid());
    setenv("DISPLAY", own.c_str(), 1);

    TempFolder folder;
    zmvoLog* saved_log = swLog;
    zmvoLog log(folder.file("zibnmavo.log").c_str());
    log.SetEnabled(true);
    swLog = &log;

    HANDLE first = CreateThread(NULL, 0, zmvoEngine::InitialThreadProc, NULL, 0, NULL);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(WaitForSingleObject(first, INFINITE), WAIT_OBJECT_0);
    CloseHandle(first);
    std::string before = file_exists(folder.file("zibnmavo.log")) ? read_text(folder.file("zibnmavo.log")) : "";

    // The first thread's mutex outlives it.
    HANDLE probe = CreateMutexA(NULL, FALSE, "zibnmavo");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(probe);

    EXPECT_EQ(zmvoEngine::InitialThreadProc(NULL), 0u);
    // The second thread adds exactly one line and starts nothing.
    std::string text = read_text(folder.file("zibnmavo.log"));
    ASSERT_EQ(text.compare(0, before.size(), before), 0) << text;
    std::string added = text.substr(before.size());
    EXPECT_NE(added.find("\tzmvoEngine::InitialThreadProc() - zibnmavo already running.\n"), std::string::npos)
        << added;
    EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;

    swLog = saved_log;
    if (saved != nullptr)
        setenv("DISPLAY", saved_display.c_str(), 1);
    else
        unsetenv("DISPLAY");
}
