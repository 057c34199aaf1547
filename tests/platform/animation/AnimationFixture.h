#pragma once

#include "content/kit/AnimalRig.h"
#include "content/kit/HumanoidRig.h"
#include "platform/animation/Animator.h"
#include "platform/animation/Skinning.h"
#include "platform/scene/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The headless engine without the game's content, stepping 0.05 s frames (so times add up exactly
// enough to compare), with the log captured.
class AnimationTest : public ::testing::Test {
protected:
    static constexpr double FrameSeconds = 0.05;

    AnimationTest() : world(HeadlessWorld::Options{false, 1, FrameSeconds}) {
        previousSink = Log::SetSink([this](Log::Level level, std::string_view line) {
            lines.push_back({level, std::string(line)});
        });
    }
    ~AnimationTest() override { Log::SetSink(previousSink); }

    bool Logged(Log::Level level, const std::string& part) const {
        for (const auto& [lineLevel, text] : lines) {
            if (lineLevel == level && text.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Registers a controller built by `make` at `path`.
    static void RegisterController(const std::string& path,
                                   std::function<std::unique_ptr<AnimatorController>()> make) {
        Resources::Register<AnimatorController>(path, std::move(make));
    }

    // The angle in degrees of a bone's local rotation from its rest (identity) rotation.
    static float LocalAngle(const SceneObject* bone) {
        return Maths::Angle(Maths::Identity, bone->LocalRotation());
    }

    HeadlessWorld world;
    std::vector<std::pair<Log::Level, std::string>> lines;
    Log::Sink previousSink;
};

// Meshes the skinned tests share: a body of boxes on the humanoid skeleton, one part per bone, and a
// hat on the head bone. Kept alive for the whole test binary, as the resource store would.
struct HumanoidMeshes {
    Mesh body;
    Mesh hat;

    static const HumanoidMeshes& Get() {
        static const HumanoidMeshes meshes = Make();
        return meshes;
    }

private:
    static HumanoidMeshes Make() {
        HumanoidMeshes made;
        const Skeleton skeleton = HumanoidSkeleton();
        SkinnedModelBuilder builder(skeleton);
        for (const Skeleton::Bone& bone : skeleton.Bones()) {
            builder.On(bone.name).Box({0.06f, 0.1f, 0.06f}, Colors::White, Place::At({0, -0.05f, 0}));
        }
        made.body = builder.Build("Body");
        SkinnedModelBuilder hat(HumanoidSkeleton());
        hat.On("Head").Cylinder(0.15f, 0.05f, Colors::Red, Place::At({0, 0.15f, 0}));
        made.hat = hat.Build("Hat");
        return made;
    }
};
