/*
 * Checks that a static set reads its caller's x and y arrays in place, so several sets can share
 * one x array, and that reads past the end give 0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "chartkit/QCStaticData.h"

using rvk::chartkit::QCStaticData;

TEST(QCStaticDataTest, SetsShareOneXArrayAndSeeTheirBuffersChange) {
    std::vector<float> x{0.0f, 1.0f / 60, 2.0f / 60, 3.0f / 60};
    std::vector<float> bler{1, 2, 3, 4};
    std::vector<float> e32{0, 0, 0, 0};
    QCStaticData a("BLER", x, bler);
    QCStaticData b("E32", x, e32);

    EXPECT_EQ(a.GetName(), "BLER");
    EXPECT_EQ(a.GetPointCount(), 4u);
    // Equal addresses prove the sharing; equal values would hold for copies too.
    EXPECT_EQ(a.XData(), b.XData());
    EXPECT_FLOAT_EQ(b.GetX(2), 2.0f / 60);

    // A graph refills its y buffer in place; the set shows the new values.
    e32[3] = 42.0f;
    x[1] = 0.5f;
    EXPECT_EQ(b.GetY(3), 42.0f);
    EXPECT_EQ(a.GetX(1), 0.5f);
    EXPECT_EQ(b.GetX(1), 0.5f);
    EXPECT_EQ(a.GetY(0), 1.0f);
}

TEST(QCStaticDataTest, PointCountIsTheShorterArrayAndReadsStayInside) {
    std::vector<float> x(5940, 0.0f);
    std::vector<float> y{1, 2, 3};
    QCStaticData set("REF", x, y);
    EXPECT_EQ(set.GetPointCount(), 3u);
    EXPECT_EQ(set.GetY(2), 3.0f);
    EXPECT_EQ(set.GetY(3), 0.0f);
    EXPECT_EQ(set.GetX(5939), 0.0f);

    // With no x values the count is 0, so GetY(0) gives 0 although y[0] is 1.
    QCStaticData empty("none", {}, y);
    EXPECT_EQ(empty.GetPointCount(), 0u);
    EXPECT_EQ(empty.GetY(0), 0.0f);
}
