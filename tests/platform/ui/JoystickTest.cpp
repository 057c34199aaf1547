/*
 * Pushes an on-screen joystick with touches, the mouse and the test driver's hold, then reads back
 * its axes and the position of its handle. The expected axes are the pointer's offset from the
 * centre divided by the reach, shortened to length 1 beyond the rim. The tests also cover which
 * finger owns the stick and how it returns to zero when released or disabled.
 */
#include "platform/ui/Joystick.h"

#include "UiTestKit.h"

#include <gtest/gtest.h>

namespace {

class JoystickTest : public UiTest {
protected:
    JoystickTest() {
        SceneObject* canvas = MakeCanvas("Interface");
        // 300 units across in the bottom-left corner: a reach of 150 units.
        SceneObject* background = MakeElement("Joystick", canvas, Vec2(0.0f), {100, 100}, {300, 300});
        // Anchored at the background's centre with no offset, so its anchored position is directly
        // its displacement from rest.
        SceneObject* knob = MakeElement("Handle", background, Vec2(0.5f), Vec2(0.0f), {120, 120});
        joystick = background->AddComponent<Joystick>();
        joystick->handle = knob->GetComponent<RectTransform>();
    }

    // The background starts at 100 and is 300 wide, so its middle is 100 + 150 = 250 on both axes.
    // On the 1920 x 1080 screen one canvas unit is one pixel.
    Vec2 Centre() const { return {250, 250}; }

    Joystick* joystick = nullptr;
};

TEST_F(JoystickTest, AxesFollowTheFingerWithinTheRimAndStayOnItBeyond) {
    struct Case {
        const char* what;
        Vec2 fingerOffset; // screen pixels from the centre
        Vec2 expected;
    };
    // 75 pixels of a reach of 150 give 0.5. The diagonal (300, 300) is about 424 long and is
    // scaled to length 1, giving 0.7071 per axis; limiting each axis by itself would give (1, 1),
    // which is longer than the rim allows.
    const Case cases[] = {
        {"at rest under the finger", {0, 0}, {0, 0}},
        {"half way right", {75, 0}, {0.5f, 0}},
        {"on the rim, down", {0, -150}, {0, -1}},
        {"past the rim, left", {-600, 0}, {-1, 0}},
        {"past the rim on a diagonal", {300, 300}, {0.70710678f, 0.70710678f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        driver.TouchDown(0, Centre());
        driver.TouchMove(0, Centre() + c.fingerOffset);
        EXPECT_TRUE(joystick->IsHeld());
        EXPECT_NEAR(joystick->Horizontal(), c.expected.x, 1e-4f);
        EXPECT_NEAR(joystick->Vertical(), c.expected.y, 1e-4f);
        EXPECT_LE(glm::length(joystick->Direction()), 1.0f + 1e-5f);
        // The handle shows the push, never past the reach.
        const Vec2 handleAt = joystick->handle->AnchoredPosition();
        EXPECT_NEAR(handleAt.x, c.expected.x * 150.0f, 1e-2f);
        EXPECT_NEAR(handleAt.y, c.expected.y * 150.0f, 1e-2f);

        // Letting go in every pass starts the next case from rest, and both the axes and the
        // handle must return to exactly zero.
        driver.TouchUp(0, Centre() + c.fingerOffset);
        EXPECT_FALSE(joystick->IsHeld());
        EXPECT_EQ(joystick->Direction(), Vec2(0.0f));
        EXPECT_EQ(joystick->handle->AnchoredPosition(), Vec2(0.0f));
    }
}

TEST_F(JoystickTest, FirstFingerKeepsTheStickAndTheMouseWorksOnADesktop) {
    driver.TouchDown(1, Centre());
    driver.TouchMove(1, Centre() + Vec2(150, 0));
    driver.TouchDown(2, Centre() + Vec2(0, 100)); // a second finger lands on the stick too
    // Had the stick followed this finger, the vertical axis would read -1 and the horizontal 0.
    driver.TouchMove(2, Centre() + Vec2(0, -150));
    EXPECT_NEAR(joystick->Horizontal(), 1.0f, 1e-4f);
    EXPECT_NEAR(joystick->Vertical(), 0.0f, 1e-4f);
    // Lifting the finger that does not own the stick must not end the first finger's hold.
    driver.TouchUp(2, Centre());
    EXPECT_TRUE(joystick->IsHeld());
    driver.TouchUp(1, Centre());
    EXPECT_FALSE(joystick->IsHeld());

    driver.MouseDown(Centre());
    driver.MouseMove(Centre() + Vec2(0, 75));
    EXPECT_NEAR(joystick->Vertical(), 0.5f, 1e-4f);
    driver.MouseUp(Centre() + Vec2(0, 75));
    EXPECT_EQ(joystick->Direction(), Vec2(0.0f));
}

TEST_F(JoystickTest, DriverHoldsTheStickAcrossFramesUntilReleased) {
    ASSERT_TRUE(driver.HoldJoystick(*joystick, {0.0f, 1.0f}));
    world.Frames(30);
    EXPECT_NEAR(joystick->Vertical(), 1.0f, 1e-4f);
    // Aims the stick anew without a release in between; the earlier upward push must not linger in
    // the vertical axis.
    ASSERT_TRUE(driver.HoldJoystick(*joystick, {-0.5f, 0.0f}));
    EXPECT_NEAR(joystick->Horizontal(), -0.5f, 1e-4f);
    EXPECT_NEAR(joystick->Vertical(), 0.0f, 1e-4f);
    driver.ReleaseJoystick();
    EXPECT_EQ(joystick->Direction(), Vec2(0.0f));
}

TEST_F(JoystickTest, DisablingTheStickReleasesIt) {
    driver.TouchDown(0, Centre());
    driver.TouchMove(0, Centre() + Vec2(150, 0));
    // The finger is still down here, so the reset has to come from the disabling and not from a
    // touch ending. The late lift after reactivation must leave the stick free.
    joystick->Object()->SetActive(false);
    EXPECT_EQ(joystick->Direction(), Vec2(0.0f));
    joystick->Object()->SetActive(true);
    driver.TouchUp(0, Centre());
    EXPECT_FALSE(joystick->IsHeld());
}

} // namespace
