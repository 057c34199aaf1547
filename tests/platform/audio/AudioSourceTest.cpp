/*
 * Checks how long sources play, how pausing, volume and cloning affect them, and what gain and
 * direction a listener receives. Each test builds its own headless world and advances it in frames
 * of 0.1 seconds, so the playing time follows from the number of frames. Results are read from the
 * source itself or from the voices held by the silent device. The master volume and pause are
 * reached through static calls, so one test can leave them changed for the next.
 */
#include "platform/audio/Audio.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A clip of `seconds` of silence at 1,000 samples a second (lengths come out exact).
AudioClip ClipOf(double seconds) {
    AudioClip clip;
    clip.name = "Test";
    clip.sampleRate = 1000;
    // The product is cut down to a whole number of samples: 0.5 seconds gives 500. At 1,000
    // samples a second these last exactly five frames.
    clip.samples.assign(static_cast<std::size_t>(seconds * 1000.0), 0.0f);
    return clip;
}

HeadlessWorld::Options Bare() {
    HeadlessWorld::Options options;
    options.registerContent = false;
    // Ten frames make one second. The frame counts in the tests below are worked out from this
    // value and must change with it.
    options.frameSeconds = 0.1;
    return options;
}

AudioSource* AddSource(const AudioClip& clip, const Vec3& position = Vec3(0.0f)) {
    SceneObject* object = SceneObject::Create("Speaker");
    object->SetPosition(position);
    auto* source = object->AddComponent<AudioSource>();
    source->playOnCreate = false;
    // The source keeps the clip's address, not a copy, so a temporary must not be passed in.
    source->clip = &clip;
    return source;
}

} // namespace

TEST(AudioSource, PlaysForTheClipsLengthByTheClock) {
    HeadlessWorld world(Bare());
    const AudioClip clip = ClipOf(1.0);
    AudioSource* source = AddSource(clip);
    EXPECT_FALSE(source->IsPlaying());
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    world.Frames(9); // 0.9 s
    EXPECT_TRUE(source->IsPlaying());
    world.Frames(1);
    EXPECT_FALSE(source->IsPlaying());

    // Playing again restarts from the beginning; Stop ends it at once.
    source->Play();
    world.Frames(5);
    // Without a restart, the 5 frames before and the 9 after would add up to 1.4 seconds and the
    // one-second clip would have ended.
    source->Play();
    world.Frames(9);
    EXPECT_TRUE(source->IsPlaying());
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());

    // A looping clip never runs out; game time standing still does not stop sound time.
    source->loop = true;
    source->Play();
    Time::SetTimeScale(0.0f);
    world.Frames(50);
    EXPECT_TRUE(source->IsPlaying());
}

TEST(AudioSource, MasterPauseHoldsEverySoundWhereItIs) {
    HeadlessWorld world(Bare());
    const AudioClip clip = ClipOf(0.5);
    AudioSource* source = AddSource(clip);
    source->Play();
    world.Frames(2);
    Audio::SetPaused(true);
    // The pause lasts 2 seconds, four times the clip's length, so a source still counting time
    // would have ended by now.
    world.Frames(20);
    EXPECT_TRUE(source->IsPlaying()); // held, not ended
    // The cast to a reference throws if the world uses another kind of device, so the test fails
    // here and does not read the wrong object.
    auto& device = dynamic_cast<SilentAudioDevice&>(AudioWorld::Current()->Device());
    EXPECT_TRUE(device.IsPaused());
    Audio::SetPaused(false);
    world.Frames(2);
    EXPECT_TRUE(source->IsPlaying()); // 0.4 s of 0.5 played
    // This is the fifth frame played outside the pause: 2 before it and 3 after make 0.5 seconds,
    // the clip's full length.
    world.Frames(1);
    EXPECT_FALSE(source->IsPlaying());

    Audio::SetMasterVolume(0.0f);
    EXPECT_EQ(device.MasterVolume(), 0.0f);
    // A volume above the range is held at 1, so 3 reads back as 1.
    Audio::SetMasterVolume(3.0f);
    EXPECT_EQ(Audio::MasterVolume(), 1.0f);
    // These values stay set when the test ends. The next test uses them to show that a new world
    // starts from the defaults.
    Audio::SetMasterVolume(0.0f);
    Audio::SetPaused(true);
}

TEST(AudioSource, EveryRunStartsAtFullVolumeUnpaused) {
    // The test before left the volume at 0 and sound paused.
    HeadlessWorld world(Bare());
    EXPECT_EQ(Audio::MasterVolume(), 1.0f);
    EXPECT_FALSE(Audio::IsPaused());
}

