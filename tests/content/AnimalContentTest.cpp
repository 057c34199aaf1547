// The animals' content as the animal code loads it: every character, controller, cry and icon path
// resolves, the bodies carry what the spawn and growth steps look for, and they look their size.
#include "content/animals/AnimalContent.h"

#include "content/kit/AnimalRig.h"
#include "core/AnimationFlags.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/animation/Skeletons.h"
#include "platform/animation/Skinning.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace content::animals;

// Each character has to carry all ten, wings included, whatever its kind. The pose test
// dereferences what FindBone returns for each name, so a bone added here must exist on every
// animal in the gallery.
const std::vector<std::string_view> Bones = {AnimalBones::Body,         AnimalBones::Neck,
                                             AnimalBones::Head,         AnimalBones::Tail,
                                             AnimalBones::FrontLeftLeg, AnimalBones::FrontRightLeg,
                                             AnimalBones::BackLeftLeg,  AnimalBones::BackRightLeg,
                                             AnimalBones::LeftWing,     AnimalBones::RightWing};

// The child of the character that holds its skinned body, as growth and the shop look it up.
const SkinnedMeshRenderer* BodyOf(const SceneObject* character, const std::string& type) {
    // The result is null both when the child is missing and when it has no skinned mesh, so
    // callers need a single check. The character itself must not be null.
    const SceneObject* child = character->Find(type);
    return child != nullptr ? child->GetComponent<SkinnedMeshRenderer>() : nullptr;
}

// Measures the mesh stored under the character's path plus "Mesh": Animal/Tame/Cow/Cow1 reads
// Animal/Tame/Cow/Cow1Mesh. A later stage without a mesh measures 0 and fails the strict
// comparison in the growth test.
float Height(const std::string& path) {
    const Mesh* mesh = Resources::Load<Mesh>(path + "Mesh");
    return mesh != nullptr ? mesh->BoundsSize().y : 0.0f;
}

// The volume is that of the bounding box, not of the body, so a longer or wider animal counts as
// bigger even if it is no taller.
float Volume(const std::string& path) {
    const Mesh* mesh = Resources::Load<Mesh>(path + "Mesh");
    if (mesh == nullptr) {
        return 0.0f;
    }
    const Vec3 size = mesh->BoundsSize();
    return size.x * size.y * size.z;
}

class AnimalContentTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so a scene loaded in one does not carry over
    // into the next.
    HeadlessWorld world;
};

TEST_F(AnimalContentTest, EveryCharacterIsARiggedBodyWithItsTypeNamedChild) {
    struct Group {
        std::vector<std::string> paths;
        std::size_t expected;
    };
    const Group groups[] = {{WildCharacterPaths(), 24}, {TameCharacterPaths(), 60}};
    for (const Group& group : groups) {
        // A wrong count is reported without stopping the test, so the paths that are listed still
        // get checked.
        EXPECT_EQ(group.paths.size(), group.expected);
        for (const std::string& path : group.paths) {
            SCOPED_TRACE(path);
            const SceneObject* character = Resources::LoadTemplate(path);
            ASSERT_NE(character, nullptr);
            EXPECT_NE(character->GetComponent<Animator>(), nullptr);
            // The body child is named by the animal's type: the size for wild ones, the kind for tame.
            const std::string type =
                path.substr(path.find('/', 7) + 1, path.rfind('/') - path.find('/', 7) - 1);
            // For Animal/Tame/Cow/Cow1 the search from index 7 starts after "Animal/" and finds
            // the slash at 11; the last slash is at 15, so the type is the 3 characters from index
            // 12, "Cow".
            const SkinnedMeshRenderer* body = BodyOf(character, type);
            ASSERT_NE(body, nullptr) << "no child '" << type << "' with a skinned mesh";
            ASSERT_NE(body->mesh, nullptr);
            EXPECT_TRUE(body->mesh->IsSkinned());
            for (std::string_view bone : Bones) {
                EXPECT_NE(FindBone(character, bone), nullptr) << bone;
            }
            // The two lists run in parallel, and the loop below reads both with one index, so a
            // difference in size has to stop the test here.
            ASSERT_EQ(body->bones.size(), body->mesh->boneNames.size());
            for (std::size_t i = 0; i < body->bones.size(); ++i) {
                EXPECT_TRUE(body->bones[i]) << "unbound bone " << body->mesh->boneNames[i];
            }
        }
    }
}

