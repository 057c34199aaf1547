/*
 * Pins down exact results of the small core helpers: price text, rounding, random draws,
 * rotations, vector steps and capped conversions. The tables run row by row under a SCOPED_TRACE,
 * so a failure names its row. Rotated and moved vectors go through ExpectNear, which allows 1e-4
 * on each axis. The random draws share one generator, so those tests seed it first.
 */
#include "core/Maths.h"
#include "core/PriceText.h"
#include "core/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

TEST(PriceText, GroupsDigitsInThreesFromTheRight) {
    struct Case {
        const char* input;
        const char* expected;
    };
    // A comma falls wherever a multiple of three characters is left to its right: "10000000" has
    // eight, so commas follow the second and the fifth.
    const Case cases[] = {
        {"0", "0"},
        {"999", "999"},
        {"1000", "1,000"},
        {"123456", "123,456"},
        {"10000000", "10,000,000"},
        {"", ""},
        // The sign counts as a digit.
        {"-1234", "-1,234"},
        {"-123", "-,123"},
        {"-123456", "-,123,456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(core::StringToPriceText(c.input), c.expected);
    }
    EXPECT_EQ(core::StringToPriceText(2147483647LL), "2,147,483,647");
}

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    struct Case {
        float value;
        int expected;
    };
    // A tie goes to the even side, so 1.5 and 2.5 both give 2. 1e12 does not fit an int and has to
    // come back as the largest one, where a plain cast would be undefined.
    const Case cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2},   {-0.5f, 0}, {-1.5f, -2},
                          {2.4f, 2}, {2.6f, 3}, {-2.6f, -3}, {7.0f, 7},  {1e12f, 2147483647}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Maths::RoundToInt(c.value), c.expected);
    }
}

TEST(RandomDraws, IntegerDrawsExcludeTheUpperBoundAndFloatDrawsIncludeBoth) {
    // The fixed seed repeats the same 2000 draws in every run, so the check on the set below
    // cannot fail by chance.
    Random::Seed(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int n = Random::Range(2, 6);
        ASSERT_GE(n, 2);
        ASSERT_LT(n, 6);
        seen.insert(n);
        const float x = Random::Range(-1.0f, 1.0f);
        ASSERT_GE(x, -1.0f);
        ASSERT_LE(x, 1.0f);
        const float p = Percentage();
        ASSERT_GE(p, 0.01f);
        ASSERT_LE(p, 1.0f);
    }
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4, 5}));
    // An empty integer range gives back its lower bound, although the upper bound is otherwise
    // left out.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(3.0f, 3.0f), 3.0f);
}

TEST(RandomDraws, TheSameSeedGivesTheSameSequence) {
    Random::Seed(42);
    const int a = Random::Range(0, 1000000);
    const float b = Random::Range(0.0f, 1.0f);
    Random::Seed(42);
    EXPECT_EQ(Random::Range(0, 1000000), a);
    EXPECT_EQ(Random::Range(0.0f, 1.0f), b);
}

namespace {
void ExpectNear(const Vec3& actual, const Vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}
} // namespace

TEST(WorldConventions, PositiveYawTurnsForwardTowardsRight) {
    ExpectNear(Maths::Euler(0, 90, 0) * Maths::Forward, {1, 0, 0});
    ExpectNear(Maths::Euler(0, 45, 0) * Maths::Forward, {std::sqrt(0.5f), 0, std::sqrt(0.5f)});
    // Positive pitch tips forward downwards.
    ExpectNear(Maths::Euler(90, 0, 0) * Maths::Forward, {0, -1, 0});
    // Roll first, then pitch, then yaw: rolling 90 then yawing 90 sends the up axis to -x... and
    // forward stays on the yaw.
    const Quat q = Maths::Euler(0, 90, 90);
    ExpectNear(q * Maths::Forward, {1, 0, 0});
    // The roll takes up (0, 1, 0) to (-1, 0, 0); the yaw, which turns +z to +x, then turns -x to
    // +z.
    ExpectNear(q * Maths::Up, {0, 0, 1});
}

TEST(WorldConventions, EulerAnglesRoundTrip) {
    const Vec3 cases[] = {{0, 0, 0}, {30, 45, 0}, {10, 200, 15}, {0, 315, 0}, {300, 10, 350}};
    for (const Vec3& angles : cases) {
        SCOPED_TRACE(angles.y);
        const Quat q = Maths::Euler(angles);
        // Different angle triples can name one rotation, so the rotations are compared and not the
        // angles.
        const Quat back = Maths::Euler(Maths::EulerAngles(q));
        EXPECT_LT(Maths::Angle(q, back), 0.01f);
    }
    ExpectNear(Maths::EulerAngles(Maths::Euler(0, -90, 0)), {0, 270, 0});
}

TEST(VectorHelpers, AnglesMovesAndTurnsStopAtTheirTargets) {
    EXPECT_NEAR(Maths::Angle(Vec3(1, 0, 0), Vec3(-1, 0, 0)), 180.0f, 1e-3f);
    EXPECT_NEAR(Maths::Angle(Vec3(1, 0, 0), Vec3(0, 0, 1)), 90.0f, 1e-3f);
    // A zero vector has no direction; the angle is 0 instead of the NaN that dividing by its
    // length would give.
    EXPECT_EQ(Maths::Angle(Vec3(0), Vec3(1, 0, 0)), 0.0f);

    ExpectNear(Maths::MoveTowards(Vec3(0), Vec3(10, 0, 0), 3), {3, 0, 0});
    ExpectNear(Maths::MoveTowards(Vec3(0), Vec3(1, 0, 0), 3), {1, 0, 0});

    const Quat from = Maths::Identity;
    const Quat to = Maths::Euler(0, 90, 0);
    EXPECT_NEAR(Maths::Angle(Maths::RotateTowards(from, to, 30), from), 30.0f, 1e-2f);
    EXPECT_LT(Maths::Angle(Maths::RotateTowards(from, to, 400), to), 1e-2f);

    EXPECT_EQ(Maths::Lerp(0.0f, 10.0f, 1.5f), 10.0f);
    EXPECT_EQ(Maths::Lerp(0.0f, 10.0f, -1.0f), 0.0f);
    EXPECT_EQ(Maths::Lerp(0.0f, 10.0f, 0.25f), 2.5f);
}

TEST(VectorHelpers, SaturatingConversionCapsInsteadOfOverflowing) {
    EXPECT_EQ(Maths::SaturatingToInt(std::pow(2.0, 40)), 2147483647);
    // Written this way because 2147483648 does not fit an int, even with a minus in front.
    EXPECT_EQ(Maths::SaturatingToInt(-1e30), -2147483647 - 1);
    EXPECT_EQ(Maths::SaturatingToInt(12345.9), 12345);
}
