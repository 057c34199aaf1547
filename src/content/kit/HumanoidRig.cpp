/*
 * Keeps the farmer's rest pose in one table of joints in model space and serves it in two forms: a
 * skeleton with parent-relative offsets, and the plain list of positions. Both are filled in the
 * table's row order, so an index means the same bone in each. Each is built once, on the first
 * call, and handed out by reference afterwards.
 */
#include "content/kit/HumanoidRig.h"

namespace {

struct RestBone {
    std::string_view name;
    std::string_view parent; // empty for the root
    Vec3 position;           // where the bone stands in the model, at rest
};

using namespace HumanoidBones;
// Parents stand above their children, an order the skeleton inherits. Left and right bones differ
// only in the sign of x.
constexpr RestBone Rest[] = {
    {Hips, "", {0.0f, 0.46f, 0.0f}},
    {Spine, Hips, {0.0f, 0.56f, 0.0f}},
    {Chest, Spine, {0.0f, 0.68f, 0.0f}},
    {Neck, Chest, {0.0f, 0.80f, 0.0f}},
    {Head, Neck, {0.0f, 0.84f, 0.0f}},
    {LeftUpperArm, Chest, {-0.16f, 0.76f, 0.0f}},
    {LeftLowerArm, LeftUpperArm, {-0.16f, 0.63f, 0.0f}},
    {LeftHand, LeftLowerArm, {-0.16f, 0.51f, 0.0f}},
    {RightUpperArm, Chest, {0.16f, 0.76f, 0.0f}},
    {RightLowerArm, RightUpperArm, {0.16f, 0.63f, 0.0f}},
    {RightHand, RightLowerArm, {0.16f, 0.51f, 0.0f}},
    {LeftUpperLeg, Hips, {-0.08f, 0.44f, 0.0f}},
    {LeftLowerLeg, LeftUpperLeg, {-0.08f, 0.24f, 0.0f}},
    {LeftFoot, LeftLowerLeg, {-0.08f, 0.05f, 0.0f}},
    {RightUpperLeg, Hips, {0.08f, 0.44f, 0.0f}},
    {RightLowerLeg, RightUpperLeg, {0.08f, 0.24f, 0.0f}},
    {RightFoot, RightLowerLeg, {0.08f, 0.05f, 0.0f}},
};

Skeleton MakeHumanoid() {
    Skeleton skeleton;
    for (const RestBone& bone : Rest) {
        Vec3 parentPosition(0.0f);
        for (const RestBone& other : Rest) {
            if (!bone.parent.empty() && other.name == bone.parent) {
                parentPosition = other.position;
            }
        }
        // Spine gets 0.56 - 0.46 = 0.10 above Hips; the root matches no parent and keeps its full
        // 0.46.
        skeleton.Add(std::string(bone.name), bone.parent, bone.position - parentPosition);
    }
    return skeleton;
}

} // namespace

const Skeleton& HumanoidSkeleton() {
    static const Skeleton skeleton = MakeHumanoid();
    return skeleton;
}

const std::vector<Vec3>& HumanoidModelPositions() {
    static const std::vector<Vec3> positions = [] {
        std::vector<Vec3> made;
        for (const RestBone& bone : Rest) {
            made.push_back(bone.position);
        }
        return made;
    }();
    return positions;
}