TEST_F(AnimalContentTest, ControllersCriesAndIconsResolve) {
    const std::vector<std::string> controllers = AnimalControllerPaths();
    EXPECT_EQ(controllers.size(), 24u + 30u);
    for (const std::string& path : controllers) {
        SCOPED_TRACE(path);
        const AnimatorController* controller = Resources::Load<AnimatorController>(path);
        ASSERT_NE(controller, nullptr);
        for (std::string_view flag :
             {AnimationFlags::IsWalking, AnimationFlags::IsRunning, AnimationFlags::IsAttacking,
              AnimationFlags::IsDying, AnimationFlags::IsWinning}) {
            EXPECT_GE(controller->ParameterIndex(flag), 0) << flag;
        }
    }
    for (const std::string& path : AnimalAudioPaths()) {
        SCOPED_TRACE(path);
        const AudioClip* clip = Resources::Load<AudioClip>(path);
        ASSERT_NE(clip, nullptr);
        EXPECT_GT(clip->Length(), 0.1f);
        EXPECT_LE(clip->Length(), 2.0f); // a cry, not a song
        // The peak is taken over absolute values, so negative swings count too; a clip of the
        // right length but filled with zeros stays at 0 and fails.
        float peak = 0.0f;
        for (float sample : clip->samples) {
            peak = std::max(peak, std::abs(sample));
        }
        EXPECT_GT(peak, 0.1f);
    }
    for (const std::string& path : AnimalIconPaths()) {
        SCOPED_TRACE(path);
        const Sprite* icon = Resources::Load<Sprite>(path);
        ASSERT_NE(icon, nullptr);
        ASSERT_NE(icon->texture, nullptr);
        EXPECT_GT(icon->width, 0);
    }
}

TEST_F(AnimalContentTest, CriesDifferBetweenKindsAndSizes) {
    const std::vector<std::string> paths = AnimalAudioPaths();
    for (std::size_t a = 0; a < paths.size(); ++a) {
        // Starting at a + 1 compares each pair once and no clip with itself: three paths give 0-1,
        // 0-2 and 1-2. Only clips equal sample for sample fail.
        for (std::size_t b = a + 1; b < paths.size(); ++b) {
            const AudioClip* x = Resources::Load<AudioClip>(paths[a]);
            const AudioClip* y = Resources::Load<AudioClip>(paths[b]);
            EXPECT_NE(x->samples, y->samples) << paths[a] << " sounds like " << paths[b];
        }
    }
}

TEST_F(AnimalContentTest, EachWildSizeIsBiggerThanTheOneBelowOnEveryLand) {
    for (const std::string& land : Lands()) {
        // Levels count from 1 while WildSizes() is indexed from 0, so level 2 compares entry 1
        // with entry 0. The list must therefore stay ordered from smallest to biggest.
        for (int level = 2; level <= 4; ++level) {
            const std::string smaller = "Animal/Wild/" + WildSizes()[level - 2] + "/" + land + "Wild";
            const std::string bigger = "Animal/Wild/" + WildSizes()[level - 1] + "/" + land + "Wild";
            // A factor of 1.5 in volume is only about 1.14 along each side if the animal is scaled
            // evenly.
            EXPECT_GT(Volume(bigger), Volume(smaller) * 1.5f) << bigger << " against " << smaller;
        }
    }
}

TEST_F(AnimalContentTest, TameAnimalsGrowAtEachStage) {
    for (const std::string& kind : TameKinds()) {
        for (const std::string& breed : BreedsOf(kind)) {
            // Despite its name this is a path prefix, not a folder: the stage digit is appended
            // next, giving for example Animal/Tame/Cow/DairyCow1.
            const std::string folder = "Animal/Tame/" + kind + "/" + breed;
            EXPECT_LT(Height(folder + "1"), Height(folder + "2")) << folder;
            EXPECT_LT(Height(folder + "2"), Height(folder + "3")) << folder;
        }
    }
}

// Works on the skinned vertices, so the bones' current pose counts, not just the mesh. The search
// starts at 0, so a body wholly below that height also returns 0.
float TopOf(const SkinnedMeshRenderer& body) {
    std::vector<Vec3> vertices;
    SkinVertices(body, vertices);
    float top = 0.0f;
    for (const Vec3& v : vertices) {
        top = std::max(top, v.y);
    }
    return top;
}

