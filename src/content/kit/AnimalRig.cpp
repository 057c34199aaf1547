/*
 * Turns a few body measurements into the ten-bone animal skeleton, giving each bone's offset from
 * its parent, so a change to the body's height carries every other bone along.
 */
#include "content/kit/AnimalRig.h"

#include <string>

Skeleton AnimalSkeleton(const AnimalProportions& p) {
    using namespace AnimalBones;
    const float halfLength = p.bodyLength * 0.5f;
    const float halfWidth = p.bodyWidth * 0.5f;
    Skeleton skeleton;
    // Raising the root by legLength puts the ground at y = 0. With the defaults the head ends at y
    // 0.25 + 0.15 = 0.40, z 0.25 + 0.10 = 0.35.
    skeleton.Add(std::string(Body), "", Vec3(0, p.legLength, 0))
        .Add(std::string(Neck), Body, Vec3(0, 0, halfLength))
        .Add(std::string(Head), Neck, Vec3(0, p.neckRise, p.headForward))
        .Add(std::string(Tail), Body, Vec3(0, 0, -halfLength))
        .Add(std::string(FrontLeftLeg), Body, Vec3(-halfWidth, 0, halfLength))
        .Add(std::string(FrontRightLeg), Body, Vec3(halfWidth, 0, halfLength))
        .Add(std::string(BackLeftLeg), Body, Vec3(-halfWidth, 0, -halfLength))
        .Add(std::string(BackRightLeg), Body, Vec3(halfWidth, 0, -halfLength))
        .Add(std::string(LeftWing), Body, Vec3(-halfWidth, 0, 0))
        .Add(std::string(RightWing), Body, Vec3(halfWidth, 0, 0));
    return skeleton;
}
