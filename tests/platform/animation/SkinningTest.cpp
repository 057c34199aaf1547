/*
 * Covers how skinned vertices follow their bones, how clones keep separate skeletons, and how a
 * model takes over another model's mesh. The skinned tests clone a template, change a bone or an
 * animator, and compare the computed vertices with the mesh's modelled positions. Models are
 * placed without rotation, so the expected world position at rest is the modelled one plus the
 * placement. The last test swaps static meshes and checks that a refused swap leaves the target as
 * it was.
 */
#include "AnimationFixture.h"
#include "platform/render/Rendering.h"

#include <memory>
#include <vector>

namespace {

class SkinningTest : public AnimationTest {
protected:
    SkinningTest() : farmer(MakeSkinnedModel("Farmer0", HumanoidSkeleton(), &Meshes().body, {}, "Farmer")) {}

    // Hands back the same shared set on each call, which is why a renderer's mesh can be compared
    // by address.
    static const HumanoidMeshes& Meshes() { return HumanoidMeshes::Get(); }
    // Gives null both when the child is absent and when it has no skinned renderer, so callers
    // check the result before using it where either could happen.
    static SkinnedMeshRenderer* RendererOf(SceneObject* model, const char* child) {
        SceneObject* holder = model->Find(child);
        return holder != nullptr ? holder->GetComponent<SkinnedMeshRenderer>() : nullptr;
    }

