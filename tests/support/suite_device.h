// One device for a whole test suite, on the standard screen: the model cache keeps its prototypes, with their device
// objects, on the device that first made them, for the rest of the process.
#pragma once
#include "support/d3d9_fixture.h"
#include "support/standard_screen.h"

#include <gtest/gtest.h>

namespace zmvo_test
{

class SuiteDevice : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        use_standard_screen();
        window_ = new D3D9Window;
        opened_ = window_->open(256, 192);
    }
    static void TearDownTestSuite()
    {
        window_->close();
        delete window_;
        window_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(opened_);
    }

    static inline D3D9Window* window_ = nullptr;
    static inline ::testing::AssertionResult opened_ = ::testing::AssertionFailure();
};

} // namespace zmvo_test
