/*
 * Checks ray casts against box and sphere colliders, both from a screen point through a camera and
 * from a plain origin and direction. Each test starts a headless world, places a few shapes whose
 * faces lie at easily computed distances, casts, and compares the RaycastHit with geometry worked
 * out by hand. The table-driven tests run one cast per row and name the row through SCOPED_TRACE.
 * The later tests cover how soon a changed collider is noticed and how malformed rays are turned
 * down.
 */
#include "PhysicsKit.h"
#include "core/Layers.h"
#include "platform/physics/Physics.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace physics_kit;

namespace {

// A camera 10 units above the origin looking straight down.
Camera* OverheadCamera() {
    SceneObject* object = SceneObject::Create("Camera");
    object->SetPosition(Vec3(0.0f, 10.0f, 0.0f));
    object->SetEulerAngles(Vec3(90.0f, 0.0f, 0.0f));
    return object->AddComponent<Camera>();
}

// A miss leaves hit.object null, so this gives the word "nothing", which the case tables also use
// as an expected name and the failure messages can print safely.
std::string HitName(const RaycastHit& hit) {
    return hit.object != nullptr ? hit.object->Name() : "nothing";
}

} // namespace

TEST(RaycastFromScreen, HitsTheNearestColliderThroughTheTappedPoint) {
    struct Case {
        const char* what;
        int frontLayer;
        bool frontIsTrigger;
        const char* expected;
        // Height of the top face the ray should meet first: 2 for the upper box, 1 when the ray
        // passes through it to the ground box.
        float expectedHeight; // of the hit point
    };
    // A ground box (top at 1) with a second box stacked on it (top at 2), under the tapped point.
    const Case cases[] = {
        {"the upper of two stacked boxes", Layers::Default, false, "Upper", 2.0f},
        {"a trigger volume counts", Layers::Construction, true, "Upper", 2.0f},
        {"the ignore-ray-cast layer is seen through", Layers::IgnoreRaycast, false, "Ground", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessWorld world(OneStepPerFrame());
        Camera* camera = OverheadCamera();
        MakeBox("Ground", Vec3(2.0f, 0.0f, 1.0f));
        SceneObject* upper = MakeBox("Upper", Vec3(2.0f, 1.0f, 1.0f));
        upper->layer = c.frontLayer;
        upper->GetComponent<BoxCollider>()->isTrigger = c.frontIsTrigger;
        MakeBox("Aside", Vec3(-3.0f, 0.0f, 0.0f));
        world.Frames(1);

        // The tapped point lies on the floor; the ray from the camera meets the top at the given height
        // on its way there.
        const Vec3 eye = camera->Object()->Position();
        const Vec3 target(2.2f, 0.0f, 0.9f);
        // The ray drops from height 10 to 0 at the target, so the fraction covered at height h is
        // (10 - h) / 10. For h = 2 that is 0.8, giving (1.76, 2, 0.72), which is still inside the
        // upper box's top face.
        const Vec3 expectedPoint = eye + (target - eye) * ((eye.y - c.expectedHeight) / eye.y);
        const Vec3 screen = camera->WorldToScreenPoint(target);
        RaycastHit hit;
        // Fatal on a miss, because the checks below dereference hit.object.
        ASSERT_TRUE(Physics::RaycastFromScreen(*camera, Vec2(screen.x, screen.y), hit));
        EXPECT_EQ(HitName(hit), c.expected);
        EXPECT_EQ(hit.collider, hit.object->GetComponent<Collider>());
        EXPECT_NEAR(hit.point.x, expectedPoint.x, 1e-3f);
        EXPECT_NEAR(hit.point.y, expectedPoint.y, 1e-3f);
        EXPECT_NEAR(hit.point.z, expectedPoint.z, 1e-3f);
        // Distance counts from the camera's position: 0.8 of the eye-to-target length of about
        // 10.28, so about 8.22 for the upper box.
        EXPECT_NEAR(hit.distance, glm::length(expectedPoint - eye), 1e-3f);
    }
}

TEST(RaycastFromScreen, FindsNothingWhereThereIsNothingOrOnlyTheIgnoreLayer) {
    HeadlessWorld world(OneStepPerFrame());
    Camera* camera = OverheadCamera();
    // Stands directly beneath the camera, so its layer alone must keep it from being hit.
    SceneObject* hidden = MakeBox("Hidden", Vec3(0.0f));
    hidden->layer = Layers::IgnoreRaycast;
    MakeBox("Far", Vec3(30.0f, 0.0f, 0.0f));

    RaycastHit hit;
    EXPECT_FALSE(Physics::RaycastFromScreen(*camera, Vec2(960.0f, 540.0f), hit)) << HitName(hit);
    const Vec3 sky = camera->WorldToScreenPoint(Vec3(-8.0f, 0.0f, 3.0f));
    EXPECT_FALSE(Physics::RaycastFromScreen(*camera, Vec2(sky.x, sky.y), hit)) << HitName(hit);
    // The same hit went through both casts, so neither miss may have left an object in it.
    EXPECT_EQ(hit.object, nullptr);
}

TEST(Raycast, TurnedAndScaledBoxesAreExact) {
    HeadlessWorld world(OneStepPerFrame());
    SceneObject* map = SceneObject::Create("StaticObjects");
    map->SetLocalEulerAngles(Vec3(0.0f, 45.0f, 0.0f));
    // A 3 x 1 x 1 block turned with the map: from above, a long diamond-shaped strip.
    SceneObject* block = MakeBox("Block", Vec3(0.0f), map);
    block->SetLocalScale(Vec3(3.0f, 1.0f, 1.0f));
    // Sine and cosine of 45 degrees. A point (k * h, y, -k * h) lies k units along the block's
    // long axis, so k = 1.4 is over the block and k = 1.6 is past its end at 1.5.
    const float h = std::sqrt(0.5f);

    struct Case {
        const char* what;
        Vec3 origin;
        Vec3 direction;
        bool hits;
        // In world units whatever the direction's length: from height 5 to the top at 1 is 4, even
        // with a direction 7 long.
        float distance;
    };
    const Case cases[] = {
        // The block's long axis runs along (h, 0, -h); its end face lies 1.5 along it.
        {"down onto the far end of the strip", Vec3(1.4f * h, 5.0f, -1.4f * h), Vec3(0, -1, 0), true, 4.0f},
        {"down just past the end", Vec3(1.6f * h, 5.0f, -1.6f * h), Vec3(0, -1, 0), false, 0.0f},
        // Inside the bounding box of the strip but outside the strip itself.
        {"down beside the strip's corner", Vec3(1.0f, 5.0f, 1.0f), Vec3(0, -1, 0), false, 0.0f},
        {"sideways onto the end face", Vec3(5.0f * h, 0.5f, -5.0f * h), Vec3(-h, 0, h), true, 3.5f},
        {"from inside the block", Vec3(0.0f, 0.5f, 0.0f), Vec3(0, 1, 0), false, 0.0f},
        {"a direction of any length", Vec3(0.0f, 5.0f, 0.0f), Vec3(0, -7, 0), true, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        ASSERT_EQ(Physics::Raycast(c.origin, c.direction, hit), c.hits) << HitName(hit);
        if (c.hits) {
            EXPECT_EQ(HitName(hit), "Block");
            EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        }
    }
}

TEST(Raycast, KeepsToTheLengthAndLayersAskedFor) {
    HeadlessWorld world(OneStepPerFrame());
    // The ray runs along z at height 0.5, through the middle of every shape. Unit boxes centred at
    // 5 and 10 show their faces at 4.5 and 9.5, and the sphere's surface begins at 20 - 2 = 18.
    MakeBox("Near", Vec3(0.0f, 0.0f, 5.0f))->layer = Layers::WildAnimal;
    MakeBox("Far", Vec3(0.0f, 0.0f, 10.0f))->layer = Layers::Construction;
    SceneObject* ball = SceneObject::Create("Ball");
    ball->SetPosition(Vec3(0.0f, 0.5f, 20.0f));
    ball->AddComponent<SphereCollider>()->SetRadius(2.0f);

    struct Case {
        const char* what;
        float maxDistance;
        // One bit per layer, so 1 << layer selects a single layer and 0 selects none.
        int mask;
        const char* expected;
        float distance;
    };
    const Case cases[] = {
        {"all layers", Physics::Infinity, Physics::AllLayers, "Near", 4.5f},
        {"too short", 4.4f, Physics::AllLayers, "nothing", 0.0f},
        {"just long enough", 4.5f, Physics::AllLayers, "Near", 4.5f},
        {"constructions only", Physics::Infinity, 1 << Layers::Construction, "Far", 9.5f},
        {"the default layer: the sphere", Physics::Infinity, 1 << Layers::Default, "Ball", 18.0f},
        {"no layer", Physics::Infinity, 0, "nothing", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        const bool met = Physics::Raycast(Vec3(0.0f, 0.5f, 0.0f), Vec3(0, 0, 1), hit, c.maxDistance, c.mask);
        EXPECT_EQ(HitName(hit), c.expected);
        // Wrapped in std::string so that the text is compared and not the pointers.
        EXPECT_EQ(met, std::string(c.expected) != "nothing");
        if (met) {
            EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        }
    }
}

TEST(Raycast, SeesCollidersAddedMovedAndRemoved) {
    HeadlessWorld world(OneStepPerFrame());
    SceneObject* box = MakeBox("Box", Vec3(0.0f));
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast(Vec3(0, 5, 0), Vec3(0, -1, 0), hit)) << "added, before any step";

    box->SetPosition(Vec3(10.0f, 0.0f, 0.0f));
    // Makes the move visible to the next cast without running a step.
    Physics::SyncTransforms();
    EXPECT_FALSE(Physics::Raycast(Vec3(0, 5, 0), Vec3(0, -1, 0), hit)) << HitName(hit);
    world.Frames(1);
    EXPECT_TRUE(Physics::Raycast(Vec3(10, 5, 0), Vec3(0, -1, 0), hit));

    box->GetComponent<Collider>()->SetEnabled(false);
    // Disabling needs neither a sync nor a step before casts stop seeing the collider.
    EXPECT_FALSE(Physics::Raycast(Vec3(10, 5, 0), Vec3(0, -1, 0), hit));
}

TEST(Raycast, RefusesABrokenRayWithAMessage) {
    HeadlessWorld world(OneStepPerFrame());
    MakeBox("Box", Vec3(0.0f));
    std::vector<std::string> lines;
    // The sink holds a reference to lines, and each view is copied into a string of its own.
    auto previous = Log::SetSink([&lines](Log::Level, std::string_view line) { lines.emplace_back(line); });
    RaycastHit hit;
    // Non-fatal checks here let the test go on to put the previous sink back.
    EXPECT_FALSE(Physics::Raycast(Vec3(0, 5, 0), Vec3(0.0f), hit));
    EXPECT_FALSE(Physics::Raycast(Vec3(0, 5, 0), Vec3(0, std::nanf(""), 0), hit));
    EXPECT_FALSE(Physics::Raycast(Vec3(0, 5, 0), Vec3(0, -1, 0), hit, -1.0f));
    Log::SetSink(previous);
    // One message for each refused ray: zero direction, NaN direction and negative length.
    EXPECT_EQ(lines.size(), 3u);
}
