#include "platform/animation/AnimationClip.h"

#include "platform/scene/Log.h"

#include <algorithm>
#include <cmath>

namespace {

// Where a channel stands at a time: on key `from`, or `t` of the way from it to key `to`. Keys are
// sorted by time. A looping channel wraps from its last key to its first over the rest of the clip, so
// walk cycles need not repeat their first key.
struct Segment {
    std::size_t from = 0;
    std::size_t to = 0;
    float t = 0.0f;
    bool between = false;
};

template <class T>
Segment Locate(const Keyframe<T>* keys, std::size_t count, float time, float length, bool loop) {
    const std::size_t last = count - 1;
    if (last == 0) {
        return {};
    }
    const float firstTime = keys[0].time;
    const float finalTime = keys[last].time;
    if (time < firstTime || time >= finalTime) {
        const Segment held{time < firstTime ? 0 : last, 0, 0.0f, false};
        if (!loop) {
            return held;
        }
        // The wrap segment: from the last key (at last.time, or last.time - length before the
        // first key) to the first key one clip later.
        const float span = length - finalTime + firstTime;
        if (span <= 1e-6f) {
            return held;
        }
        const float into = time >= finalTime ? time - finalTime : time + length - finalTime;
        return {last, 0, into / span, true};
    }
    // The first key after `time`; there is one, the last. Channels have a handful of keys, so a walk
    // from the front beats a binary search.
    std::size_t b = 1;
    while (b < last && !(time < keys[b].time)) {
        ++b;
    }
    const float gap = keys[b].time - keys[b - 1].time;
    if (gap <= 1e-6f) {
        return {b, 0, 0.0f, false};
    }
    return {b - 1, b, (time - keys[b - 1].time) / gap, true};
}

Vec3 SampleKeys(const std::vector<Keyframe<Vec3>>& keys, float time, float length, bool loop) {
    const Segment at = Locate(keys.data(), keys.size(), time, length, loop);
    return at.between ? Maths::Lerp(keys[at.from].value, keys[at.to].value, at.t) : keys[at.from].value;
}

// Maths::Slerp(from, next key, t) to the bit, with the span's constants instead of working them out.
Quat SlerpAlong(const Quat& from, const RotationSpan& span, float t) {
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); // Maths::Clamp01, kept in line
    if (span.linear) {
        return glm::normalize(Quat(glm::mix(from.w, span.to.w, t), glm::mix(from.x, span.to.x, t),
                                   glm::mix(from.y, span.to.y, t), glm::mix(from.z, span.to.z, t)));
    }
    return glm::normalize((std::sin((1.0f - t) * span.angle) * from + std::sin(t * span.angle) * span.to) /
                          span.sinAngle);
}

Quat SampleKeys(const BoneTrack& track, std::size_t count, float time, float length, bool loop) {
    const Keyframe<Quat>* keys = track.rotation.data();
    const Segment at = Locate(keys, count, time, length, loop);
    if (!at.between) {
        return keys[at.from].value;
    }
    if (track.rotationSpans.size() == count) {
        return SlerpAlong(keys[at.from].value, track.rotationSpans[at.from], at.t);
    }
    return Maths::Slerp(keys[at.from].value, keys[at.to].value, at.t);
}

RotationSpan SpanBetween(const Quat& from, const Quat& to) {
    // The constants of glm::slerp's own steps, so that sampling along the span gives its result.
    RotationSpan span;
    span.to = to;
    float cosTheta = glm::dot(from, to);
    if (cosTheta < 0.0f) {
        span.to = -to;
        cosTheta = -cosTheta;
    }
    span.linear = cosTheta > 1.0f - glm::epsilon<float>();
    if (!span.linear) {
        span.angle = std::acos(cosTheta);
        span.sinAngle = std::sin(span.angle);
    }
    return span;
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
        if (seconds >= 0.0f && seconds < length) {
            return seconds; // std::fmod's own answer, -0 included
        }
        if (seconds > 0.0f && seconds < length * 16777216.0f) {
            // std::fmod to the bit, without its slow loop: whole lengths taken off in doubles, where
            // n * length (n below 2^24) and the differences are exact, and n put right if the
            // division rounded it one off.
            const double x = seconds;
            const double y = length;
            double rest = x - std::floor(x / y) * y;
            if (rest < 0.0) {
                rest += y;
            } else if (rest >= y) {
                rest -= y;
            }
            return static_cast<float>(rest);
        }
        const float wrapped = std::fmod(seconds, length);
        return wrapped < 0.0f ? wrapped + length : wrapped;
    }
    return std::clamp(seconds, 0.0f, length);
}

BoneLocal AnimationClip::Sample(const BoneTrack& track, float time, const BoneLocal& rest) const {
    BoneLocal pose = rest;
    if (const std::size_t count = track.rotation.size(); count != 0) {
        pose.rotation = glm::normalize(rest.rotation * SampleKeys(track, count, time, length, loop));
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
    clip.tracks.push_back(BoneTrack{bone, {}, {}, {}, {}});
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
    for (BoneTrack& track : built.tracks) {
        const std::size_t count = track.rotation.size();
        track.rotationSpans.clear();
        for (std::size_t k = 0; k < count; ++k) {
            track.rotationSpans.push_back(
                SpanBetween(track.rotation[k].value, track.rotation[(k + 1) % count].value));
        }
    }
    return built;
}

std::shared_ptr<const AnimationClip> ClipBuilder::Share() const {
    return std::make_shared<AnimationClip>(Build());
}
