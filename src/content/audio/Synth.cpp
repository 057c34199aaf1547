/*
 * Turns written notes into samples in two stages. Tone, PulsedTone, Noise and Mix only append
 * closures to the score; Samples calls Render, which runs them in order, and each one computes its
 * values and sums them into the buffer through Add. The buffer, the score and the noise state are
 * mutable, so the const Samples does change the track, and one track must not be rendered from two
 * threads at once. Build packs a copy of the track into the clip, to be rendered and scaled when
 * the clip asks for it.
 */
#include "content/audio/Synth.h"

#include <algorithm>
#include <cmath>

namespace synth {

namespace {

constexpr float TwoPi = 6.28318530717958647692f;

// Returns a value from -1 to 1. The sine starts a cycle at 0, the triangle and the saw at -1 and
// the square at 1, so for the last three it is the envelope's attack that softens the jump at a
// note's start.
float Oscillator(Wave wave, float phase) {
    // `phase` counts cycles; only its fraction matters.
    const float cycle = phase - std::floor(phase);
    switch (wave) {
    case Wave::Sine:
        return std::sin(TwoPi * cycle);
    case Wave::Triangle:
        return cycle < 0.5f ? 4.0f * cycle - 1.0f : 3.0f - 4.0f * cycle;
    case Wave::Square:
        return cycle < 0.5f ? 1.0f : -1.0f;
    case Wave::Saw:
        return 2.0f * cycle - 1.0f;
    }
    return 0.0f;
}

} // namespace

// With the default envelope and a note of 0.5 seconds, the level is 0.5 at 0.005 seconds (attack),
// 0.85 at 0.05 (decay) and 0.35 at 0.46 (release). A release longer than the note fades it from
// the very start, on top of the attack.
float Envelope::At(float t, float duration) const {
    if (t < 0.0f || t > duration) {
        return 0.0f;
    }
    float level = sustain;
    if (attack > 0.0f && t < attack) {
        level = t / attack;
    } else if (decay > 0.0f && t < attack + decay) {
        level = 1.0f + (sustain - 1.0f) * (t - attack) / decay;
    }
    // The release fades whatever level the note has reached, ending at the note's end.
    const float releaseStart = duration - release;
    if (release > 0.0f && t > releaseStart) {
        level *= std::max(0.0f, (duration - t) / release);
    }
    return level;
}

float Note(int number) {
    // Twelve steps double the frequency: 81 gives 880 Hz and 60 about 261.6 Hz.
    return 440.0f * std::pow(2.0f, static_cast<float>(number - 69) / 12.0f);
}

// The length is cut to whole samples, so 0.25 seconds at 22050 Hz makes 5512, and a negative time
// makes an empty track. A noise seed of 0 is replaced because xorshift can never leave 0.
Track::Track(float seconds, int rate, std::uint32_t noiseSeed)
    : sampleRate(rate), length(static_cast<std::size_t>(std::max(0.0f, seconds) * static_cast<float>(rate))),
      noiseState(noiseSeed != 0 ? noiseSeed : 1u) {}

Track Track::Loop(float seconds, std::uint32_t noiseSeed) {
    Track track(seconds, DefaultSampleRate, noiseSeed);
    track.wraps = true;
    return track;
}

float Track::Seconds() const {
    return static_cast<float>(length) / static_cast<float>(sampleRate);
}

const std::vector<float>& Track::Samples() const {
    Render();
    return samples;
}

void Track::Render() const {
    if (samples.size() != length) {
        samples.assign(length, 0.0f);
    }
    // The score is emptied before it is played, so a second call does not add the same notes
    // again. Notes written after a render are mixed onto the samples already there.
    auto notes = std::move(score);
    score.clear();
    for (const auto& note : notes) {
        note(*this);
    }
}

std::size_t Track::SampleAt(float seconds) const {
    // The clamp comes before the cast because converting a negative float to an unsigned type is
    // undefined.
    return static_cast<std::size_t>(std::max(0.0f, seconds) * static_cast<float>(sampleRate));
}

void Track::Add(std::size_t first, std::size_t index, float value) const {
    std::size_t at = first + index;
    if (at >= samples.size()) {
        // An empty buffer has to return here, since the modulo below would divide by zero.
        if (!wraps || samples.empty()) {
            return;
        }
        at %= samples.size();
    }
    samples[at] += value;
}

float Track::NextNoise() const {
    // xorshift32: cheap, and independent of the game's random engine.
    noiseState ^= noiseState << 13;
    noiseState ^= noiseState >> 17;
    noiseState ^= noiseState << 5;
    // Dividing by 2^31 and subtracting 1 maps the 32-bit state to -1 to 1.
    return static_cast<float>(noiseState) / 2147483648.0f - 1.0f;
}

Track& Track::Tone(float start, float duration, float frequency, float amplitude, Wave wave,
                   const Envelope& envelope, float glideTo) {
    // The capture copies the envelope, so a temporary may be passed in. The closure gets the track
    // as an argument instead of capturing this, so in a copied track the notes play into the copy.
    score.emplace_back([=](const Track& track) {
        track.ToneNow(start, duration, frequency, amplitude, wave, envelope, glideTo);
    });
    return *this;
}

Track& Track::PulsedTone(float start, float duration, float frequency, float amplitude, float rate,
                         const Envelope& envelope) {
    score.emplace_back([=](const Track& track) {
        track.PulsedToneNow(start, duration, frequency, amplitude, rate, envelope);
    });
    return *this;
}

Track& Track::Noise(float start, float duration, float amplitude, const Envelope& envelope, float lowPassHz) {
    score.emplace_back(
        [=](const Track& track) { track.NoiseNow(start, duration, amplitude, envelope, lowPassHz); });
    return *this;
}

// Notes added to the other track after this call are not heard here, and playing the copy leaves
// the original's noise state alone.
Track& Track::Mix(const Track& other, float start, float gain) {
    // The other track is kept as written and played when this one is.
    score.emplace_back(
        [other, start, gain](const Track& track) { track.MixNow(other.Samples(), start, gain); });
    return *this;
}

void Track::ToneNow(float start, float duration, float frequency, float amplitude, Wave wave,
                    const Envelope& envelope, float glideTo) const {
    const std::size_t first = SampleAt(start);
    const std::size_t count = SampleAt(duration);
    const float step = 1.0f / static_cast<float>(sampleRate);
    const float ratio = glideTo > 0.0f && frequency > 0.0f ? glideTo / frequency : 1.0f;
    double phase = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) * step;
        const float f = ratio == 1.0f ? frequency : frequency * std::pow(ratio, t / duration);
        // The phase is summed step by step because the frequency changes during a glide. A kick
        // from 140 to 45 Hz passes about 79 Hz halfway, the geometric middle.
        phase += static_cast<double>(f * step);
        Add(first, i, amplitude * envelope.At(t, duration) * Oscillator(wave, static_cast<float>(phase)));
    }
}

