#include "platform/animation/AnimationClip.h"

#include "platform/scene/Log.h"

#include <algorithm>
#include <cmath>

namespace {

Vec3 Interpolate(const Vec3& a, const Vec3& b, float t) {
    return Maths::Lerp(a, b, t);
}
Quat Interpolate(const Quat& a, const Quat& b, float t) {
    return Maths::Slerp(a, b, t);
}

// The value of a channel at `time`. Keys are sorted by time. A looping channel wraps from its last
// key to its first over the rest of the clip, so walk cycles need not repeat their first key.
template <class T> T SampleKeys(const std::vector<Keyframe<T>>& keys, float time, float length, bool loop) {
    if (keys.size() == 1) {
        return keys.front().value;
    }
    const Keyframe<T>& first = keys.front();
    const Keyframe<T>& last = keys.back();
    if (time < first.time || time >= last.time) {
        if (!loop) {
            return time < first.time ? first.value : last.value;
        }
        // The wrap segment: from the last key (at last.time, or last.time - length before the
        // first key) to the first key one clip later.
        const float span = length - last.time + first.time;
        if (span <= 1e-6f) {
            return time < first.time ? first.value : last.value;
        }
        const float into = time >= last.time ? time - last.time : time + length - last.time;
        return Interpolate(last.value, first.value, into / span);
    }
    // The key at or before `time`: the last one whose time is not greater.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const Keyframe<T>& key) { return t < key.time; });
    const Keyframe<T>& b = *next;
    const Keyframe<T>& a = *(next - 1);
    const float gap = b.time - a.time;
    return gap <= 1e-6f ? b.value : Interpolate(a.value, b.value, (time - a.time) / gap);
}

template <class T> void SortKeys(std::vector<Keyframe<T>>& keys) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Keyframe<T>& a, const Keyframe<T>& b) { return a.time < b.time; });
}

template <class T> float LastTime(const std::vector<Keyframe<T>>& keys) {
    return keys.empty() ? 0.0f : keys.back().time;
}

} // namespace

BoneLocal BoneLocal::Blend(const BoneLocal& from, const BoneLocal& to, float t) {
    return BoneLocal{Maths::Lerp(from.position, to.position, t), Maths::Slerp(from.rotation, to.rotation, t),
                     Maths::Lerp(from.scale, to.scale, t)};
}

const BoneTrack* AnimationClip::Track(std::string_view bone) const {
    for (const BoneTrack& track : tracks) {
        if (track.bone == bone) {
            return &track;
        }
    }
    return nullptr;
}

float AnimationClip::LocalTime(float seconds) const {
    if (length <= 0.0f) {
        return 0.0f;
    }
    if (loop) {
        const float wrapped = std::fmod(seconds, length);
        return wrapped < 0.0f ? wrapped + length : wrapped;
    }
    return std::clamp(seconds, 0.0f, length);
}

BoneLocal AnimationClip::Sample(const BoneTrack& track, float time, const BoneLocal& rest) const {
    BoneLocal pose = rest;
    if (!track.rotation.empty()) {
        pose.rotation = glm::normalize(rest.rotation * SampleKeys(track.rotation, time, length, loop));
    }
    if (!track.position.empty()) {
        pose.position = rest.position + SampleKeys(track.position, time, length, loop);
    }
    if (!track.scale.empty()) {
        pose.scale = rest.scale * SampleKeys(track.scale, time, length, loop);
    }
    return pose;
}

// --- ClipBuilder -------------------------------------------------------------------------------

ClipBuilder::ClipBuilder(std::string name) {
    clip.name = std::move(name);
}

ClipBuilder& ClipBuilder::Loop(bool looping) {
    clip.loop = looping;
    return *this;
}

ClipBuilder& ClipBuilder::Length(float seconds) {
    if (!(seconds >= 0.0f)) {
        Log::Error("Animation clip '" + clip.name + "': a length must be zero or more; the last key sets it");
        return *this;
    }
    explicitLength = seconds;
    return *this;
}

BoneTrack& ClipBuilder::TrackFor(const std::string& bone) {
    for (BoneTrack& track : clip.tracks) {
        if (track.bone == bone) {
            return track;
        }
    }
    clip.tracks.push_back(BoneTrack{bone, {}, {}, {}});
    return clip.tracks.back();
}

namespace {

float CheckedTime(const std::string& clipName, const std::string& bone, float time) {
    if (time >= 0.0f) {
        return time;
    }
    Log::Error("Animation clip '" + clipName + "', bone '" + bone + "': key time " + std::to_string(time) +
               " is before the start; it is moved to 0");
    return 0.0f;
}

} // namespace

ClipBuilder& ClipBuilder::Rotate(const std::string& bone, const std::vector<EulerKey>& keys) {
    BoneTrack& track = TrackFor(bone);
    for (const EulerKey& key : keys) {
        track.rotation.push_back({CheckedTime(clip.name, bone, key.time), Maths::Euler(key.degrees)});
    }
    SortKeys(track.rotation);
    return *this;
}

ClipBuilder& ClipBuilder::Move(const std::string& bone, const std::vector<VectorKey>& keys) {
    BoneTrack& track = TrackFor(bone);
    for (const VectorKey& key : keys) {
        track.position.push_back({CheckedTime(clip.name, bone, key.time), key.value});
    }
    SortKeys(track.position);
    return *this;
}

ClipBuilder& ClipBuilder::Scale(const std::string& bone, const std::vector<VectorKey>& keys) {
    BoneTrack& track = TrackFor(bone);
    for (const VectorKey& key : keys) {
        track.scale.push_back({CheckedTime(clip.name, bone, key.time), key.value});
    }
    SortKeys(track.scale);
    return *this;
}

AnimationClip ClipBuilder::Build() const {
    AnimationClip built = clip;
    float lastKey = 0.0f;
    for (const BoneTrack& track : built.tracks) {
        lastKey =
            std::max({lastKey, LastTime(track.rotation), LastTime(track.position), LastTime(track.scale)});
    }
    if (explicitLength >= 0.0f && explicitLength < lastKey) {
        Log::Error("Animation clip '" + built.name + "': length " + std::to_string(explicitLength) +
                   " ends before its last key at " + std::to_string(lastKey) + "; the last key sets it");
    }
    built.length = std::max(explicitLength, lastKey);
    return built;
}

std::shared_ptr<const AnimationClip> ClipBuilder::Share() const {
    return std::make_shared<AnimationClip>(Build());
}