TEST_F(AnimalContentTest, AGrowingBodyStandsAsItsNextStageWasModelled) {
    // Growth hands the kind-named child the next stage's mesh and nothing else (the breed is read
    // again, so it may be the other one); the shop's preview swaps bodies across kinds and fits the
    // skeleton. Either way the new body must stand as it was modelled, feet on the ground.
    world.LoadScene("Game");
    struct Case {
        const char* born;
        const char* next;
        const char* kind;
        bool fitSkeleton;
    };
    // The first four stay within a kind but may change breed or skip a stage, as Chicken1 to
    // VillageChicken3 does. Only the last crosses kinds, and so it alone has the skeleton fitted.
    const Case cases[] = {
        {"Animal/Tame/Chicken/Chicken1", "Animal/Tame/Chicken/Chicken2", "Chicken", false},
        {"Animal/Tame/Chicken/Chicken1", "Animal/Tame/Chicken/VillageChicken3", "Chicken", false},
        {"Animal/Tame/Cow/DairyCow1", "Animal/Tame/Cow/Cow3", "Cow", false},
        {"Animal/Tame/Ostrich/Ostrich2", "Animal/Tame/Ostrich/MasaiOstrich3", "Ostrich", false},
        {"Animal/Tame/Chicken/Chicken3", "Animal/Tame/Cow/DairyCow3", "Cow", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.born) + " -> " + c.next);
        SceneObject* animal = Instantiate(Resources::LoadTemplate(c.born));
        // Found by component because c.kind names the child of the next character: in the last
        // case that is Cow, while the animal born is a chicken.
        SkinnedMeshRenderer* body = animal->GetComponentInChildren<SkinnedMeshRenderer>();
        const SkinnedMeshRenderer* next = BodyOf(Resources::LoadTemplate(c.next), c.kind);
        ASSERT_NE(next, nullptr);
        if (c.fitSkeleton) {
            ASSERT_TRUE(ReplaceModelMesh(body->Object(), next->Object()));
        } else {
            // The bones stay those of the animal as born, so this works only if the breeds and
            // stages of a kind list their bones in the same order and share a compatible skeleton.
            body->mesh = next->mesh;
        }
        EXPECT_EQ(body->mesh, next->mesh);
        for (std::size_t i = 0; i < body->bones.size(); ++i) {
            EXPECT_TRUE(body->bones[i]) << body->mesh->boneNames[i];
        }
        // The mesh bounds give the height as modelled. Bones that do not suit the new mesh would
        // move the skinned vertices away from them, at the top here or at the feet below.
        EXPECT_NEAR(TopOf(*body), next->mesh->boundsMax.y, 0.01f);
        std::vector<Vec3> vertices;
        SkinVertices(*body, vertices);
        float bottom = 1e9f;
        for (const Vec3& v : vertices) {
            bottom = std::min(bottom, v.y);
        }
        EXPECT_NEAR(bottom, next->mesh->boundsMin.y, 0.01f);
        // Removed at once, so the next case does not share the scene with this animal.
        DestroyImmediate(animal);
    }
}

TEST_F(AnimalContentTest, EveryControllerMovesItsBodyInEveryPose) {
    // The gallery stands every animal with one flag on; each clip must find the bones it moves.
    for (std::string_view flag :
         {AnimationFlags::IsWalking, AnimationFlags::IsRunning, AnimationFlags::IsAttacking,
          AnimationFlags::IsDying, AnimationFlags::IsWinning}) {
        SCOPED_TRACE(std::string(flag));
        world.LoadScene("AnimalGallery/" + std::string(flag));
        // These frames let the animators leave Idle before the body positions are noted, so rest
        // holds an early moment of the pose, not the unposed body.
        world.Frames(3);
        std::vector<Vec3> rest;
        const std::vector<Animator*> animators = world.GetScene().FindComponents<Animator>();
        // 84 is the 24 wild and 60 tame characters together, so a character added to either group
        // changes this number as well.
        EXPECT_EQ(animators.size(), 84u);
        for (Animator* animator : animators) {
            rest.push_back(FindBone(animator->Object(), AnimalBones::Body)->LocalPosition());
        }
        world.Frames(10);
        for (std::size_t i = 0; i < animators.size(); ++i) {
            Animator* animator = animators[i];
            SCOPED_TRACE(animator->Object()->Name());
            EXPECT_NE(animator->StateName(), "Idle");
            // Some bone moved since: the body in every pose but the bite, the head or legs otherwise.
            bool moved = false;
            for (std::string_view bone : Bones) {
                const SceneObject* object = FindBone(animator->Object(), bone);
                const Quat turn = object->LocalRotation();
                // Turns are measured from identity and only the body's position from the noted
                // one, so a bone held at a steady angle above the threshold also counts.
                moved = moved || Maths::Angle(turn, Maths::Identity) > 1.0f;
            }
            moved = moved || Maths::Distance(FindBone(animator->Object(), AnimalBones::Body)->LocalPosition(),
                                             rest[i]) > 1e-4f;
            EXPECT_TRUE(moved);
        }
    }
}

} // namespace
