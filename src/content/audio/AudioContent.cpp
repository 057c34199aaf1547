/*
 * Composes four sounds in code and registers a maker for each under a resource path. Each maker
 * creates a Track, writes tones and noise into it with start times in seconds, and returns the
 * clip from Build, which carries the score rather than finished samples. The two pieces of music
 * use looping tracks and count in beats, which a local Beat turns into seconds; the two ambiences
 * are plain tracks of eight seconds. Amplitudes matter only relative to each other within a maker,
 * because Build scales the loudest sample to the peak it is given.
 */
#include "content/audio/AudioContent.h"

#include "content/audio/Synth.h"
#include "platform/scene/Resources.h"

#include <cstdint>
#include <memory>
#include <string>

namespace content {

namespace {

using synth::Envelope;
using synth::Note;
using synth::Track;
using synth::Wave;

// Scatters ambience events the same way on every run, without the game's random engine.
class Scatter {
public:
    explicit Scatter(std::uint32_t seed) : state(seed) {}
    // Steps a linear congruential generator, whose unsigned arithmetic wraps at 32 bits, and maps
    // the result to the range. The shift drops the low 8 bits, the least random ones, and leaves
    // 24, which a float holds exactly, so the fraction runs from 0 to just under 1.
    float Next(float lower, float upper) {
        state = state * 1664525u + 1013904223u;
        return lower + (upper - lower) * static_cast<float>(state >> 8) / 16777216.0f;
    }

private:
    std::uint32_t state;
};

// Start and length count in beats from the start of the piece; the pitch is a note number as
// synth::Note takes it.
struct MelodyNote {
    float beat;
    float beats;
    int note;
};

struct Chord {
    int root; // bass note
    int notes[3];
};

AudioClip MakeGameMusic() {
    // Eight bars at 120 beats a minute, C, A minor, F, G twice over: bright and steady, so a long
    // day does not tire the ear.
    constexpr float Beat = 0.5f;
    // 32 beats are eight bars of four, 16 seconds here. The bar loop and the melody below both
    // have to fill this length, or the repeat leaves a hole or overlaps the opening.
    Track music = Track::Loop(32 * Beat, 0x1234567u);
    const Chord chords[4] = {{36, {60, 64, 67}}, {45, {57, 60, 64}}, {41, {53, 57, 60}}, {43, {55, 59, 62}}};
    const Envelope pluck{0.005f, 0.12f, 0.25f, 0.08f};
    const Envelope bassEnvelope{0.01f, 0.1f, 0.6f, 0.06f};
    for (int bar = 0; bar < 8; ++bar) {
        const Chord& chord = chords[bar % 4];
        const float barStart = static_cast<float>(bar * 4) * Beat;
        // Bass: root on the beat, the fifth on the off-beats of beats 2 and 4.
        for (int beat = 0; beat < 4; ++beat) {
            const float at = barStart + static_cast<float>(beat) * Beat;
            music.Tone(at, Beat * 0.5f, Note(chord.root), 0.35f, Wave::Triangle, bassEnvelope);
            // For root 36 this gives 43, the fifth, after beats 2 and 4, and 48, the octave, after
            // beats 1 and 3.
            const int passing = beat % 2 == 1 ? chord.root + 7 : chord.root + 12;
            music.Tone(at + Beat * 0.5f, Beat * 0.45f, Note(passing), 0.22f, Wave::Triangle, bassEnvelope);
        }
        // Chords: a soft strum on beats 2 and 4.
        for (int beat = 1; beat < 4; beat += 2) {
            const float at = barStart + static_cast<float>(beat) * Beat;
            for (int n = 0; n < 3; ++n) {
                // Each chord note starts 12 ms after the one below it, so the third comes in 24 ms
                // late.
                music.Tone(at + 0.012f * static_cast<float>(n), Beat * 0.8f, Note(chord.notes[n]), 0.07f,
                           Wave::Square, pluck);
            }
        }
        // Drums: kick on 1 and 3, snare on 2 and 4, a closed hat on every off-beat.
        for (int beat = 0; beat < 4; ++beat) {
            const float at = barStart + static_cast<float>(beat) * Beat;
            if (beat % 2 == 0) {
                music.Tone(at, 0.16f, 140.0f, 0.55f, Wave::Sine, Envelope{0.002f, 0.05f, 0.5f, 0.08f}, 45.0f);
            } else {
                music.Noise(at, 0.12f, 0.18f, Envelope{0.002f, 0.04f, 0.3f, 0.06f}, 2500.0f);
                music.Tone(at, 0.08f, 190.0f, 0.12f, Wave::Sine, Envelope{0.002f, 0.03f, 0.3f, 0.04f},
                           150.0f);
            }
            music.Noise(at + Beat * 0.5f, 0.035f, 0.06f, Envelope{0.001f, 0.01f, 0.4f, 0.02f});
        }
    }
    const MelodyNote melody[] = {
        {0, 1, 76},        {1, 0.5f, 79},    {1.5f, 0.5f, 81}, {2, 1, 79},  {3, 1, 76},    {4, 1, 72},
        {5, 0.5f, 74},     {5.5f, 0.5f, 76}, {6, 2, 69},       {8, 1, 72},  {9, 0.5f, 77}, {9.5f, 0.5f, 76},
        {10, 1, 74},       {11, 1, 72},      {12, 1, 74},      {13, 1, 79}, {14, 2, 74},   {16, 0.5f, 79},
        {16.5f, 0.5f, 81}, {17, 1, 84},      {18, 1, 81},      {19, 1, 79}, {20, 1, 76},   {21, 1, 81},
        {22, 2, 76},       {24, 1, 77},      {25, 1, 76},      {26, 1, 74}, {27, 1, 72},   {28, 1, 74},
        {29, 1, 71},       {30, 2, 72},
    };
    const Envelope lead{0.015f, 0.1f, 0.65f, 0.1f};
    for (const MelodyNote& note : melody) {
        const float at = note.beat * Beat;
        // Holding a note for 92% of its written length keeps it apart from the next: one beat
        // sounds for 0.46 of its 0.5 seconds.
        const float length = note.beats * Beat * 0.92f;
        music.Tone(at, length, Note(note.note), 0.2f, Wave::Triangle, lead);
        music.Tone(at, length, Note(note.note + 12), 0.05f, Wave::Sine, lead); // a little shine
    }
    return music.Build("GameMusic", 0.7f);
}

AudioClip MakeMenuMusic() {
    // Eight slow bars, C, G, A minor, F: a rolling arpeggio over long pads.
    constexpr float Beat = 60.0f / 84.0f;
    Track music = Track::Loop(32 * Beat, 0x7654321u);
    const Chord chords[4] = {{48, {60, 64, 67}}, {43, {55, 59, 62}}, {45, {57, 60, 64}}, {41, {53, 57, 60}}};
    const Envelope pad{0.6f, 0.4f, 0.8f, 0.9f};
    const Envelope arp{0.01f, 0.25f, 0.3f, 0.15f};
    for (int bar = 0; bar < 8; ++bar) {
        const Chord& chord = chords[bar % 4];
        const float barStart = static_cast<float>(bar * 4) * Beat;
        // The pad fills the bar and its 0.9-second release ends on the bar line, so one harmony
        // has faded out as the next begins to swell.
        music.Tone(barStart, 4 * Beat, Note(chord.root - 12), 0.22f, Wave::Sine, pad);
        for (int n = 0; n < 3; ++n) {
            music.Tone(barStart, 4 * Beat, Note(chord.notes[n]), 0.06f, Wave::Triangle, pad);
        }
        const int pattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
        for (int step = 0; step < 8; ++step) {
            // The second half of the bar moves up an octave. Over the C chord the eight steps play
            // 60, 64, 67, 64, 72, 79, 76, 79.
            const int note = chord.notes[pattern[step]] + (step >= 4 ? 12 : 0);
            // Steps are half a beat apart but last 0.9 beats, so neighbours overlap. The last one
            // starts at beat 31.5 and ends at 32.4, and the looping track carries that 0.4 beat
            // into its opening.
            music.Tone(barStart + static_cast<float>(step) * Beat * 0.5f, Beat * 0.9f, Note(note), 0.1f,
                       Wave::Sine, arp);
        }
    }
    const MelodyNote melody[] = {{2, 2, 76},  {6, 2, 74},  {10, 1, 72}, {11, 1, 76}, {14, 2, 77},
                                 {18, 2, 79}, {22, 2, 74}, {26, 1, 76}, {27, 1, 72}, {30, 2, 72}};
    for (const MelodyNote& note : melody) {
        music.Tone(note.beat * Beat, note.beats * Beat * 0.95f, Note(note.note), 0.14f, Wave::Triangle,
                   Envelope{0.05f, 0.2f, 0.7f, 0.3f});
    }
    return music.Build("MenuMusic", 0.6f);
}

AudioClip MakeMorningAudio() {
    // Birds waking, in small groups of chirps, over a warm swell and a breath of wind.
    Track morning(8.0f, Track::DefaultSampleRate, 0xB12D5u);
    morning.Noise(0.0f, 8.0f, 0.05f, Envelope{1.5f, 0.0f, 1.0f, 2.0f}, 350.0f);
    const int swell[4] = {60, 64, 67, 72};
    for (int note : swell) {
        morning.Tone(0.0f, 7.5f, Note(note), 0.035f, Wave::Sine, Envelope{2.5f, 0.5f, 0.8f, 3.0f});
    }
    // Each draw depends on all the draws before it, so adding, removing or reordering one changes
    // every later chirp.
    Scatter scatter(0xA11CE);
    float at = 0.3f;
    // Only the start of a group is tested. A group has at most four chirps, each up to 0.1 seconds
    // with a gap of up to 0.08, so one that starts just before 7.2 is over by 7.92, within the
    // track.
    while (at < 7.2f) {
        const int chirps = 2 + static_cast<int>(scatter.Next(0.0f, 3.0f));
        const float pitch = scatter.Next(2600.0f, 3600.0f);
        const bool rising = scatter.Next(0.0f, 1.0f) < 0.5f;
        for (int c = 0; c < chirps; ++c) {
            const float length = scatter.Next(0.05f, 0.1f);
            const float from = rising ? pitch : pitch * 1.35f;
            const float to = rising ? pitch * 1.35f : pitch;
            morning.Tone(at, length, from, 0.25f, Wave::Sine, Envelope{0.008f, 0.02f, 0.8f, 0.03f}, to);
            at += length + scatter.Next(0.03f, 0.08f);
        }
        at += scatter.Next(0.35f, 1.0f);
    }
    return morning.Build("MorningAudio", 0.6f);
}

AudioClip MakeNightAudio() {
    // Crickets chirping in trains, an owl's double hoot, and a low night wind.
    Track night(8.0f, Track::DefaultSampleRate, 0x0A71u);
    night.Noise(0.0f, 8.0f, 0.06f, Envelope{1.5f, 0.0f, 1.0f, 2.0f}, 220.0f);
    const float cricketPitch[2] = {4300.0f, 3900.0f};
    for (int cricket = 0; cricket < 2; ++cricket) {
        // The second cricket starts 0.37 seconds after the first and each train lasts 0.35, so the
        // two take turns: 0.2 to 0.55, then 0.57 to 0.92, then the first again at 1.1.
        for (float at = 0.2f + 0.37f * static_cast<float>(cricket); at < 7.6f; at += 0.9f) {
            night.PulsedTone(at, 0.35f, cricketPitch[cricket], 0.12f, 28.0f,
                             Envelope{0.02f, 0.0f, 1.0f, 0.05f});
        }
    }
    const float hoots[3] = {2.0f, 2.45f, 5.6f};
    for (float at : hoots) {
        night.Tone(at, 0.38f, 390.0f, 0.35f, Wave::Sine, Envelope{0.06f, 0.1f, 0.8f, 0.15f}, 345.0f);
        // A faint overtone at twice the pitch. Both ends of its glide are doubled too, so it stays
        // an octave above the hoot all the way down.
        night.Tone(at, 0.38f, 780.0f, 0.05f, Wave::Sine, Envelope{0.06f, 0.1f, 0.8f, 0.15f}, 690.0f);
    }
    return night.Build("NightAudio", 0.6f);
}

// Registers the maker, not a clip. The function pointer is captured by value, so the lambda stays
// valid after this call returns.
void RegisterClip(const std::string& path, AudioClip (*make)()) {
    Resources::Register<AudioClip>(path, [make] { return std::make_unique<AudioClip>(make()); });
}

} // namespace

void RegisterAudio() {
    RegisterClip("Material/MorningAudio", MakeMorningAudio);
    RegisterClip("Material/NightAudio", MakeNightAudio);
    RegisterClip("Material/GameMusic", MakeGameMusic);
    RegisterClip("Material/MenuMusic", MakeMenuMusic);
}

} // namespace content
