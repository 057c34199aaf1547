/*
 * Fits skinned items onto a cloned body and checks that the body's bones carry them from then on.
 * The tests clone a body from the farmer template, pass an item to the rebinder, then compute the
 * item's skinned vertices and compare them with the bones or the body. Animator changes are
 * followed by frames before the vertices are skinned again, while a position set directly on the
 * body is read back at once. The fixture owns both templates, and the tests work on copies made
 * from them.
 */
#include "platform/animation/MeshRebinder.h"

#include "AnimationFixture.h"
#include "platform/render/Rendering.h"

#include <memory>
#include <vector>

namespace {

class MeshRebinderTest : public AnimationTest {
protected:
    MeshRebinderTest()
        : farmer(MakeSkinnedModel("Farmer0", HumanoidSkeleton(), &HumanoidMeshes::Get().body, {}, "Farmer")),
          hat(MakeSkinnedModel("BlueHat", HumanoidSkeleton(), &HumanoidMeshes::Get().hat, {}, "BlueHat")) {
        farmer->AddComponent<Animator>();
        RegisterController("Test/Farmer", [] {
            auto controller = std::make_unique<AnimatorController>("Farmer");
            // Idle holds the neck unturned and Win turns it within half a second. The cross-fade
            // of 0 leaves no blend between them, so the angle measured later comes from Win alone.
            controller->Idle(ClipBuilder("Idle").Rotate("Neck", {{0, {0, 0, 0}}}).Share())
                .Flag("IsWinning",
                      ClipBuilder("Win").Rotate("Neck", {{0, {0, 0, 0}}, {0.5f, {60, 0, 30}}}).Share())
                .CrossFade(0);
            return controller;
        });
    }

    static SkinnedMeshRenderer* HatRenderer(SceneObject* item) {
        return item->GetComponentInChildren<SkinnedMeshRenderer>(true);
    }

