#include "platform/scene/SceneObject.h"
#include "support/HeadlessWorld.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The world values worked out afresh from the local ones, the long way up the chain.
Mat4 MatrixUpTheChain(const SceneObject& object) {
    Mat4 local = glm::translate(Mat4(1.0f), object.LocalPosition());
    local = local * glm::mat4_cast(object.LocalRotation());
    local = glm::scale(local, object.LocalScale());
    return object.Parent() != nullptr ? MatrixUpTheChain(*object.Parent()) * local : local;
}

Quat RotationUpTheChain(const SceneObject& object) {
    return object.Parent() != nullptr
               ? glm::normalize(RotationUpTheChain(*object.Parent()) * object.LocalRotation())
               : object.LocalRotation();
}

Vec3 PositionUpTheChain(const SceneObject& object) {
    return object.Parent() != nullptr
               ? Vec3(MatrixUpTheChain(*object.Parent()) * Vec4(object.LocalPosition(), 1.0f))
               : object.LocalPosition();
}

// Exactly what was asked for, to the bit.
void ExpectCurrent(const SceneObject& object, const std::string& after) {
    EXPECT_EQ(object.Position(), PositionUpTheChain(object)) << object.Name() << " after " << after;
    EXPECT_EQ(object.Rotation(), RotationUpTheChain(object)) << object.Name() << " after " << after;
    EXPECT_EQ(object.LocalToWorld(), MatrixUpTheChain(object)) << object.Name() << " after " << after;
    EXPECT_EQ(object.WorldToLocal(), glm::inverse(MatrixUpTheChain(object)))
        << object.Name() << " after " << after;
}

} // namespace

// World values are kept until something on the way to the top moves: every kind of move, of the
// object or of any ancestor, reaches them, whichever of them were asked for before (the top of the
// chain included, which a child's values are worked out from without being asked itself).
TEST(Placement, WorldValuesFollowEveryMoveAboveWhateverWasAskedBefore) {
    HeadlessWorld world({.registerContent = false});
    SceneObject* top = SceneObject::Create("Top");
    SceneObject* middle = SceneObject::Create("Middle", top);
    SceneObject* leaf = SceneObject::Create("Leaf", middle);
    SceneObject* elsewhere = SceneObject::Create("Elsewhere");
    middle->SetLocalPosition(Vec3(1.0f, 2.0f, 3.0f));
    middle->SetLocalEulerAngles(Vec3(10.0f, 20.0f, 30.0f));
    leaf->SetLocalPosition(Vec3(0.5f, 0.0f, -1.0f));
    elsewhere->SetPosition(Vec3(-4.0f, 0.0f, 2.0f));

    const std::vector<std::pair<std::string, std::function<void()>>> moves = {
        {"the top turns", [&] { top->SetEulerAngles(Vec3(0.0f, 45.0f, 0.0f)); }},
        {"the top moves", [&] { top->SetPosition(Vec3(3.0f, 0.0f, 0.0f)); }},
        {"the middle is scaled", [&] { middle->SetLocalScale(Vec3(2.0f, 1.0f, 0.5f)); }},
        {"the middle is placed whole",
         [&] {
             middle->SetLocalPlacement(Vec3(0.0f, 1.0f, 0.0f), Maths::Euler(Vec3(0.0f, 90.0f, 0.0f)),
                                       Vec3(1.5f));
         }},
        {"the leaf turns itself", [&] { leaf->Rotate(Vec3(0.0f, 0.0f, 15.0f)); }},
        {"the leaf moves to another parent", [&] { leaf->SetParent(elsewhere, true); }},
        {"its new parent moves", [&] { elsewhere->SetPosition(Vec3(1.0f, 1.0f, 1.0f)); }},
        {"the leaf goes to the top of the scene", [&] { leaf->SetParent(nullptr, false); }},
        {"the leaf comes back under the middle", [&] { leaf->SetParent(middle, false); }},
        {"the top moves again", [&] { top->SetLocalPosition(Vec3(0.0f, -2.0f, 7.0f)); }},
    };
    // What is asked before each move: some values leave others (and the top's) never worked out.
    const std::vector<std::function<void()>> asks = {
        [&] { (void)leaf->Rotation(); },
        [&] { (void)leaf->Position(); },
        [&] { (void)leaf->WorldToLocal(); },
        [&] {
            for (SceneObject* object : {top, middle, leaf, elsewhere}) {
                ExpectCurrent(*object, "before a move");
            }
        },
    };
    for (const auto& ask : asks) {
        for (const auto& [what, move] : moves) {
            ask();
            move();
            for (SceneObject* object : {top, middle, leaf, elsewhere}) {
                ExpectCurrent(*object, what);
            }
        }
    }
}

