// The content index the build makes its pictures and sounds from, read once for every test that
// asks what it lists.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ContentIndex.h"

inline const ContentIndex& ShippedContentIndex()
{
    static ContentIndex index;
    static bool read = false;
    if (!read) {
        std::string error;
        read = ReadContentIndex(KESTRIN_CONTENT_INDEX, index, error);
        EXPECT_TRUE(read) << error;
    }
    return index;
}