    MeshRebinder rebinder;
    std::unique_ptr<SceneObject> farmer;
    std::unique_ptr<SceneObject> hat;
};

TEST_F(MeshRebinderTest, AFittedItemFollowsTheBodysBones) {
    // The body stands off the origin and is turned a quarter, so vertices left in model space or
    // in the item's old space could not match by chance.
    SceneObject* body = Instantiate(farmer.get(), {2, 0, 1}, Maths::Euler(0, 90, 0));
    SceneObject* item = Instantiate(hat.get()); // at the top of the scene, as the game clones it
    SceneObject* fitted = rebinder.Rebind(item, body);
    ASSERT_EQ(fitted, item);
    EXPECT_EQ(fitted->Parent(), body);
    EXPECT_EQ(fitted->Find("Hips"), nullptr) << "the item's own skeleton copy is gone";
    SkinnedMeshRenderer* renderer = HatRenderer(fitted);
    ASSERT_NE(renderer, nullptr);
    SceneObject* head = body->FindDeep("Head");
    const int headIndex = HumanoidSkeleton().Index("Head");
    // Bones are looked up by the skeleton's own index, so the rebound list has to keep the order
    // that the mesh's bone indices refer to.
    EXPECT_EQ(renderer->bones[static_cast<std::size_t>(headIndex)].Get(), head);
    EXPECT_EQ(renderer->rootBone.Get(), body->Find("Hips"));

    std::vector<Vec3> rest;
    SkinVertices(*renderer, rest);
    // The resting vertices are kept in the head's space. If the hat is carried rigidly, these
    // values stay the same however the neck or body moves later.
    std::vector<Vec3> onHead;
    for (const Vec3& vertex : rest) {
        onHead.push_back(head->InverseTransformPoint(vertex));
    }
    // On the body it sits where it was modelled, turned and placed with the body.
    const Mesh& mesh = HumanoidMeshes::Get().hat;
    for (std::size_t v = 0; v < rest.size(); ++v) {
        ASSERT_NEAR(Maths::Distance(rest[v], body->TransformPoint(mesh.positions[v])), 0.0f, 1e-4f);
    }

    // The body cheers: its animator turns the neck, and the hat goes with the head.
    auto* animator = body->GetComponent<Animator>();
    ASSERT_TRUE(animator->SetController("Test/Farmer"));
    animator->SetBool("IsWinning", true);
    world.Frames(10);
    // Turns of 60 about x and 30 about z combine to about 66 degrees, so passing 60 shows that the
    // clip has run close to its last key.
    ASSERT_GT(LocalAngle(body->FindDeep("Neck")), 60.0f);
    std::vector<Vec3> posed;
    SkinVertices(*renderer, posed);
    float largestMove = 0.0f;
    for (std::size_t v = 0; v < posed.size(); ++v) {
        ASSERT_NEAR(Maths::Distance(head->InverseTransformPoint(posed[v]), onHead[v]), 0.0f, 1e-4f);
        largestMove = std::max(largestMove, Maths::Distance(posed[v], rest[v]));
    }
    // Without this, the comparison in head space would also pass if neither the head nor the hat
    // had moved.
    EXPECT_GT(largestMove, 0.1f);

    // Moving the body carries the hat too.
    body->SetPosition({10, 0, 10});
    // No frame runs between the move and this call, so skinning has to read the bones' present
    // transforms.
    SkinVertices(*renderer, posed);
    EXPECT_NEAR(Maths::Distance(head->InverseTransformPoint(posed.front()), onHead.front()), 0.0f, 1e-4f);
}

TEST_F(MeshRebinderTest, ATemplateIsClonedAndDestroyingTheFittedItemTakesItOff) {
    SceneObject* body = Instantiate(farmer.get());
    // Here the template itself is passed, so the result must be a new object. In the test above a
    // live item was passed and the same object came back.
    SceneObject* fitted = rebinder.Rebind(hat.get(), body);
    ASSERT_NE(fitted, nullptr);
    EXPECT_NE(fitted, hat.get());
    EXPECT_EQ(fitted->Parent(), body);
    EXPECT_NE(hat->Find("Hips"), nullptr) << "the template keeps its skeleton";
    EXPECT_TRUE(HatRenderer(hat.get())->bones.front()->IsChildOf(hat.get()));

    // A second item binds to the body's bones, not to anything the first one brought.
    SceneObject* second = rebinder.Rebind(Instantiate(hat.get()), body);
    ASSERT_NE(second, nullptr);
    for (const Ref<SceneObject>& bone : HatRenderer(second)->bones) {
        ASSERT_TRUE(bone);
        EXPECT_FALSE(bone->IsChildOf(fitted));
        // Hips is compared separately, so the check holds whether or not IsChildOf counts an
        // object as its own child.
        EXPECT_TRUE(bone->IsChildOf(body->Find("Hips")) || bone.Get() == body->Find("Hips"));
    }

    // The handle is taken while the item still exists; it turns false once the object is gone,
    // where the raw pointer could not tell.
    Ref<SceneObject> handle(fitted);
    Destroy(fitted);
    world.Frames(1);
    EXPECT_FALSE(handle);
    EXPECT_EQ(body->ChildCount(), 3); // skeleton, body mesh, the second item
    EXPECT_NE(body->FindDeep("Head"), nullptr);
}

TEST_F(MeshRebinderTest, MissingBonesAndBadInputAreReported) {
    SceneObject* body = Instantiate(farmer.get());
    EXPECT_EQ(rebinder.Rebind(nullptr, body), nullptr);
    EXPECT_TRUE(Logged(Log::Level::Error, "no item"));
    // The item is a valid live clone, so the refusal can only come from the body being a template.
    EXPECT_EQ(rebinder.Rebind(Instantiate(hat.get()), farmer.get()), nullptr);
    EXPECT_TRUE(Logged(Log::Level::Error, "cannot be fitted onto the template"));

    // A saddle made for an animal names bones a humanoid lacks: it is fitted, those parts stay
    // where they were modelled relative to the body, and the warning names them.
    SkinnedModelBuilder builder(AnimalSkeleton());
    builder.On("Tail").Box({0.1f, 0.1f, 0.1f}, Colors::White);
    builder.On("Head").Box({0.1f, 0.1f, 0.1f}, Colors::White);
    const Mesh saddleMesh = builder.Build("Saddle");
    auto saddle = MakeSkinnedModel("Saddle", AnimalSkeleton(), &saddleMesh, {}, "Saddle");
    // Moving the body before the fitting makes model space and world space differ by 5 along z,
    // which the tail check below depends on.
    body->SetPosition({0, 0, 5});
    SceneObject* fitted = rebinder.Rebind(saddle.get(), body);
    ASSERT_NE(fitted, nullptr);
    EXPECT_TRUE(Logged(Log::Level::Warning, "'Tail'"));
    std::vector<Vec3> vertices;
    SkinVertices(*HatRenderer(fitted), vertices);
    const auto tail = static_cast<std::uint16_t>(AnimalSkeleton().Index("Tail"));
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        // Only the tail's vertices are compared with the modelled place. The head box has a
        // matching bone on the body and follows that instead.
        if (saddleMesh.boneIndices[v] == tail) {
            ASSERT_NEAR(Maths::Distance(vertices[v], body->TransformPoint(saddleMesh.positions[v])), 0.0f,
                        1e-4f);
        }
    }
}

} // namespace