TEST(Placement, PlacingAnObjectWhereItIsMovesNothingButMinusZeroIsAMove) {
    HeadlessWorld world({.registerContent = false});
    SceneObject* bone = SceneObject::Create("Bone");
    const Vec3 position(0.0f, 1.0f, 0.0f);
    const Quat turn = Maths::Euler(Vec3(0.0f, 30.0f, 0.0f));
    bone->SetLocalPlacement(position, turn, Vec3(1.0f));
    SceneObject::AdvanceTransformEpoch();
    const std::uint64_t epoch = SceneObject::TransformEpoch();

    bone->SetLocalPlacement(position, turn, Vec3(1.0f));
    EXPECT_NE(bone->MovedEpoch(), epoch) << "the same placement again is no move";

    bone->SetLocalPlacement(Vec3(-0.0f, 1.0f, 0.0f), turn, Vec3(1.0f));
    EXPECT_EQ(bone->MovedEpoch(), epoch) << "-0 is a different placement";
    EXPECT_TRUE(std::signbit(bone->Position().x));
}

// The matrices are worked out four rows at a time; whatever the values (signed zeros, mirrored and
// tiny scales, large offsets), they must come out as glm's own steps give them, to the bit: the
// animals' poses and the physics bodies placed from them are compared bit for bit between builds.
TEST(Placement, MatricesMatchGlmToTheBit) {
    HeadlessWorld world({.registerContent = false});
    SceneObject* top = SceneObject::Create("Top");
    SceneObject* middle = SceneObject::Create("Middle", top);
    SceneObject* leaf = SceneObject::Create("Leaf", middle);
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.3f, -2.75f, 1e-7f, 123456.7f, -0.5f};
    const auto pick = [&values](std::uint32_t& seed) {
        seed = seed * 1664525u + 1013904223u;
        return values[(seed >> 16) % std::size(values)];
    };
    const auto sameBits = [](const Mat4& a, const Mat4& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    std::uint32_t seed = 1;
    for (int round = 0; round < 300; ++round) {
        for (SceneObject* node : {top, middle, leaf}) {
            const Vec3 position(pick(seed), pick(seed), pick(seed));
            // Unnormalised turns too: glm builds the matrix from whatever the quaternion holds.
            const Quat turn = round % 3 == 0 ? Maths::Euler(Vec3(pick(seed), pick(seed), pick(seed)) * 97.0f)
                                             : Quat(pick(seed), pick(seed), pick(seed), pick(seed));
            node->SetLocalPlacement(position, turn, Vec3(pick(seed), pick(seed), pick(seed)));
        }
        for (const SceneObject* node : {top, middle, leaf}) {
            Mat4 local = glm::translate(Mat4(1.0f), node->LocalPosition());
            local = local * glm::mat4_cast(node->LocalRotation());
            local = glm::scale(local, node->LocalScale());
            ASSERT_TRUE(sameBits(node->LocalMatrix(), local)) << node->Name() << " in round " << round;
            ASSERT_TRUE(sameBits(node->LocalToWorld(), MatrixUpTheChain(*node)))
                << node->Name() << " in round " << round;
            const Vec3 position = node->Position();
            const Vec3 expected = PositionUpTheChain(*node);
            ASSERT_EQ(std::memcmp(&position, &expected, sizeof position), 0)
                << node->Name() << " in round " << round;
            const Vec3 back = node->InverseTransformPoint(position);
            const Vec3 backExpected = Vec3(glm::inverse(MatrixUpTheChain(*node)) * Vec4(position, 1.0f));
            ASSERT_EQ(std::memcmp(&back, &backExpected, sizeof back), 0)
                << node->Name() << " in round " << round;
        }
    }
}