void Track::PulsedToneNow(float start, float duration, float frequency, float amplitude, float rate,
                          const Envelope& envelope) const {
    const std::size_t first = SampleAt(start);
    const std::size_t count = SampleAt(duration);
    const float step = 1.0f / static_cast<float>(sampleRate);
    for (std::size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) * step;
        // Sharp pulses: the positive half of a sine, squared.
        const float pulse = std::max(0.0f, std::sin(TwoPi * rate * t));
        Add(first, i, amplitude * envelope.At(t, duration) * pulse * pulse * std::sin(TwoPi * frequency * t));
    }
}

void Track::NoiseNow(float start, float duration, float amplitude, const Envelope& envelope,
                     float lowPassHz) const {
    const std::size_t first = SampleAt(start);
    const std::size_t count = SampleAt(duration);
    const float step = 1.0f / static_cast<float>(sampleRate);
    // One-pole low-pass: y += a (x - y), with a from the cut-off frequency.
    const float a = lowPassHz > 0.0f ? 1.0f - std::exp(-TwoPi * lowPassHz * step) : 1.0f;
    // Filtering lowers the level; this keeps low-passed noise about as loud as the amplitude asks.
    const float makeUp = lowPassHz > 0.0f ? std::min(6.0f, std::sqrt(2.0f / a)) : 1.0f;
    float filtered = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) * step;
        // Without a cut-off a is 1 and this is the raw noise. At 2500 Hz and a rate of 22050, a is
        // about 0.51 and the make-up gain about 1.98; the cap of 6 takes over below roughly 200
        // Hz.
        filtered += a * (NextNoise() - filtered);
        Add(first, i, amplitude * makeUp * envelope.At(t, duration) * filtered);
    }
}

void Track::MixNow(const std::vector<float>& other, float start, float gain) const {
    const std::size_t first = SampleAt(start);
    // Samples are added one for one without resampling, so both tracks need the same rate to keep
    // the pitch.
    for (std::size_t i = 0; i < other.size(); ++i) {
        Add(first, i, gain * other[i]);
    }
}

AudioClip Track::Build(const std::string& name, float peak) const {
    AudioClip clip;
    clip.name = name;
    clip.sampleRate = sampleRate;
    clip.channels = 1;
    clip.pendingFrames = length;
    // The copy takes the unplayed score along, so the clip does not depend on this track's
    // lifetime.
    clip.synthesise = [track = *this, peak]() {
        // Scaling works on a copy, so the captured track keeps its unscaled mix and a repeated
        // call gives the same result.
        std::vector<float> mixed = track.Samples();
        float loudest = 0.0f;
        for (float s : mixed) {
            loudest = std::max(loudest, std::abs(s));
        }
        if (loudest > 0.0f) {
            const float scale = peak / loudest;
            for (float& s : mixed) {
                s *= scale;
            }
        }
        return mixed;
    };
    return clip;
}

} // namespace synth
