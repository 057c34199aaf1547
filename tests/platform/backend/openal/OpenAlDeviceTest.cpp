/*
 * Plays a generated sine tone on an OpenAL loopback device, which mixes into memory instead of a
 * sound card, and checks the loudness of what comes out. Sound advances only as blocks are
 * rendered, so the tests need no sleeping or real time. The first test carries one voice and one
 * state through a chain of changes, so each expected ratio depends on the steps before it.
 */
#include <gtest/gtest.h>

#ifdef WILDACRE_HAS_OPENAL

#include "platform/backend/openal/OpenAlDevice.h"

#include <cmath>
#include <vector>

namespace {

constexpr int Rate = 44100;
// Sample frames per render, about 93 ms at 44100 Hz; one Listen consumes two blocks.
constexpr int Block = 4096;

AudioClip Tone(float seconds) {
    AudioClip clip;
    clip.sampleRate = Rate;
    clip.samples.resize(static_cast<std::size_t>(seconds * Rate));
    for (std::size_t i = 0; i < clip.samples.size(); ++i) {
        clip.samples[i] = 0.5f * std::sin(2.0f * Maths::Pi * 440.0f * static_cast<float>(i) / Rate);
    }
    return clip;
}

struct Loudness {
    double left = 0.0;
    double right = 0.0;
    double Both() const { return left + right; }
};

// The mix of the next block, as root mean square per channel. A warm-up block first lets gain
// changes settle (the mixer ramps them).
Loudness Listen(OpenAlDevice& device) {
    // Interleaved stereo, left at even indices and right at odd ones, hence two floats per frame.
    // The second render overwrites the first, so only the settled block is measured.
    std::vector<float> samples(Block * 2);
    device.Render(samples.data(), Block);
    device.Render(samples.data(), Block);
    Loudness loudness;
    for (int i = 0; i < Block; ++i) {
        loudness.left += samples[static_cast<std::size_t>(i * 2)] * samples[static_cast<std::size_t>(i * 2)];
        loudness.right +=
            samples[static_cast<std::size_t>(i * 2 + 1)] * samples[static_cast<std::size_t>(i * 2 + 1)];
    }
    loudness.left = std::sqrt(loudness.left / Block);
    loudness.right = std::sqrt(loudness.right / Block);
    return loudness;
}

} // namespace

TEST(OpenAlDevice, GainsDirectionsAndPauseReachTheMix) {
    std::unique_ptr<OpenAlDevice> device = OpenAlDevice::OpenLoopback(Rate);
    if (device == nullptr) {
        GTEST_SKIP() << "this OpenAL has no loopback device to mix into memory";
    }
    const AudioClip clip = Tone(5.0f);
    AudioDevice::VoiceState state;
    state.loop = true;
    const AudioDevice::Voice voice = device->Play(clip, state);
    ASSERT_NE(voice, 0u);
    EXPECT_TRUE(device->IsPlaying(voice));
    const Loudness full = Listen(*device);
    // The ratios below divide by this level, so a silent mix has to stop the test here.
    ASSERT_GT(full.Both(), 0.1);
    EXPECT_NEAR(full.left, full.right, full.Both() * 0.02); // straight through the middle

    state.gain = 0.5f;
    device->Update(voice, state);
    EXPECT_NEAR(Listen(*device).Both() / full.Both(), 0.5, 0.02);

    device->SetMasterVolume(0.5f);
    // The voice's own gain is still 0.5, and the master volume multiplies it: 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(Listen(*device).Both() / full.Both(), 0.25, 0.02);
    device->SetMasterVolume(1.0f);

    // Paused sound is silent but still playing; it resumes when unpaused.
    device->SetPaused(true);
    EXPECT_LT(Listen(*device).Both(), 1e-4);
    EXPECT_TRUE(device->IsPlaying(voice));
    device->SetPaused(false);
    EXPECT_NEAR(Listen(*device).Both() / full.Both(), 0.5, 0.02);

    // A sound on the right is louder in the right ear.
    state.direction = {1.0f, 0.0f, 0.0f};
    device->Update(voice, state);
    const Loudness right = Listen(*device);
    // Comparing the ears with each other makes the remaining gain of 0.5 irrelevant.
    EXPECT_GT(right.right, right.left * 2.0);

    device->Stop(voice);
    EXPECT_FALSE(device->IsPlaying(voice));
    EXPECT_LT(Listen(*device).Both(), 1e-4);
}

TEST(OpenAlDevice, AShortClipEndsByItself) {
    std::unique_ptr<OpenAlDevice> device = OpenAlDevice::OpenLoopback(Rate);
    if (device == nullptr) {
        GTEST_SKIP() << "this OpenAL has no loopback device to mix into memory";
    }
    const AudioClip clip = Tone(0.05f); // about half a block
    const AudioDevice::Voice voice = device->Play(clip, {});
    EXPECT_TRUE(device->IsPlaying(voice));
    // Called only to advance the mix: 8192 frames pass, well beyond the clip's roughly 2205
    // samples.
    Listen(*device);
    EXPECT_FALSE(device->IsPlaying(voice));
}

#endif
