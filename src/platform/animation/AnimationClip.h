#pragma once

#include "core/Maths.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A bone's local placement: position, rotation and scale relative to its parent.
struct BoneLocal {
    Vec3 position{0.0f};
    Quat rotation = Maths::Identity;
    Vec3 scale{1.0f};

    // Linear for position and scale, shortest-arc slerp for rotation; t is clamped to [0, 1].
    static BoneLocal Blend(const BoneLocal& from, const BoneLocal& to, float t);
};

template <class T> struct Keyframe {
    float time = 0.0f; // seconds from the clip's start
    T value{};
};

// From one rotation key to the next (from the last key, round to the first): what the slerp between
// them needs whatever the time, worked out once when the clip is built.
struct RotationSpan {
    Quat to = Maths::Identity; // the next key, negated when that is the shorter way round
    bool linear = true;        // keys so close that they are mixed linearly
    float angle = 0.0f;
    float sinAngle = 0.0f;
};

// The keys of one named bone. Keys are relative to the bone's rest placement, so one clip fits
// skeletons of different proportions (a chick and a grown hen, a small and a large gate): the
// rotation turns the bone from its rest rotation, the position is added to its rest position and
// the scale multiplies its rest scale. A channel without keys leaves the rest value.
struct BoneTrack {
    std::string bone;
    std::vector<Keyframe<Quat>> rotation;
    std::vector<Keyframe<Vec3>> position;
    std::vector<Keyframe<Vec3>> scale;
    // One per rotation key, filled by ClipBuilder::Build; a track made by hand without them samples
    // the same, only slower.
    std::vector<RotationSpan> rotationSpans = {};
};

// Keyframed motion of named bones. A looping clip wraps at `length` (from its last key back to its
// first); a clip that does not loop holds its last key once it has played.
class AnimationClip {
public:
    std::string name;
    float length = 0.0f; // seconds; at least the time of the last key
    bool loop = false;
    std::vector<BoneTrack> tracks;

    const BoneTrack* Track(std::string_view bone) const;

    // The clip time shown after `seconds` of play: wrapped into [0, length) when looping, clamped
    // to [0, length] otherwise.
    float LocalTime(float seconds) const;

    // The bone's placement at clip time `time` (see LocalTime) given its rest placement.
    BoneLocal Sample(const BoneTrack& track, float time, const BoneLocal& rest) const;
};

// Writes clips as code, the way content describes the characters' motions:
//
//     ClipBuilder("Walk").Loop().Length(0.5f)
//         .Rotate("LeftUpperLeg", {{0, {25, 0, 0}}, {0.25f, {-25, 0, 0}}})
//         .Rotate("RightUpperLeg", {{0, {-25, 0, 0}}, {0.25f, {25, 0, 0}}})
//         .Move("Hips", {{0, {0, 0, 0}}, {0.125f, {0, 0.02f, 0}}, {0.25f, {0, 0, 0}}})
//         .Share();
//
// Rotations are Euler angles in degrees (the world's z, x, y order); keys may come in any order.
// Without Length the clip ends at its last key; a looping clip that should swing back to its first
// key needs a length beyond its last key (the wrap interpolates last to first).
class ClipBuilder {
public:
    struct EulerKey {
        float time = 0.0f;
        Vec3 degrees{0.0f};
    };
    struct VectorKey {
        float time = 0.0f;
        Vec3 value{0.0f};
    };

    explicit ClipBuilder(std::string name);

    ClipBuilder& Loop(bool looping = true);
    ClipBuilder& Length(float seconds);
    // Local rotation keys relative to the rest rotation.
    ClipBuilder& Rotate(const std::string& bone, const std::vector<EulerKey>& keys);
    // Local position offsets from the rest position.
    ClipBuilder& Move(const std::string& bone, const std::vector<VectorKey>& keys);
    // Local scale factors of the rest scale.
    ClipBuilder& Scale(const std::string& bone, const std::vector<VectorKey>& keys);

    AnimationClip Build() const;
    std::shared_ptr<const AnimationClip> Share() const;

private:
    BoneTrack& TrackFor(const std::string& bone);

    AnimationClip clip;
    float explicitLength = -1.0f;
};
