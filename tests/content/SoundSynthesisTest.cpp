// The game's sounds are synthesised when a real sound device first plays them, never for the silent
// device of a headless session.
#include "content/audio/Synth.h"
#include "platform/audio/Audio.h"
#include "platform/scene/Resources.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TEST(SoundSynthesis, AClipKnowsItsLengthAtOnceAndMakesItsSamplesOnceOnFirstUse) {
    synth::Track inner(0.25f, 1000, 7u);
    inner.Noise(0.0f, 0.25f, 0.5f);
    synth::Track track(1.5f, 1000, 3u);
    track.Tone(0.0f, 0.5f, 110.0f, 0.4f, synth::Wave::Square).Noise(0.2f, 0.3f, 0.6f).Mix(inner, 1.4f);

    const AudioClip clip = track.Build("Test", 0.5f);
    EXPECT_FALSE(clip.IsSynthesised());
    EXPECT_FLOAT_EQ(clip.Length(), 1.5f);

    const std::vector<float>& samples = clip.Samples();
    EXPECT_TRUE(clip.IsSynthesised());
    ASSERT_EQ(samples.size(), 1500u);
    EXPECT_FLOAT_EQ(clip.Length(), 1.5f);
    float loudest = 0.0f;
    for (float s : samples) {
        loudest = std::max(loudest, std::abs(s));
    }
    EXPECT_FLOAT_EQ(loudest, 0.5f);
    EXPECT_EQ(&clip.Samples(), &samples) << "made once";
    // The mixed-in track keeps its own noise: what ends past the end is dropped, the rest is heard.
    EXPECT_NE(samples[1450], 0.0f);
    // Written notes play the same on every build: the noise draws keep their order.
    EXPECT_EQ(track.Build("Again", 0.5f).Samples(), samples);
}

TEST(SoundSynthesis, TheSilentDevicePlaysTheMenuMusicWithoutSynthesisingAnySound) {
    HeadlessWorld world;
    world.LoadScene("Game");
    world.Frames(2);
    const char* paths[] = {"Material/MenuMusic",        "Material/GameMusic",
                           "Material/MorningAudio",     "Material/NightAudio",
                           "Player/Farmers/StartAudio", "Player/Farmers/BuildingAudio",
                           "Player/Farmers/DyingAudio", "Player/Farmers/WinningAudio"};
    bool menuMusicPlays = false;
    for (AudioSource* source : world.GetScene().FindComponents<AudioSource>()) {
        menuMusicPlays =
            menuMusicPlays ||
            (source->clip == Resources::Load<AudioClip>("Material/MenuMusic") && source->IsPlaying());
    }
    EXPECT_TRUE(menuMusicPlays);
    for (const char* path : paths) {
        const AudioClip* clip = Resources::Load<AudioClip>(path);
        ASSERT_NE(clip, nullptr) << path;
        EXPECT_FALSE(clip->IsSynthesised()) << path;
        EXPECT_GT(clip->Length(), 0.1f) << path;
    }
}

} // namespace