TEST(AudioSource, ClonesPlayOnCreationWithVoicesOfTheirOwn) {
    HeadlessWorld world(Bare());
    // The clip is static because the lambda below captures nothing yet still needs its address
    // each time the template is built.
    static const AudioClip clip = ClipOf(2.0);
    Resources::RegisterTemplate("Test/Cry", [] {
        auto root = SceneObject::CreateDetached("Cry");
        auto* source = root->AddComponent<AudioSource>();
        source->clip = &clip; // playOnCreate is on by default
        return root;
    });
    SceneObject* first = Instantiate(Resources::LoadTemplate("Test/Cry"));
    // This clones an object that is already playing. The copy must start a voice of its own, or
    // stopping the first would silence both.
    SceneObject* second = Instantiate(first);
    EXPECT_FALSE(Resources::LoadTemplate("Test/Cry")->GetComponent<AudioSource>()->IsPlaying());
    auto* a = first->GetComponent<AudioSource>();
    auto* b = second->GetComponent<AudioSource>();
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_TRUE(b->IsPlaying());

    // Stopping one leaves the other; an object switched off or destroyed falls silent.
    a->Stop();
    EXPECT_TRUE(b->IsPlaying());
    a->Play();
    first->SetActive(false);
    EXPECT_FALSE(a->IsPlaying());
    a->Play(); // inactive objects do not play
    EXPECT_FALSE(a->IsPlaying());
    auto& device = dynamic_cast<SilentAudioDevice&>(AudioWorld::Current()->Device());
    // The one voice left belongs to the second clone, since the first was switched off and its
    // later Play was refused.
    EXPECT_EQ(device.PlayingStates().size(), 1u);
    DestroyImmediate(second);
    EXPECT_TRUE(device.PlayingStates().empty());
    Resources::Clear();
}

TEST(AudioSource, LoudnessFallsWithDistanceAsBlended) {
    HeadlessWorld world(Bare());
    SceneObject* ear = SceneObject::Create("Ear");
    ear->AddComponent<AudioListener>();
    const AudioClip clip = ClipOf(10.0);
    struct Case {
        const char* what;
        Vec3 at;
        float blend;
        float volume;
        float gain;
        Vec3 direction; // as heard: x right, z ahead
    };
    // The gain is the volume times a blend between 1 and minimum / distance, with the distance
    // held between 2.5 and 5. At 50 away, the distance counts as 5: 0.5 * 2.5 / 5 = 0.25. Half
    // blended at 5, it is halfway between 1 and 0.5, so 0.75. With no blend, the source is heard
    // straight ahead, wherever it stands.
    const Case cases[] = {
        {"inside the minimum distance", {0, 0, 2}, 1.0f, 1.0f, 1.0f, {0, 0, 1}},
        {"twice the minimum", {5, 0, 0}, 1.0f, 1.0f, 0.5f, {1, 0, 0}},
        {"beyond the maximum holds", {-50, 0, 0}, 1.0f, 0.5f, 0.25f, {-1, 0, 0}},
        {"half blended", {0, 0, 5}, 0.5f, 1.0f, 0.75f, {0, 0, 1}},
        {"flat sound everywhere", {-40, 0, 0}, 0.0f, 0.8f, 0.8f, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioSource* source = AddSource(clip, c.at);
        source->spatialBlend = c.blend;
        source->volume = c.volume;
        source->minDistance = 2.5f;
        source->maxDistance = 5.0f;
        source->Play();
        world.Frames(1);
        auto& device = dynamic_cast<SilentAudioDevice&>(AudioWorld::Current()->Device());
        ASSERT_EQ(device.PlayingStates().size(), 1u);
        const AudioDevice::VoiceState state = device.PlayingStates().front();
        EXPECT_NEAR(state.gain, c.gain, 1e-4f);
        EXPECT_NEAR(state.direction.x, c.direction.x, 1e-4f);
        EXPECT_NEAR(state.direction.z, c.direction.z, 1e-4f);
        // Removing the source at once keeps the device at exactly one voice for the next case, as
        // the size check above requires.
        DestroyImmediate(source->Object());
    }

    // The listener turning a quarter to the right hears a sound ahead of the world on its left.
    ear->SetEulerAngles({0, 90, 0});
    AudioSource* ahead = AddSource(clip, {0, 0, 5});
    ahead->spatialBlend = 1.0f;
    ahead->Play();
    world.Frames(1);
    auto& device = dynamic_cast<SilentAudioDevice&>(AudioWorld::Current()->Device());
    EXPECT_NEAR(device.PlayingStates().front().direction.x, -1.0f, 1e-4f);
}
