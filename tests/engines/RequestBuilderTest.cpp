#include "support/RequestBuilder.h"
#include <gtest/gtest.h>

using namespace testing_support;

TEST (RequestBuilder, HoldsEveryParameterAtItsPlainDefault)
{
    const auto request = defaultRequest();
    EXPECT_EQ (request.params.size(), 108u);
    EXPECT_FLOAT_EQ (request.params.at ("texLength"), 4.0f);   // "4 bars"
    EXPECT_FLOAT_EQ (request.params.at ("texPosition"), 0.3f);
    EXPECT_FLOAT_EQ (request.params.at ("texSources"), 1.0f);
    EXPECT_FLOAT_EQ (request.params.at ("slotWeight8"), 1.0f);
    EXPECT_FLOAT_EQ (request.params.at ("slotVolume3"), 0.0f);
}