    std::unique_ptr<SceneObject> farmer; // a template, as the resource store keeps them
};

TEST_F(SkinningTest, SkinnedVerticesRideTheirBones) {
    const Vec3 placedAt{3, 0, 1};
    SceneObject* body = Instantiate(farmer.get(), placedAt, Maths::Identity);
    SkinnedMeshRenderer* renderer = RendererOf(body, "Farmer");
    ASSERT_NE(renderer, nullptr);
    const Mesh& mesh = Meshes().body;

    std::vector<Vec3> rest;
    SkinVertices(*renderer, rest);
    ASSERT_EQ(rest.size(), mesh.positions.size());
    for (std::size_t v = 0; v < rest.size(); ++v) {
        ASSERT_NEAR(Maths::Distance(rest[v], mesh.positions[v] + placedAt), 0.0f, 1e-5f) << v;
    }

    // Lifting the left leg carries the whole leg and nothing else; every vertex keeps its place
    // relative to its own bone.
    body->FindDeep("LeftUpperLeg")->SetLocalEulerAngles({-90, 0, 0});
    std::vector<Vec3> posed;
    std::vector<Vec3> normals;
    SkinVertices(*renderer, posed, normals);
    const Skeleton skeleton = HumanoidSkeleton();
    int moved = 0;
    for (std::size_t v = 0; v < posed.size(); ++v) {
        const int bone = mesh.boneIndices[v];
        const std::string& name = skeleton.Bones()[static_cast<std::size_t>(bone)].name;
        const SceneObject* boneObject = renderer->bones[static_cast<std::size_t>(bone)].Get();
        ASSERT_NE(boneObject, nullptr);
        const Vec3 relative = boneObject->InverseTransformPoint(posed[v]);
        // Subtracting the bone's model position is enough to reach bone space because the bones
        // rest unturned. The posed vertex, seen from its turned bone, must give that same offset.
        ASSERT_NEAR(Maths::Distance(relative, mesh.positions[v] - skeleton.ModelPosition(bone)), 0.0f, 1e-4f)
            << name;
        // This has to name each bone below the lifted one that carries vertices; one left out
        // would be expected to stay still and fail in the other branch.
        const bool onLeftLeg = name == "LeftUpperLeg" || name == "LeftLowerLeg" || name == "LeftFoot";
        if (onLeftLeg) {
            // Vertices close to the hip's pivot may travel less than 0.05, so they are counted
            // rather than each being required to move.
            moved += Maths::Distance(posed[v], rest[v]) > 0.05f ? 1 : 0;
        } else {
            ASSERT_NEAR(Maths::Distance(posed[v], rest[v]), 0.0f, 1e-5f) << name;
        }
        // Skinning must turn the normals without stretching them, for the lifted leg as well as
        // for the parts at rest.
        ASSERT_NEAR(Maths::Magnitude(normals[v]), 1.0f, 1e-4f);
    }
    EXPECT_GT(moved, 0);
    // The foot swings forward (+z) with the lifted leg.
    const SceneObject* foot = body->FindDeep("LeftFoot");
    EXPECT_GT(foot->Position().z, placedAt.z + 0.3f);
}

TEST_F(SkinningTest, CloningACharacterKeepsItsMeshBoundToTheClonesOwnBones) {
    SceneObject* first = Instantiate(farmer.get());
    SceneObject* second = Instantiate(farmer.get());
    SkinnedMeshRenderer* firstRenderer = RendererOf(first, "Farmer");
    SkinnedMeshRenderer* secondRenderer = RendererOf(second, "Farmer");
    ASSERT_NE(firstRenderer, nullptr);
    ASSERT_NE(secondRenderer, nullptr);
    // The bone list runs parallel to the mesh's bone names, so entry i in one describes entry i in
    // the other. The loop relies on the sizes being equal.
    ASSERT_EQ(secondRenderer->bones.size(), Meshes().body.boneNames.size());
    for (std::size_t i = 0; i < secondRenderer->bones.size(); ++i) {
        const SceneObject* bone = secondRenderer->bones[i].Get();
        ASSERT_NE(bone, nullptr);
        EXPECT_TRUE(bone->IsChildOf(second)) << Meshes().body.boneNames[i];
        EXPECT_EQ(bone->Name(), Meshes().body.boneNames[i]);
    }
    EXPECT_TRUE(secondRenderer->rootBone->IsChildOf(second));
    // The template's own renderer still points into the template.
    EXPECT_TRUE(RendererOf(farmer.get(), "Farmer")->bones.front()->IsChildOf(farmer.get()));

    std::vector<Vec3> before;
    // Both clones stand at the same place in the same pose, so the first one's vertices also serve
    // as the baseline for the second.
    SkinVertices(*firstRenderer, before);
    // Raises the head of the second clone by 1. The bones above it are unturned, so a local step
    // up is also a world step up.
    second->FindDeep("Head")->SetLocalPosition(second->FindDeep("Head")->LocalPosition() + Vec3(0, 1, 0));
    std::vector<Vec3> firstAfter;
    std::vector<Vec3> secondAfter;
    SkinVertices(*firstRenderer, firstAfter);
    SkinVertices(*secondRenderer, secondAfter);
    const auto head = static_cast<std::uint16_t>(HumanoidSkeleton().Index("Head"));
    for (std::size_t v = 0; v < before.size(); ++v) {
        ASSERT_NEAR(Maths::Distance(firstAfter[v], before[v]), 0.0f, 1e-6f);
        // Vertices on the head bone must rise by exactly 1 and the rest by 0, while the first
        // clone must not move at all.
        const float expected = Meshes().body.boneIndices[v] == head ? 1.0f : 0.0f;
        ASSERT_NEAR(secondAfter[v].y - before[v].y, expected, 1e-5f);
    }
}

TEST_F(SkinningTest, TakingAnotherSkinnedMeshFitsTheSkeletonToIt) {
    // A chick on a small skeleton takes the mesh of a grown animal with longer legs and a horn the
    // chick's skeleton lacks.
    AnimalProportions small;
    // The grown skeleton uses the default proportions, so shortening only these two lengths gives
    // the skeletons different rest positions for the swap to correct.
    small.legLength = 0.1f;
    small.bodyLength = 0.2f;
    Skeleton grown = AnimalSkeleton();
    grown.Add("Horn", "Head", {0, 0.1f, 0});
    SkinnedModelBuilder chickBuilder(AnimalSkeleton(small));
    SkinnedModelBuilder grownBuilder(grown);
    for (const Skeleton::Bone& bone : grown.Bones()) {
        // The loop runs over the grown skeleton's bones, and Horn is the one the chick's skeleton
        // does not have, so no box can be hung on it there.
        if (bone.name != "Horn") {
            chickBuilder.On(bone.name).Box({0.05f, 0.05f, 0.05f}, Colors::White, Place::At({0, -0.05f, 0}));
        }
        grownBuilder.On(bone.name).Box({0.1f, 0.1f, 0.1f}, Colors::White, Place::At({0, -0.05f, 0}));
    }
    const Mesh chickMesh = chickBuilder.Build("Chick");
    const Mesh grownMesh = grownBuilder.Build("Grown");
    const Material feathers{"Feathers", Colors::Yellow, false, false};
    auto chickTemplate =
        MakeSkinnedModel("Chick1", AnimalSkeleton(small), &chickMesh, {&feathers}, "Chicken");
    // No material is given to the grown model, so the feathers found after the swap can only be
    // the chick's own.
    auto grownTemplate = MakeSkinnedModel("Chick3", grown, &grownMesh, {}, "Chicken");

    RegisterController("Test/Chicken", [] {
        auto controller = std::make_unique<AnimatorController>("Chicken");
        // Idle has no key for BackLeftLeg. Once walking stops, the leg can return only through the
        // rest pose the animator holds, which is what the final comparison tests.
        controller->Idle(ClipBuilder("Idle").Rotate("Body", {{0, {0, 0, 0}}}).Share())
            .Flag("IsWalking", ClipBuilder("Walk").Rotate("BackLeftLeg", {{0, {30, 0, 0}}}).Share())
            .CrossFade(0);
        return controller;
    });
    const Vec3 placedAt{-1, 1, 0};
    SceneObject* chick = Instantiate(chickTemplate.get(), placedAt, Maths::Identity);
    auto* animator = chick->AddComponent<Animator>();
    animator->SetController("Test/Chicken");
    animator->SetBool("IsWalking", true);
    // The swap has to happen while the leg is turned by 30 degrees. Taking the current pose as the
    // new rest would then show up as a bent leg in the idle check.
    world.Frames(2);
    ASSERT_NEAR(LocalAngle(chick->FindDeep("BackLeftLeg")), 30.0f, 0.5f);

    SkinnedMeshRenderer* target = RendererOf(chick, "Chicken");
    ASSERT_TRUE(TakeSkinnedMesh(*target, *RendererOf(grownTemplate.get(), "Chicken")));
    // The mesh is shared by address and not copied, so the grown mesh has to outlive the chick's
    // use of it.
    EXPECT_EQ(target->mesh, &grownMesh);
    EXPECT_EQ(ModelMesh(chick), &grownMesh);
    ASSERT_EQ(target->materials.size(), 1u); // its own material stays
    EXPECT_EQ(target->materials.front(), &feathers);
    SceneObject* horn = chick->FindDeep("Horn");
    ASSERT_NE(horn, nullptr);
    EXPECT_EQ(horn->Parent(), chick->FindDeep("Head"));

    // Standing idle, the chick now looks exactly like the grown model: the animator's rest is the
    // new skeleton's, not the chick's or the walking pose it had.
    animator->SetBool("IsWalking", false);
    // One frame is enough because the cross-fade is 0, leaving no trace of the walking pose to
    // fade out.
    world.Frames(1);
    std::vector<Vec3> vertices;
    SkinVertices(*target, vertices);
    ASSERT_EQ(vertices.size(), grownMesh.positions.size());
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        ASSERT_NEAR(Maths::Distance(vertices[v], grownMesh.positions[v] + placedAt), 0.0f, 1e-4f) << v;
    }
}

