#include <gtest/gtest.h>

#include "sampler/SampleCompositionTitles.h"

namespace prasket {
namespace {

TEST(SampleCompositionTitles, TagsAndTitles)
{
    EXPECT_EQ(sampleCompositionTag("Linear Dodge (Add)"), 8u);
}

}  // namespace
}  // namespace prasket
