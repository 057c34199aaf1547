// The light of the night on the land: dark and cool, but a light surface stays a cool grey instead
// of taking the sky's violet.
#include <gtest/gtest.h>

#ifdef WILDACRE_HAS_SDL
#include "platform/backend/gles/Sky.h"

TEST(NightLight, SnowStaysACoolGreyAtNight) {
    const Vec3 daySky(0.56f, 0.79f, 0.94f);
    const Vec3 snow(0.949f, 0.961f, 0.969f);
    const Vec3 noon = LitColor(SkyFor(Vec3(0.0f, -1.0f, 0.0f), Vec3(1.0f), 1.0f, daySky), snow, Maths::Up);
    // The sun well below the horizon, then just below it.
    for (const Vec3& sunForward :
         {Maths::Normalize(Vec3(0.3f, 0.8f, 0.2f)), Maths::Normalize(Vec3(0.3f, 0.1f, 0.9f))}) {
        SCOPED_TRACE(sunForward.y);
        const Vec3 lit = LitColor(SkyFor(sunForward, Vec3(1.0f), 1.0f, daySky), snow, Maths::Up);
        EXPECT_LT(lit.x + lit.y + lit.z, 0.75f * (noon.x + noon.y + noon.z)) << "night is darker";
        // Cool: blue leads and green keeps up with red (lavender has red over green), and blue leads
        // by no more than a cool grey's.
        EXPECT_GE(lit.z, lit.x);
        EXPECT_GE(lit.y, lit.x);
        EXPECT_LE(lit.z, 1.5f * lit.x) << lit.x << ", " << lit.y << ", " << lit.z;
    }
}
#endif
