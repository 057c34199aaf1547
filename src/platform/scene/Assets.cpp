/*
 * Works out facts about resource data on request: a mesh's bounding box, a sprite by its slice
 * number, a clip's length and samples. A pending clip reports its length without making any sound
 * data.
 */
#include "platform/scene/Assets.h"

#include <algorithm>

void Mesh::RecalculateBounds() {
    if (positions.empty()) {
        boundsMin = boundsMax = Vec3(0.0f);
        return;
    }
    boundsMin = boundsMax = positions.front();
    // Starting from a real point, not zero, keeps the origin out of the box unless the mesh
    // reaches it.
    for (const Vec3& p : positions) {
        boundsMin = glm::min(boundsMin, p);
        boundsMax = glm::max(boundsMax, p);
    }
}

const Sprite* SpriteSheet::Slice(int number) const {
    for (const Sprite* sprite : sprites) {
        if (sprite != nullptr && sprite->slice == number) {
            return sprite;
        }
    }
    return nullptr;
}

float AudioClip::Length() const {
    if (sampleRate <= 0 || channels <= 0) {
        return 0.0f;
    }
    // Interleaved samples count once per channel: 88200 floats in stereo are 44100 frames, one
    // second at 44100 Hz.
    const std::size_t frames =
        synthesise ? pendingFrames : samples.size() / static_cast<std::size_t>(channels);
    return static_cast<float>(frames) / static_cast<float>(sampleRate);
}

const std::vector<float>& AudioClip::Samples() const {
    if (synthesise) {
        auto make = std::move(synthesise);
        // A moved-from std::function has an unspecified state, so it is emptied explicitly;
        // Length() and IsSynthesised() test it.
        synthesise = nullptr;
        samples = make();
    }
    return samples;
}
