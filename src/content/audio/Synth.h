#pragma once

#include "platform/scene/Assets.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A small synthesiser for the game's sounds: tones, noise and envelopes mixed into a mono track,
// then turned into a clip. A track only writes down its notes; they are played into samples when
// the samples are first needed, so a clip is synthesised the first time a real sound device plays it.
//
//     synth::Track step(0.25f);
//     step.Noise(0.0f, 0.12f, 0.6f, synth::Envelope{0.002f, 0.05f, 0.2f, 0.06f}, 900.0f);
//     step.Tone(0.0f, 0.08f, 110.0f, 0.4f, synth::Wave::Sine, {}, 60.0f);
//     AudioClip clip = step.Build("Step");
//
// Noise comes from the track's own generator, seeded per track, so making a sound never moves the
// game's random engine and the same sound comes out on every run.
namespace synth {

enum class Wave { Sine, Triangle, Square, Saw };

// Attack, decay and release in seconds; sustain as a fraction of the peak. The release ends the note
// at its duration, so a note never rings past the time it was given.
struct Envelope {
    float attack = 0.01f;
    float decay = 0.08f;
    float sustain = 0.7f;
    float release = 0.08f;

    // The envelope's level at `t` seconds into a note of `duration` seconds (0..1).
    float At(float t, float duration) const;
};

// The frequency of a note number (69 is the A at 440 Hz, 60 the middle C).
float Note(int number);

class Track {
public:
    static constexpr int DefaultSampleRate = 22050;

    explicit Track(float seconds, int sampleRate = DefaultSampleRate, std::uint32_t noiseSeed = 0x9E3779B9u);
    // A track that is played looping: whatever runs past its end wraps round to its start, so the
    // seam cannot be heard.
    static Track Loop(float seconds, std::uint32_t noiseSeed = 0x9E3779B9u);

    float Seconds() const;
    int SampleRate() const { return sampleRate; }

    // A tone from `start` for `duration` seconds. With `glideTo` above 0 the pitch slides
    // exponentially from `frequency` to it over the note (kicks, chirps, hoots).
    Track& Tone(float start, float duration, float frequency, float amplitude, Wave wave = Wave::Sine,
                const Envelope& envelope = {}, float glideTo = 0.0f);
    // A tone whose loudness pulses `rate` times a second (crickets, tremolo).
    Track& PulsedTone(float start, float duration, float frequency, float amplitude, float rate,
                      const Envelope& envelope = {});
    // White noise, smoothed by a one-pole low-pass at `lowPassHz` (0: unfiltered).
    Track& Noise(float start, float duration, float amplitude, const Envelope& envelope = {},
                 float lowPassHz = 0.0f);
    // Another track added in at `start`, scaled by `gain`.
    Track& Mix(const Track& other, float start, float gain = 1.0f);

    // The mixed samples (played from the written notes now, the first time they are asked for).
    const std::vector<float>& Samples() const;

    // The finished clip, scaled so that its loudest sample is `peak` (a silent track stays silent).
    // Its samples are made on the clip's first use.
    AudioClip Build(const std::string& name, float peak = 0.8f) const;

private:
    void Render() const;
    void ToneNow(float start, float duration, float frequency, float amplitude, Wave wave,
                 const Envelope& envelope, float glideTo) const;
    void PulsedToneNow(float start, float duration, float frequency, float amplitude, float rate,
                       const Envelope& envelope) const;
    void NoiseNow(float start, float duration, float amplitude, const Envelope& envelope,
                  float lowPassHz) const;
    void MixNow(const std::vector<float>& other, float start, float gain) const;
    float NextNoise() const;
    // Adds to the sample `index` past `first`, wrapping on a loop and dropping past the end otherwise.
    void Add(std::size_t first, std::size_t index, float value) const;
    std::size_t SampleAt(float seconds) const;

    int sampleRate;
    std::size_t length; // in samples
    mutable std::vector<float> samples;
    mutable std::uint32_t noiseState;
    bool wraps = false;
    // The notes not yet played into `samples`, in the order they were written (noise draws depend
    // on it).
    mutable std::vector<std::function<void(const Track&)>> score;
};

} // namespace synth
