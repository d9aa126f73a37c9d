// The handle-table template: values from its range in order, never reused, stale and foreign values refused,
// a used-up range refused, and the table shared by several threads at once.
#include "common/handle_table.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

using platform::common::HandleRange;
using platform::common::HandleTable;

// Declared but never defined here: the handles are only converted to numbers and compared, never
// dereferenced, so an incomplete type is enough to give the table a pointer type of its own.
struct Token;
using TokenHandle = Token*;

uintptr_t value_of(const void* handle)
{
    return reinterpret_cast<uintptr_t>(handle);
}

TEST(HandleTable, ValuesComeInOrderFromTheRangeAndAreNeverReusedAfterARemove)
{
    // The range reads as first value, last value and step, so the first two adds give 0x1000 and
    // 0x1004.
    HandleTable<TokenHandle, std::string> table(HandleRange{0x1000, 0x1FFF, 4});
    TokenHandle a = table.add("a");
    TokenHandle b = table.add("b");
    EXPECT_EQ(value_of(a), 0x1000u);
    EXPECT_EQ(value_of(b), 0x1004u);
    // The remove comes before the third add on purpose: a table that recycled values would hand
    // 0x1000 out again, while this one goes on from b to 0x1008.
    EXPECT_TRUE(table.remove(a));
    TokenHandle c = table.add("c");
    EXPECT_EQ(value_of(c), 0x1008u) << "a closed value is not handed out again";
    EXPECT_EQ(table.copy(b).value_or("?"), "b");
    EXPECT_EQ(table.copy(c).value_or("?"), "c");
}

