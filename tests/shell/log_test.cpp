// The log: nothing while disabled, one whole line per trace with its time stamp, long messages cut.
#include "support/temp_folder.h"
#include "shell/zmvoLog.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <thread>
#include <vector>

using zmvo_test::file_exists;
using zmvo_test::read_text;
using zmvo_test::TempFolder;

namespace
{
// Puts a log writing into a temporary folder in place of the program's one for the test's duration.
class LogFile : public ::testing::Test
{
  protected:
    // Trace is called without an object and writes through whatever log swLog points to, so
    // swapping the pointer is enough to redirect it. The new log starts disabled, and a test that
    // expects output has to enable it first.
    void SetUp() override
    {
        m_pSaved = swLog;
        m_pLog = new zmvoLog(path().c_str());
        swLog = m_pLog;
    }
    void TearDown() override
    {
        // The pointer goes back before the delete, so swLog does not refer to a destroyed log.
        swLog = m_pSaved;
        delete m_pLog;
    }
    std::string path() const
    {
        return folder.file("zibnmavo.log");
    }
    // Splits the file at line feeds. A final piece without a line feed still counts as a line,
    // while a line feed at the very end adds no empty one: "a\nb" and "a\nb\n" both give two
    // lines.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> result;
        std::string text = read_text(path());
        size_t start = 0;
        while (start < text.size())
        {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            result.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return result;
    }
    // Outlives the log, which TearDown deletes before the fixture's members are destroyed.
    TempFolder folder;
    zmvoLog* m_pLog = nullptr;
    zmvoLog* m_pSaved = nullptr;
};

// Matches exactly 23 characters: 10 for the date, a blank, 8 for the time, then a point and three
// digits.
const std::regex kTimeStamp("[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}");
} // namespace

TEST_F(LogFile, DisabledLogTouchesNoFile)
{
    EXPECT_FALSE(m_pLog->IsEnabled());
    zmvoLog::Trace("zmvoEngine::mainProc() -> %d", 1);
    EXPECT_FALSE(file_exists(path()));
}

TEST_F(LogFile, LineIsTimeTabMessageLineFeed)
{
    m_pLog->SetEnabled(true);
    zmvoLog::Trace("zmvoEngine::mainProc() -> %d icons, %s", 42, "ok");
    zmvoLog::Trace("DoInit() <- Direct3DCreate9() done.");
    std::string text = read_text(path());
    // The groups only fix the length and the character set of the stamps; their exact form is
    // checked afterwards. Since the whole text must match, extra output around the two lines fails
    // too.
    std::regex line("([0-9/: .]{23})\tzmvoEngine::mainProc\\(\\) -> 42 icons, ok\n"
                    "([0-9/: .]{23})\tDoInit\\(\\) <- Direct3DCreate9\\(\\) done\\.\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, line)) << text;
    EXPECT_TRUE(std::regex_match(match[1].str(), kTimeStamp)) << match[1];
    EXPECT_TRUE(std::regex_match(match[2].str(), kTimeStamp)) << match[2];
}

TEST_F(LogFile, TimeStampIsTheLocalTime)
{
    char stamp[64];
    SYSTEMTIME before;
    GetLocalTime(&before);
    int length = zmvoLog::FormatTimestamp(stamp);
    EXPECT_EQ(length, 23);
    EXPECT_TRUE(std::regex_match(std::string(stamp), kTimeStamp)) << stamp;
    char year_month_day[16];
    wsprintfA(year_month_day, "%u/%02u/%02u", before.wYear, before.wMonth, before.wDay);
    // The date can only differ when midnight passed between the two readings.
    if (before.wHour != 23 || before.wMinute != 59)
    {
        EXPECT_EQ(std::string(stamp, 10), year_month_day);
    }
}

TEST_F(LogFile, LongMessageIsCutAndLacksItsLineFeed)
{
    m_pLog->SetEnabled(true);
    std::string message(5000, 'x');
    zmvoLog::Trace("%s", message.c_str());
    std::string text = read_text(path());
    // 23 characters of time stamp, one tab and 999 of the 5000 x's make 1023.
    ASSERT_EQ(text.size(), 1023u);
    EXPECT_EQ(text[23], '\t');
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(text.substr(24), std::string(1023 - 24, 'x'));
}

TEST_F(LogFile, LinesOfTwoThreadsNeverMix)
{
    m_pLog->SetEnabled(true);
    const int kLines = 300;
    // The longest line has 239 characters before its line feed, well below the 1023 at which a
    // message is cut, so each keeps its line feed.
    auto writer = [&](const char* who) {
        for (int i = 0; i < kLines; ++i)
            zmvoLog::Trace("%s line %d %s", who, i, std::string(200, who[0]).c_str());
    };
    std::thread a(writer, "alpha");
    std::thread b(writer, "bravo");
    a.join();
    b.join();
    std::vector<std::string> all = lines();
    ASSERT_EQ(all.size(), 2u * kLines);
    std::regex whole("[0-9/: .]{23}\t(alpha|bravo) line ([0-9]+) (a{200}|b{200})");
    std::set<std::string> seen;
    for (const std::string& line : all)
    {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, whole)) << line;
        // The filler repeats the first letter of the writer's name, so an "alpha" line ending in
        // b's would reveal a mix.
        EXPECT_EQ(match[1].str()[0], match[3].str()[0]);
        // Name and number together identify a line, so 600 different keys mean that none was lost
        // or written twice.
        seen.insert(match[1].str() + match[2].str());
    }
    EXPECT_EQ(seen.size(), 2u * kLines);
}

TEST_F(LogFile, UnopenableFileDropsTheLineQuietly)
{
    zmvoLog log(folder.file("missing/folder/zibnmavo.log").c_str());
    log.SetEnabled(true);
    swLog = &log;
    zmvoLog::Trace("dropped %d", 1);
    // The local log dies with this test, so the fixture's log must be back in swLog before then.
    swLog = m_pLog;
    EXPECT_FALSE(file_exists(folder.file("missing")));
}

TEST(LogPath, IsZibnmavoLogInTheProgramsFolder)
{
    char module[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(NULL, module, MAX_PATH), 0u);
    std::string path = module;
    zmvoLog log;
    // The + 1 keeps the slash in the folder part.
    EXPECT_EQ(std::string(log.GetFileName()), path.substr(0, path.rfind('/') + 1) + "zibnmavo.log");
    EXPECT_FALSE(log.IsEnabled());
}

TEST(LogInstance, IsMadeOnceOnFirstUse)
{
    zmvoLog* saved = swLog;
    // With the pointer empty, GetInstance has to create a log, which the test then owns and
    // deletes.
    swLog = NULL;
    zmvoLog* first = zmvoLog::GetInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(zmvoLog::GetInstance(), first);
    EXPECT_EQ(swLog, first);
    EXPECT_FALSE(first->IsEnabled());
    delete first;
    swLog = saved;
}
