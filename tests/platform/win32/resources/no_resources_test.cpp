// A program that links no resource table still links, and finds nothing.
#include <windows.h>

#include <gtest/gtest.h>

TEST(NoResources, NothingIsFound)
{
    SetLastError(0);
    EXPECT_EQ(FindResourceA(NULL, MAKEINTRESOURCEA(121), "FILE"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
}
