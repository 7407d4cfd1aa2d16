/*
 * Checks the parameter count of a default request and spot-checks values, which are stored as
 * plain numbers even where they stand for a choice.
 */
#include "support/RequestBuilder.h"
#include <gtest/gtest.h>

namespace ids = tessilo::ids;

using namespace testing_support;

TEST (RequestBuilder, HoldsEveryParameterAtItsPlainDefault)
{
    const auto request = defaultRequest();
    EXPECT_EQ (request.params.size(), 108u);
    EXPECT_FLOAT_EQ (request.params.at (ids::texLength), 4.0f);   // "4 bars"
    EXPECT_FLOAT_EQ (request.params.at (ids::texPosition), 0.3f);
    EXPECT_FLOAT_EQ (request.params.at (ids::texSources), 1.0f);
    // Slot ids count from 1.
    EXPECT_FLOAT_EQ (request.params.at (ids::slotWeight (8)), 1.0f);
    EXPECT_FLOAT_EQ (request.params.at (ids::slotVolume (3)), 0.0f);
}