TEST_F(SkinningTest, ReplacingAStaticModelsMeshKeepsItsMaterialsAndRefusesMismatches) {
    MeshBuilder builder;
    const Mesh straight = builder.Box({1, 1, 0.2f}, Colors::White).Build("Straight");
    const Mesh corner = builder.Box({1, 1, 1}, Colors::White).Build("Corner");
    const Material damaged{"Damaged", Colors::Red, false, false};

    SceneObject* wall = SceneObject::Create("Wall");
    // The wall keeps its renderer on a child, while the corner template has it on the root, so the
    // replacement must find the renderer in either place.
    auto* wallRenderer = SceneObject::Create("Model", wall)->AddComponent<MeshRenderer>();
    wallRenderer->mesh = &straight;
    wallRenderer->SetMaterial(&damaged);
    auto cornerTemplate = SceneObject::CreateDetached("WallCorner");
    cornerTemplate->AddComponent<MeshRenderer>()->mesh = &corner;

    EXPECT_EQ(ModelMesh(wall), &straight);
    ASSERT_TRUE(ReplaceModelMesh(wall, cornerTemplate.get()));
    EXPECT_EQ(wallRenderer->mesh, &corner);
    EXPECT_EQ(wallRenderer->GetMaterial(), &damaged);

    // A skinned model cannot take a static mesh, and a model with no renderer gives nothing.
    SceneObject* body = Instantiate(farmer.get());
    // A refused swap returns false, logs the reason and leaves the body's mesh alone, as the
    // address check below confirms.
    EXPECT_FALSE(ReplaceModelMesh(body, cornerTemplate.get()));
    EXPECT_TRUE(Logged(Log::Level::Error, "one is skinned and the other is not"));
    EXPECT_EQ(RendererOf(body, "Farmer")->mesh, &Meshes().body);
    SceneObject* empty = SceneObject::Create("Empty");
    EXPECT_FALSE(ReplaceModelMesh(wall, empty));
    EXPECT_TRUE(Logged(Log::Level::Error, "no renderer"));
    EXPECT_EQ(wallRenderer->mesh, &corner);
    // Asking for the mesh of a model without a renderer gives null and not an error result of
    // another kind, so callers can test for it.
    EXPECT_EQ(ModelMesh(empty), nullptr);
}

} // namespace
