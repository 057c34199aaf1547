/*
 * Checks the size and centre a box collider takes from the meshes on and under its object, first
 * on live objects, then on clones of detached templates. Both tests share one mesh shape and
 * compare within a small tolerance. Meshes and part transforms are set before the collider is
 * added, because the live cases read the fit straight afterwards.
 */
#include "PhysicsKit.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Assets.h"

#include <gtest/gtest.h>

#include <memory>

using namespace physics_kit;

namespace {

// A tree-like mesh: 1 wide, 2 deep, 3 tall, standing on its origin.
std::unique_ptr<Mesh> Block() {
    auto mesh = std::make_unique<Mesh>();
    // The first two points are opposite corners, giving size (1, 3, 2) and centre (0, 1.5, 0); the
    // third lies inside and leaves the bounds alone.
    mesh->positions = {Vec3(-0.5f, 0.0f, -1.0f), Vec3(0.5f, 3.0f, 1.0f), Vec3(0.0f, 1.0f, 0.0f)};
    mesh->RecalculateBounds();
    return mesh;
}

void ExpectVec(const Vec3& actual, const Vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

} // namespace

TEST(BoxColliderFit, ABoxAddedWithoutASizeFitsTheModel) {
    HeadlessWorld world(OneStepPerFrame());
    const auto mesh = Block();

    SceneObject* tree = SceneObject::Create("Tree");
    tree->SetLocalScale(Vec3(2.0f)); // local space: the scale does not enter the fit
    tree->AddComponent<MeshRenderer>()->mesh = mesh.get();
    auto* fitted = tree->AddComponent<BoxCollider>();
    ExpectVec(fitted->Size(), Vec3(1.0f, 3.0f, 2.0f));
    ExpectVec(fitted->Center(), Vec3(0.0f, 1.5f, 0.0f));

    // A model made of parts: the parts' meshes as they sit under the object.
    SceneObject* rock = SceneObject::Create("Rock");
    // Rock has no renderer of its own, so its fit can only come from this child.
    SceneObject* part = SceneObject::Create("Part", rock);
    part->SetLocalPosition(Vec3(0.0f, 0.0f, 4.0f));
    part->SetLocalEulerAngles(Vec3(0.0f, 90.0f, 0.0f)); // its depth now runs along x
    part->AddComponent<MeshRenderer>()->mesh = mesh.get();
    auto* partsBox = rock->AddComponent<BoxCollider>();
    // The quarter turn swaps the mesh's x and z extents, (1, 3, 2) to (2, 3, 1), and the part's
    // offset carries the centre to z = 4.
    ExpectVec(partsBox->Size(), Vec3(2.0f, 3.0f, 1.0f));
    ExpectVec(partsBox->Center(), Vec3(0.0f, 1.5f, 4.0f));

    // No mesh at all: a unit cube about the origin.
    auto* bare = SceneObject::Create("Bare")->AddComponent<BoxCollider>();
    ExpectVec(bare->Size(), Vec3(1.0f));
    ExpectVec(bare->Center(), Vec3(0.0f));
}

TEST(BoxColliderFit, TemplatesFitWhenClonedUnlessGivenASize) {
    HeadlessWorld world(OneStepPerFrame());
    const auto mesh = Block();

    auto unsized = SceneObject::CreateDetached("Tile");
    unsized->AddComponent<MeshRenderer>()->mesh = mesh.get();
    unsized->AddComponent<BoxCollider>();
    auto* fittedClone = Instantiate(unsized.get())->GetComponent<BoxCollider>();
    ExpectVec(fittedClone->Size(), Vec3(1.0f, 3.0f, 2.0f));

    auto sized = SceneObject::CreateDetached("Site");
    sized->AddComponent<MeshRenderer>()->mesh = mesh.get();
    auto* box = sized->AddComponent<BoxCollider>();
    // Differs from the mesh's (1, 3, 2), so a clone that refitted itself would fail below.
    box->SetSize(Vec3(1.0f, 0.5f, 1.0f));
    box->SetCenter(Vec3(0.0f, 0.25f, 0.0f));
    auto* keptClone = Instantiate(sized.get())->GetComponent<BoxCollider>();
    ExpectVec(keptClone->Size(), Vec3(1.0f, 0.5f, 1.0f));
    ExpectVec(keptClone->Center(), Vec3(0.0f, 0.25f, 0.0f));
}
