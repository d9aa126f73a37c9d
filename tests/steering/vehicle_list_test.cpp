// The vehicle list: registration, the selection cycle and its 16-bit index, and the program-wide holder.
#include "steering/zmvoVehicle.h"
#include "steering/zmvoVehicleList.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Follows a list that holds vehicles by plain pointer. SelectNext moves the index and then takes
// the selected pointer from it, so the tests call it repeatedly and record the pointer after each
// step. Others drive the index past its 16-bit range, or count destructor calls to show that the
// vehicles outlive the list and its holder.
std::vector<zmvoVehicle*> Selections(zmvoVehicleList& list, int calls)
{
    std::vector<zmvoVehicle*> seen;
    for (int i = 0; i < calls; ++i)
    {
        list.SelectNext();
        seen.push_back(list.m_pSelectedVehicle);
    }
    return seen;
}

TEST(VehicleList, StartsEmpty)
{
    const zmvoVehicleList list;
    EXPECT_TRUE(list.m_vVehicles.empty());
    EXPECT_EQ(list.m_pSelectedVehicle, nullptr);
    EXPECT_EQ(list.m_sSelectedIndex, 0);
}

TEST(VehicleList, SelectionCycles)
{
    zmvoVehicle p, q, r;
    struct Case
    {
        const char* name;
        std::vector<zmvoVehicle*> registered;
        std::vector<zmvoVehicle*> expected;
    };
    // The index advances before it is used, so from 0 the first call picks entry 1. In the row
    // registered twice the entries are p, q, p, hence q, p, p and round again.
    const Case cases[] = {
        {"three: starts at the second", {&p, &q, &r}, {&q, &r, &p, &q, &r, &p, &q}},
        {"one: always that one", {&p}, {&p, &p, &p}},
        {"none: nothing selected", {}, {nullptr, nullptr, nullptr}},
        {"twice registered: visited twice", {&p, &q, &p}, {&q, &p, &p, &q, &p, &p}},
        {"two", {&p, &q}, {&q, &p, &q, &p}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        zmvoVehicleList list;
        for (zmvoVehicle* v : c.registered)
            list.Add(v);
        ASSERT_EQ(list.m_vVehicles, c.registered);
        EXPECT_EQ(Selections(list, static_cast<int>(c.expected.size())), c.expected);
        if (c.registered.empty())
        {
            EXPECT_EQ(list.m_sSelectedIndex, 0);
        }
    }
}

TEST(VehicleList, SelectionSurvivesTheSixteenBitIndex)
{
    // More vehicles than the index can count: after index 32767 it wraps negative and starts again at 0.
    zmvoVehicle first, other;
    zmvoVehicleList list;
    list.Add(&first);
    // The entries run to index 32769, so the return to 0 cannot come from reaching the end of the
    // list: 32767 + 1 becomes -32768, which would read before the first entry.
    for (int i = 1; i < 32770; ++i)
        list.Add(&other);
    for (int i = 0; i < 32767; ++i)
        list.SelectNext();
    EXPECT_EQ(list.m_sSelectedIndex, 32767);
    list.SelectNext();
    EXPECT_EQ(list.m_sSelectedIndex, 0);
    EXPECT_EQ(list.m_pSelectedVehicle, &first);
}

TEST(VehicleList, EmptyListKeepsAnEarlierSelection)
{
    zmvoVehicle p;
    zmvoVehicleList list;
    // Set by hand and never registered, so it survives only if SelectNext leaves the pointer alone
    // on an empty list.
    list.m_pSelectedVehicle = &p;
    list.SelectNext();
    EXPECT_EQ(list.m_pSelectedVehicle, &p);
    EXPECT_EQ(list.m_sSelectedIndex, 0);
}

// Counts its own destruction, to see that the list deletes none of its vehicles.
class CountedVehicle : public zmvoVehicle
{
  public:
    explicit CountedVehicle(int& deaths) : m_deaths(deaths) {}
    ~CountedVehicle() override
    {
        ++m_deaths;
    }

  private:
    // The counter must outlive the vehicle, so the tests declare it first.
    int& m_deaths;
};

TEST(VehicleList, DeletingTheListLeavesTheVehicles)
{
    int deaths = 0;
    std::unique_ptr<CountedVehicle> a(new CountedVehicle(deaths)), b(new CountedVehicle(deaths));
    zmvoVehicleList* list = new zmvoVehicleList;
    list->Add(a.get());
    list->Add(b.get());
    // Registered twice, so a list that deleted its entries would delete this one twice.
    list->Add(a.get());
    delete list;
    EXPECT_EQ(deaths, 0);
    a->SetSpeed(2.0f); // still alive and usable
    EXPECT_EQ(a->GetSpeed(), 2.0f);
}

TEST(VehicleList, ProgramWideHolder)
{
    ASSERT_NE(swVehicleList.Get(), nullptr) << "made during static initialisation";
    EXPECT_TRUE(swVehicleList->m_vVehicles.empty()) << "nothing registers before the engine starts";
    EXPECT_EQ(swVehicleList->m_pSelectedVehicle, nullptr);

    zmvoVehicle v;
    swVehicleList->Add(&v);
    EXPECT_EQ(swVehicleList.Get()->m_vVehicles.size(), 1u);
    // The program-wide list outlives v, and without this it would keep a dangling pointer for
    // whatever runs next.
    swVehicleList->m_vVehicles.clear();

    // Emptied at exit through the list's virtual destructor; the vehicles registered in it stay.
    int deaths = 0;
    CountedVehicle registered(deaths);
    {
        // The inner block ends the holder before deaths is read, while the vehicle is still alive.
        zmvoHolder<zmvoVehicleList> holder(new zmvoVehicleList);
        holder->Add(&registered);
    }
    EXPECT_EQ(deaths, 0);
}
} // namespace
