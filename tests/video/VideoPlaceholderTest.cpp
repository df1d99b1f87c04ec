#include "video/VideoReader.h"

#include <gtest/gtest.h>

// Replaced by the reader's own tests.
TEST(VideoPlaceholder, OpeningSaysWhy)
{
    EXPECT_TRUE(quarvane::video::librariesMissing().has_value());
}