TEST(HandleTable, StaleAndForeignValuesNameNothing)
{
    HandleTable<TokenHandle, std::string> table(HandleRange{0x1000, 0x1FFF, 4});
    TokenHandle live = table.add("live");
    TokenHandle closed = table.add("closed");
    ASSERT_TRUE(table.remove(closed));

    // With live at 0x1000 and closed at 0x1004, the next add would give 0x1008. The value 0x1001
    // guards against rounding: (0x1001 - 0x1000) / 4 is 0, which would name the live record if the
    // remainder were ignored. The two outside values lie just past either end of the range.
    struct Case
    {
        const char* name;
        uintptr_t value;
    } cases[] = {
        {"closed", value_of(closed)},    {"null", 0},
        {"between two steps", 0x1001},   {"never handed out yet", 0x1008},
        {"below the range", 0x0FFC},     {"above the range", 0x2000},
        {"all bits set", ~uintptr_t(0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const void* handle = reinterpret_cast<const void*>(c.value);
        EXPECT_FALSE(table.copy(handle).has_value());
        EXPECT_FALSE(table.take(handle).has_value());
        EXPECT_FALSE(table.remove(handle));
        // find_locked needs the lock held by its caller. The guard ends with this pass of the
        // loop, so the next case's copy, take and remove start with the lock free.
        auto guard = table.lock();
        EXPECT_EQ(table.find_locked(handle), nullptr);
    }
    EXPECT_FALSE(table.remove(closed)) << "a second close finds nothing";
    EXPECT_EQ(table.copy(live).value_or("?"), "live") << "refusals leave the live record alone";
}

TEST(HandleTable, AUsedUpRangeRefusesEvenAfterCloses)
{
    // Room for exactly three values, 0x7FFFFFF4, 0x7FFFFFF8 and 0x7FFFFFFC, as the last one is
    // part of the range.
    HandleTable<TokenHandle, int> table(HandleRange{0x7FFFFFF4u, 0x7FFFFFFCu, 4});
    std::vector<TokenHandle> made;
    for (int i = 0; i < 3; ++i)
        made.push_back(table.add(i));
    for (TokenHandle h : made)
        EXPECT_NE(h, nullptr);
    EXPECT_EQ(value_of(made.back()), 0x7FFFFFFCu) << "the last value of the range is used";
    EXPECT_EQ(table.add(3), nullptr);
    for (TokenHandle h : made)
        EXPECT_TRUE(table.remove(h));
    EXPECT_EQ(table.add(4), nullptr) << "closing frees records, not values";
}

TEST(HandleTable, TakenRecordsLeaveTheTableWhole)
{
    HandleTable<TokenHandle, std::shared_ptr<int>> table(HandleRange{0x100, 0x1FF, 1});
    auto object = std::make_shared<int>(7);
    TokenHandle h = table.add(object);
    // One count is the local pointer, the other the table's record, so the count shows who still
    // owns the object.
    EXPECT_EQ(object.use_count(), 2);
    std::optional<std::shared_ptr<int>> taken = table.take(h);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(**taken, 7);
    EXPECT_EQ(object.use_count(), 2) << "the table holds it no longer; the caller does";
    taken.reset();
    EXPECT_EQ(object.use_count(), 1);
}

TEST(HandleTable, RecordsWorkedOnInPlaceUnderTheLockStayPut)
{
    HandleTable<TokenHandle, std::string> table(HandleRange{0x100, 0xFFFF, 1});
    // Held to the end of the test, hence only the _locked calls below. It also keeps the record
    // pointer meaningful between them.
    auto guard = table.lock();
    TokenHandle first = table.add_locked("first");
    std::string* record = table.find_locked(first);
    ASSERT_NE(record, nullptr);
    // Enough adds to make a container that stores its records in one block reallocate, which would
    // leave the pointer dangling.
    for (int i = 0; i < 1000; ++i)
        table.add_locked(std::to_string(i));
    EXPECT_EQ(table.find_locked(first), record) << "adding others never moves a record";
    *record += " changed";
    // The edit went through the pointer, so finding the new text and not the old one shows that it
    // names the stored record, not a copy. The other records are "0" to "999" and cannot match
    // either text.
    EXPECT_TRUE(table.any_locked([](const std::string& s) { return s == "first changed"; }));
    EXPECT_FALSE(table.any_locked([](const std::string& s) { return s == "first"; }));
}

TEST(HandleTable, ThreadsAddingLookingUpAndClosingAtOnceGetDistinctValues)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 2000;
    HandleTable<TokenHandle, int> table(HandleRange{0x60000004u, 0x6FFFFFFCu, 4});
    std::vector<std::vector<TokenHandle>> kept(kThreads);
    // Each thread writes only its own element here and in kept, so neither vector needs a lock
    // while the threads run.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
            {
                const int tag = t * kPerThread + i;
                TokenHandle h = table.add(tag);
                if (h == nullptr || table.copy(h).value_or(-1) != tag)
                    ++wrong[t];
                // Every other one is closed at once, so closes race with the other threads' adds.
                if (i % 2 == 0)
                {
                    if (!table.remove(h) || table.copy(h).has_value())
                        ++wrong[t];
                }
                else
                    kept[t].push_back(h);
            }
        });
    // Everything below reads what the threads wrote, so all of them must be joined first.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(std::count_if(wrong.begin(), wrong.end(), [](int n) { return n != 0; }), 0);

    std::set<uintptr_t> values;
    for (int t = 0; t < kThreads; ++t)
        for (size_t i = 0; i < kept[t].size(); ++i)
        {
            const uintptr_t v = value_of(kept[t][i]);
            EXPECT_EQ((v - 0x60000004u) % 4, 0u);
            values.insert(v);
            // Only odd rounds were kept, so entry i comes from round 2 * i + 1: kept[3][2] must
            // still hold 6000 + 5 = 6005.
            EXPECT_EQ(table.copy(kept[t][i]).value_or(-1), t * kPerThread + int(2 * i + 1));
        }
    // The set drops duplicates, so a repeated value would leave fewer than 8 * 2000 / 2 = 8000.
    EXPECT_EQ(values.size(), size_t(kThreads) * kPerThread / 2) << "no value was handed out twice";
    // The next value follows all of them: none was skipped or repeated.
    EXPECT_EQ(value_of(table.add(0)), 0x60000004u + 4u * kThreads * kPerThread);
}

} // namespace
