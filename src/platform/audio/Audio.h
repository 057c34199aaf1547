#pragma once

#include "core/Maths.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Backend.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Sound: sources on scene objects, one listener (on the camera), the master volume and pause.
//
// A source's loudness is its volume times a distance factor blended in by `spatialBlend`
// (0: the same everywhere, 1: fully positional). The factor is minDistance / distance, 1 inside
// minDistance and held at its maxDistance value beyond it, so a far sound stays faintly audible.

// Where mixed sound goes. The silent device keeps time only, so the game behaves the same with no
// sound card; the windowed back end supplies a real one.
class AudioDevice {
public:
    using Voice = std::uint32_t; // 0 is no voice

    struct VoiceState {
        float gain = 1.0f;
        // Where the sound comes from as the listener hears it: x right, y up, z ahead (unit length, or
        // zero for straight through the middle).
        Vec3 direction{0.0f};
        bool loop = false;
    };

    virtual ~AudioDevice() = default;
    virtual std::string Name() const = 0;

    // Starts the clip from its beginning.
    virtual Voice Play(const AudioClip& clip, const VoiceState& state) = 0;
    virtual void Update(Voice voice, const VoiceState& state) = 0;
    virtual void Stop(Voice voice) = 0;
    // True from Play until the clip ends (never, when looping) or Stop; a paused voice still counts.
    virtual bool IsPlaying(Voice voice) const = 0;
    virtual void SetMasterVolume(float volume) = 0;
    virtual void SetPaused(bool paused) = 0;
    // Real seconds of sound time passing (the silent device's clock; real devices play by their own).
    virtual void Advance(double /*seconds*/) {}
};

// Keeps every voice's place in its clip by the frame clock and makes no sound.
class SilentAudioDevice final : public AudioDevice {
public:
    std::string Name() const override { return "silent"; }
    Voice Play(const AudioClip& clip, const VoiceState& state) override;
    void Update(Voice voice, const VoiceState& state) override;
    void Stop(Voice voice) override;
    bool IsPlaying(Voice voice) const override;
    void SetMasterVolume(float volume) override { masterVolume = volume; }
    void SetPaused(bool value) override { paused = value; }
    void Advance(double seconds) override;

    float MasterVolume() const { return masterVolume; }
    bool IsPaused() const { return paused; }
    // The last states given to the voices still playing, oldest first (tests read gains and
    // directions here).
    std::vector<VoiceState> PlayingStates() const;

private:
    struct Playing {
        Voice voice = 0;
        double length = 0.0;
        double position = 0.0;
        VoiceState state;
    };
    const Playing* Find(Voice voice) const;

    std::vector<Playing> voices;
    Voice nextVoice = 1;
    float masterVolume = 1.0f;
    bool paused = false;
};

// A sound played from a scene object. Clones never share a voice with their template.
class AudioSource final : public Component {
public:
    AudioSource() = default;
    AudioSource(const AudioSource& other);

    const AudioClip* clip = nullptr;
    float volume = 1.0f;       // 0..1
    float spatialBlend = 0.0f; // 0: heard the same everywhere; 1: fully positional
    float minDistance = 1.0f;  // full loudness within this distance
    float maxDistance = 500.0f;
    bool playOnCreate = true; // starts when the object is created or cloned, if it has a clip
    bool loop = false;

    // Starts the clip from its beginning (again, if it was playing). Nothing happens without a clip or
    // while the object is inactive.
    void Play();
    void Stop();
    bool IsPlaying() const;

    // The loudness this source gets from a listener at `listenerPosition` (before the master volume).
    float GainFor(const Vec3& listenerPosition) const;

private:
    friend class AudioWorld;
    void OnCreate() override;
    void OnDisable() override;
    void OnDestroy() override;

    AudioDevice::Voice voice = 0;
};

// Marks the object sound is heard from (normally the camera). Without one, the main camera hears.
class AudioListener final : public Component {};

// The master controls. The volume starts at 1 in every run and is never saved.
class Audio {
public:
    static void SetMasterVolume(float volume); // clamped to 0..1
    static float MasterVolume();
    // Pauses every sound (the pause menu); playing sources stay playing and resume where they were.
    static void SetPaused(bool paused);
    static bool IsPaused();
};

// Drives the device each frame: follows sources and the listener, passes the clock, pauses while the
// window is minimised. Made on first use.
class AudioWorld final : public EngineModule {
public:
    AudioWorld();
    explicit AudioWorld(std::unique_ptr<AudioDevice> device);
    ~AudioWorld() override;

    int Order() const override { return 400; }
    void BeginFrame() override;
    void AfterLateUpdate() override;

    AudioDevice& Device() { return *device; }
    // The world of the running engine, made if needed; nullptr with no engine.
    static AudioWorld* Current();

private:
    friend class AudioSource;
    friend class Audio;
    AudioDevice::VoiceState StateFor(const AudioSource& source) const;
    void UpdateListener();
    void ApplyPause();

    std::unique_ptr<AudioDevice> device;
    std::vector<Ref<AudioSource>> sources; // those that were played and may still be playing
    Vec3 listenerPosition{0.0f};
    Quat listenerRotation = Maths::Identity;
    bool suspended = false;
};
