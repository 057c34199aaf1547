/*
 * Times the animation work of a crowd of walking humanoids in three separate parts: evaluating the
 * animators, skinning vertices on the CPU and computing bone palettes. Each benchmark builds a
 * Crowd, whose constructor clones one skinned template, starts every clone walking and runs one
 * engine frame, so the timed loops find bodies already posed. The loops then call the animation
 * module or the skinning functions directly, which keeps the rest of a frame out of the figures.
 */
#include "content/kit/HumanoidRig.h"
#include "platform/animation/Animator.h"
#include "platform/animation/Skinning.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// A humanoid walking: legs, knees, arms and a spine, as the farmer's clips move them.
std::unique_ptr<AnimatorController> WalkingController() {
    // The limbs swing in opposition. The left upper leg goes from -25 at 0 s to 25 at 0.3 s, half
    // of the 0.6 s loop, while the right goes the other way; the left knee bends most at 0.15 s
    // and the right at 0.45 s.
    auto walk = ClipBuilder("Walk")
                    .Loop()
                    .Length(0.6f)
                    .Rotate("LeftUpperLeg", {{0, {-25, 0, 0}}, {0.3f, {25, 0, 0}}})
                    .Rotate("RightUpperLeg", {{0, {25, 0, 0}}, {0.3f, {-25, 0, 0}}})
                    .Rotate("LeftLowerLeg", {{0, {0, 0, 0}}, {0.15f, {25, 0, 0}}, {0.3f, {0, 0, 0}}})
                    .Rotate("RightLowerLeg", {{0.3f, {0, 0, 0}}, {0.45f, {25, 0, 0}}, {0.6f, {0, 0, 0}}})
                    .Rotate("LeftUpperArm", {{0, {20, 0, -5}}, {0.3f, {-20, 0, -5}}})
                    .Rotate("RightUpperArm", {{0, {-20, 0, 5}}, {0.3f, {20, 0, 5}}})
                    .Rotate("LeftLowerArm", {{0, {-10, 0, 0}}})
                    .Rotate("RightLowerArm", {{0, {-10, 0, 0}}})
                    .Rotate("Spine", {{0, {3, 0, 0}}})
                    .Rotate("Head", {{0, {0, 3, 0}}, {0.3f, {0, -3, 0}}})
                    .Move("Hips", {{0, {0, 0, 0}}, {0.15f, {0, 0.02f, 0}}, {0.3f, {0, 0, 0}}})
                    .Share();
    auto controller = std::make_unique<AnimatorController>("Walking");
    // Crowd sets IsWalking by this same string, so the two must be changed together for the walk
    // to be the clip measured.
    controller->Idle(ClipBuilder("Idle").Rotate("Hips", {{0, {0, 0, 0}}}).Share()).Flag("IsWalking", walk);
    return controller;
}

// A body of one box per bone (612 vertices), the size of the game's low-poly characters.
Mesh BoxBody(const Skeleton& skeleton) {
    SkinnedModelBuilder builder(skeleton);
    for (const Skeleton::Bone& bone : skeleton.Bones()) {
        builder.On(bone.name).Box({0.08f, 0.12f, 0.08f}, Colors::White, Place::At({0, -0.06f, 0}));
    }
    return builder.Build("Body");
}

// The engine is declared first because members are built in that order and the constructor creates
// its bodies in the engine's scene. The model is given the address of mesh and the animators that
// of the controller, so a Crowd has to stay where it was built.
struct Crowd {
    Engine engine{std::make_unique<HeadlessBackend>()};
    Mesh mesh;
    std::unique_ptr<AnimatorController> controller = WalkingController();
    std::vector<SkinnedMeshRenderer*> renderers;

    explicit Crowd(long long count) {
        const Skeleton skeleton = HumanoidSkeleton();
        mesh = BoxBody(skeleton);
        auto model = MakeSkinnedModel("Farmer", skeleton, &mesh, {}, "Farmer");
        // Added to the template before the loop, so that every clone comes with an animator of its
        // own to fetch.
        model->AddComponent<Animator>();
        for (long long i = 0; i < count; ++i) {
            // Rows of 20 bodies one unit apart: body 45 stands at x = 5, z = 2. The division is
            // done on integers before the cast, which keeps each row on a whole z.
            const Vec3 at(static_cast<float>(i % 20), 0.0f, static_cast<float>(i / 20));
            SceneObject* body = Instantiate(model.get(), at, Maths::Identity);
            auto* animator = body->GetComponent<Animator>();
            animator->SetController(controller.get());
            animator->SetBool("IsWalking", true);
            renderers.push_back(body->Find("Farmer")->GetComponent<SkinnedMeshRenderer>());
        }
        engine.Frame(1.0 / 60.0); // bones found, first pose
    }
};

// One frame's evaluation of every animator: clip sampling and posing the bones.
void BM_AnimatorEvaluate(benchmark::State& state) {
    Crowd crowd(state.range(0));
    AnimationWorld* world = crowd.engine.GetModule<AnimationWorld>();
    for (auto _ : state) {
        world->AfterUpdate();
    }
    // Items are bodies, so 10 iterations over 300 bodies count as 3,000.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimatorEvaluate)->Arg(300)->Unit(benchmark::kMicrosecond);

// Posed vertices and normals of every body on the CPU, as a renderer without GPU skinning needs.
void BM_SkinVertices(benchmark::State& state) {
    Crowd crowd(state.range(0));
    // Both buffers live outside the loop so that their capacity can be reused from body to body.
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    for (auto _ : state) {
        for (const SkinnedMeshRenderer* renderer : crowd.renderers) {
            SkinVertices(*renderer, positions, normals);
            benchmark::DoNotOptimize(positions.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SkinVertices)->Arg(300)->Unit(benchmark::kMicrosecond);

// The bone palette alone, for a renderer that skins on the GPU.
void BM_BoneMatrices(benchmark::State& state) {
    Crowd crowd(state.range(0));
    std::vector<Mat4> matrices;
    // No animator runs in this loop: every iteration reads the pose left by the constructor's
    // frame and so repeats the same work.
    for (auto _ : state) {
        for (const SkinnedMeshRenderer* renderer : crowd.renderers) {
            BoneMatrices(*renderer, matrices);
            benchmark::DoNotOptimize(matrices.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BoneMatrices)->Arg(300)->Unit(benchmark::kMicrosecond);

} // namespace
