#include "content/audio/Synth.h"
#include "content/player/PlayerContent.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Resources.h"

#include <memory>
#include <string>

namespace content::player {

namespace {

using synth::Envelope;
using synth::Note;
using synth::Track;
using synth::Wave;

// A bright rising call when the body appears: three quick notes up to the octave, as a whistle.
AudioClip MakeStartAudio() {
    Track track(0.9f, Track::DefaultSampleRate, 0x51A27u);
    const Envelope blip{0.005f, 0.05f, 0.6f, 0.06f};
    const int notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) {
        const float at = static_cast<float>(i) * 0.11f;
        const float length = i == 3 ? 0.42f : 0.1f;
        track.Tone(at, length, Note(notes[i]), 0.45f, Wave::Triangle, blip);
        track.Tone(at, length, Note(notes[i] + 12), 0.12f, Wave::Sine, blip);
    }
    return track.Build("Player/Farmers/StartAudio", 0.7f);
}

// Hammer blows on wood: a dull knock with a short woody noise burst, twice a second. The farmer's
// source replays it while he works, so it is a short loop of two blows.
AudioClip MakeBuildingAudio() {
    Track track = Track::Loop(1.0f, 0xB01D5u);
    for (int blow = 0; blow < 2; ++blow) {
        const float at = static_cast<float>(blow) * 0.5f;
        track.Tone(at, 0.12f, 220.0f, 0.6f, Wave::Sine, Envelope{0.001f, 0.04f, 0.2f, 0.05f}, 90.0f);
        track.Noise(at, 0.08f, 0.5f, Envelope{0.001f, 0.02f, 0.25f, 0.04f}, 2400.0f);
        // The ring of the hammer's head on a nail, a little after the knock.
        track.Tone(at + 0.005f, 0.18f, 1480.0f, 0.08f, Wave::Sine, Envelope{0.001f, 0.05f, 0.3f, 0.1f});
    }
    return track.Build("Player/Farmers/BuildingAudio", 0.75f);
}

// A falling, sagging groan: a saw tone sliding down an octave and a half over a sigh of noise.
AudioClip MakeDyingAudio() {
    Track track(1.6f, Track::DefaultSampleRate, 0xD1E5u);
    track.Tone(0.0f, 1.2f, Note(64), 0.35f, Wave::Saw, Envelope{0.02f, 0.2f, 0.8f, 0.4f}, Note(46));
    track.Tone(0.0f, 1.2f, Note(52), 0.3f, Wave::Triangle, Envelope{0.02f, 0.2f, 0.8f, 0.4f}, Note(34));
    track.Noise(0.05f, 1.0f, 0.12f, Envelope{0.1f, 0.3f, 0.5f, 0.5f}, 700.0f);
    // Two last descending notes, like a cartoon "wah-wah".
    track.Tone(1.15f, 0.2f, Note(43), 0.3f, Wave::Square, Envelope{0.01f, 0.05f, 0.6f, 0.1f});
    track.Tone(1.35f, 0.25f, Note(40), 0.3f, Wave::Square, Envelope{0.01f, 0.05f, 0.6f, 0.15f});
    return track.Build("Player/Farmers/DyingAudio", 0.7f);
}

// A short fanfare: a major arpeggio, then the tonic chord held with a shimmer on top.
AudioClip MakeWinningAudio() {
    Track track(2.0f, Track::DefaultSampleRate, 0x71C7u);
    const Envelope horn{0.01f, 0.08f, 0.7f, 0.1f};
    const int arpeggio[] = {67, 72, 76, 79};
    for (int i = 0; i < 4; ++i) {
        const float at = static_cast<float>(i) * 0.14f;
        track.Tone(at, 0.14f, Note(arpeggio[i]), 0.35f, Wave::Square, horn);
        track.Tone(at, 0.14f, Note(arpeggio[i] - 12), 0.2f, Wave::Triangle, horn);
    }
    for (int note : {72, 76, 79, 84}) {
        track.Tone(0.6f, 1.3f, Note(note), 0.18f, Wave::Triangle, Envelope{0.02f, 0.2f, 0.75f, 0.5f});
    }
    track.PulsedTone(0.6f, 1.3f, Note(96), 0.05f, 12.0f, Envelope{0.05f, 0.2f, 0.6f, 0.5f});
    return track.Build("Player/Farmers/WinningAudio", 0.75f);
}

void RegisterClip(const std::string& path, AudioClip (*make)()) {
    Resources::Register<AudioClip>(path, [make]() { return std::make_unique<AudioClip>(make()); });
}

} // namespace

void RegisterFarmerAudio() {
    RegisterClip("Player/Farmers/StartAudio", MakeStartAudio);
    RegisterClip("Player/Farmers/BuildingAudio", MakeBuildingAudio);
    RegisterClip("Player/Farmers/DyingAudio", MakeDyingAudio);
    RegisterClip("Player/Farmers/WinningAudio", MakeWinningAudio);
}

} // namespace content::player
