// The animals' cries: "Animal/Wild/<Size>/<Land>WildAudio" for each wild animal and
// "Animal/Tame/<Kind>/<Kind>Audio" for each farm kind. Every cry is a short one-shot clip; a wild
// animal gives it when it starts a chase and a tame one when it starts to flee, so they must say who
// is coming at a glance of the ear: the bigger the animal, the lower and longer its voice.
#include "content/animals/AnimalContent.h"
#include "content/audio/Synth.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Resources.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace content::animals {

namespace {

using synth::Envelope;
using synth::Note;
using synth::Track;
using synth::Wave;

enum class Voice { Click, Chitter, Bark, Howl, Laugh, Hiss, Roar, Growl, Grunt, Bleat, Bellow, Trumpet };

// A deep voice sounds longer: each size adds a little to the cry.
float Stretch(int level) {
    return 0.8f + 0.15f * static_cast<float>(level);
}

Track WildCry(Voice voice, int pitch, int level, std::uint32_t seed) {
    const float k = Stretch(level);
    Track t(1.6f, Track::DefaultSampleRate, seed);
    switch (voice) {
    case Voice::Click: // claws and shells: dry clicks
        for (int i = 0; i < 5; ++i) {
            const float at = static_cast<float>(i) * 0.07f + (i > 2 ? 0.08f : 0.0f);
            t.Noise(at, 0.03f, 0.7f, Envelope{0.001f, 0.01f, 0.3f, 0.015f});
            t.Tone(at, 0.02f, Note(pitch + 24), 0.3f, Wave::Square, Envelope{0.001f, 0.005f, 0.4f, 0.01f});
        }
        break;
    case Voice::Chitter: // a stoat's or badger's angry chatter
        for (int i = 0; i < 6; ++i) {
            const float at = static_cast<float>(i) * 0.08f;
            t.Tone(at, 0.06f, Note(pitch + 12), 0.4f, Wave::Square, Envelope{0.002f, 0.02f, 0.6f, 0.02f},
                   Note(pitch + 7));
        }
        t.Noise(0.0f, 0.5f, 0.1f, Envelope{0.01f, 0.1f, 0.5f, 0.1f}, 4000.0f);
        break;
    case Voice::Bark: // two sharp barks
        for (int i = 0; i < 2; ++i) {
            const float at = static_cast<float>(i) * 0.26f;
            t.Tone(at, 0.16f * k, Note(pitch + 5), 0.5f, Wave::Saw, Envelope{0.005f, 0.05f, 0.6f, 0.06f},
                   Note(pitch - 3));
            t.Noise(at, 0.1f, 0.25f, Envelope{0.002f, 0.04f, 0.3f, 0.04f}, 2500.0f);
        }
        break;
    case Voice::Howl: // rising to a long note and falling away
        t.Tone(0.0f, 1.2f * k * 0.8f, Note(pitch), 0.45f, Wave::Triangle, Envelope{0.15f, 0.2f, 0.85f, 0.35f},
               Note(pitch + 9));
        t.Tone(0.0f, 1.2f * k * 0.8f, Note(pitch + 12), 0.12f, Wave::Sine, Envelope{0.2f, 0.2f, 0.7f, 0.35f},
               Note(pitch + 19));
        break;
    case Voice::Laugh: // a hyena's giggle, falling
        for (int i = 0; i < 6; ++i) {
            const float at = static_cast<float>(i) * 0.1f;
            t.Tone(at, 0.08f, Note(pitch + 14 - i), 0.45f, Wave::Saw, Envelope{0.004f, 0.02f, 0.6f, 0.03f},
                   Note(pitch + 9 - i));
        }
        break;
    case Voice::Hiss: // a reptile's long hiss with a low rattle
        t.Noise(0.0f, 0.7f * k, 0.6f, Envelope{0.04f, 0.1f, 0.8f, 0.2f});
        t.PulsedTone(0.05f, 0.5f * k, Note(pitch), 0.2f, 18.0f, Envelope{0.05f, 0.1f, 0.6f, 0.15f});
        break;
    case Voice::Roar: // a big cat's roar: a loud saw falling, with breath in it
        t.Tone(0.0f, 0.9f * k, Note(pitch + 7), 0.5f, Wave::Saw, Envelope{0.05f, 0.2f, 0.75f, 0.35f},
               Note(pitch - 5));
        t.Tone(0.0f, 0.9f * k, Note(pitch - 5), 0.35f, Wave::Square, Envelope{0.05f, 0.2f, 0.7f, 0.35f},
               Note(pitch - 12));
        t.Noise(0.0f, 0.8f * k, 0.25f, Envelope{0.05f, 0.2f, 0.6f, 0.3f}, 1200.0f);
        break;
    case Voice::Growl: // a bear's rumbling growl
        t.PulsedTone(0.0f, 0.9f * k, Note(pitch), 0.55f, 22.0f, Envelope{0.08f, 0.2f, 0.8f, 0.3f});
        t.Tone(0.0f, 0.9f * k, Note(pitch - 12), 0.35f, Wave::Saw, Envelope{0.1f, 0.2f, 0.8f, 0.3f},
               Note(pitch - 14));
        t.Noise(0.0f, 0.9f * k, 0.2f, Envelope{0.1f, 0.2f, 0.7f, 0.3f}, 600.0f);
        break;
    case Voice::Grunt: // a boar's snorting grunts
        for (int i = 0; i < 3; ++i) {
            const float at = static_cast<float>(i) * 0.2f;
            t.Tone(at, 0.14f * k, Note(pitch), 0.55f, Wave::Square, Envelope{0.005f, 0.04f, 0.6f, 0.05f},
                   Note(pitch - 5));
            t.Noise(at, 0.12f, 0.3f, Envelope{0.005f, 0.03f, 0.4f, 0.05f}, 900.0f);
        }
        break;
    case Voice::Bleat: // a wild goat's or oryx's snorting bleat
        t.Noise(0.0f, 0.15f, 0.4f, Envelope{0.005f, 0.05f, 0.4f, 0.05f}, 1500.0f);
        t.PulsedTone(0.12f, 0.5f * k, Note(pitch), 0.5f, 9.0f, Envelope{0.02f, 0.1f, 0.7f, 0.15f});
        t.Tone(0.12f, 0.5f * k, Note(pitch + 12), 0.15f, Wave::Saw, Envelope{0.02f, 0.1f, 0.6f, 0.15f});
        break;
    case Voice::Bellow: // a walrus's or rhino's low bellow
        t.Tone(0.0f, 0.9f * k, Note(pitch), 0.55f, Wave::Saw, Envelope{0.06f, 0.2f, 0.8f, 0.3f},
               Note(pitch + 3));
        t.Tone(0.0f, 0.9f * k, Note(pitch - 12), 0.4f, Wave::Sine, Envelope{0.06f, 0.2f, 0.8f, 0.3f});
        t.Noise(0.0f, 0.4f, 0.3f, Envelope{0.01f, 0.1f, 0.5f, 0.2f}, 700.0f);
        break;
    case Voice::Trumpet: // a mammoth's blast, rising
        t.Tone(0.0f, 1.1f, Note(pitch), 0.5f, Wave::Square, Envelope{0.03f, 0.15f, 0.8f, 0.3f},
               Note(pitch + 10));
        t.Tone(0.0f, 1.1f, Note(pitch + 7), 0.3f, Wave::Saw, Envelope{0.05f, 0.15f, 0.7f, 0.3f},
               Note(pitch + 17));
        t.Noise(0.0f, 1.0f, 0.15f, Envelope{0.05f, 0.2f, 0.6f, 0.3f}, 3000.0f);
        break;
    }
    return t;
}

struct WildVoice {
    Voice voice;
    int pitch; // a note number
};

// The voice of each land's animals, Small to Huge.
WildVoice VoiceOf(const std::string& land, int level) {
    const int i = level - 1;
    if (land == "Desert") {
        const WildVoice v[4] = {{Voice::Click, 72}, {Voice::Bark, 64}, {Voice::Roar, 45}, {Voice::Bleat, 48}};
        return v[i];
    }
    if (land == "Grass") {
        const WildVoice v[4] = {
            {Voice::Chitter, 79}, {Voice::Bark, 67}, {Voice::Howl, 57}, {Voice::Grunt, 40}};
        return v[i];
    }
    if (land == "Rock") {
        const WildVoice v[4] = {
            {Voice::Chitter, 72}, {Voice::Roar, 60}, {Voice::Bleat, 55}, {Voice::Growl, 38}};
        return v[i];
    }
    if (land == "Sand") {
        const WildVoice v[4] = {
            {Voice::Click, 79}, {Voice::Hiss, 55}, {Voice::Hiss, 40}, {Voice::Bellow, 36}};
        return v[i];
    }
    if (land == "Savannah") {
        const WildVoice v[4] = {
            {Voice::Grunt, 55}, {Voice::Laugh, 64}, {Voice::Roar, 50}, {Voice::Bellow, 34}};
        return v[i];
    }
    const WildVoice v[4] = {{Voice::Bark, 74}, {Voice::Roar, 57}, {Voice::Growl, 43}, {Voice::Trumpet, 50}};
    return v[i];
}

// Farm voices: friendly, recognisable, one per kind.
Track TameCry(const std::string& kind) {
    Track t(1.2f, Track::DefaultSampleRate, static_cast<std::uint32_t>(std::hash<std::string>{}(kind)));
    if (kind == "Chicken") { // bawk-bawk-bagawk
        const float at[] = {0.0f, 0.12f, 0.26f, 0.34f};
        for (int i = 0; i < 4; ++i) {
            t.Tone(at[i], i == 3 ? 0.2f : 0.07f, Note(i == 3 ? 76 : 72), 0.45f, Wave::Square,
                   Envelope{0.003f, 0.02f, 0.6f, 0.03f}, Note(i == 3 ? 81 : 70));
        }
    } else if (kind == "Duck") { // quack quack: nasal saws falling
        for (int i = 0; i < 2; ++i) {
            const float at = static_cast<float>(i) * 0.28f;
            t.Tone(at, 0.2f, Note(60), 0.5f, Wave::Saw, Envelope{0.01f, 0.05f, 0.7f, 0.06f}, Note(55));
            t.Tone(at, 0.2f, Note(72), 0.2f, Wave::Square, Envelope{0.01f, 0.05f, 0.6f, 0.06f}, Note(67));
        }
    } else if (kind == "Turkey") { // gobble: a fast warble
        t.PulsedTone(0.0f, 0.6f, Note(67), 0.5f, 16.0f, Envelope{0.01f, 0.05f, 0.8f, 0.15f});
        t.Tone(0.0f, 0.6f, Note(70), 0.25f, Wave::Square, Envelope{0.01f, 0.05f, 0.7f, 0.15f}, Note(62));
    } else if (kind == "Rabbit") { // a tiny squeak
        t.Tone(0.0f, 0.12f, Note(88), 0.4f, Wave::Sine, Envelope{0.005f, 0.03f, 0.6f, 0.04f}, Note(93));
        t.Tone(0.16f, 0.08f, Note(86), 0.3f, Wave::Sine, Envelope{0.005f, 0.02f, 0.6f, 0.03f}, Note(90));
    } else if (kind == "Sheep") { // baa, with a bleating wobble
        t.PulsedTone(0.0f, 0.7f, Note(64), 0.45f, 7.0f, Envelope{0.03f, 0.1f, 0.75f, 0.2f});
        t.Tone(0.0f, 0.7f, Note(76), 0.2f, Wave::Saw, Envelope{0.03f, 0.1f, 0.7f, 0.2f}, Note(74));
    } else if (kind == "Pig") { // oink oink
        for (int i = 0; i < 2; ++i) {
            const float at = static_cast<float>(i) * 0.24f;
            t.Tone(at, 0.16f, Note(57), 0.5f, Wave::Square, Envelope{0.005f, 0.04f, 0.7f, 0.05f}, Note(50));
            t.Noise(at, 0.1f, 0.2f, Envelope{0.005f, 0.03f, 0.4f, 0.04f}, 1200.0f);
        }
    } else if (kind == "Ostrich") { // a hollow boom
        t.Tone(0.0f, 0.5f, Note(43), 0.6f, Wave::Sine, Envelope{0.04f, 0.1f, 0.8f, 0.15f}, Note(40));
        t.Tone(0.55f, 0.4f, Note(41), 0.5f, Wave::Sine, Envelope{0.04f, 0.1f, 0.8f, 0.15f}, Note(38));
    } else if (kind == "Buffalo") { // a snort and a short low moo
        t.Noise(0.0f, 0.18f, 0.45f, Envelope{0.005f, 0.05f, 0.5f, 0.08f}, 900.0f);
        t.Tone(0.2f, 0.5f, Note(45), 0.5f, Wave::Saw, Envelope{0.05f, 0.1f, 0.8f, 0.15f}, Note(43));
    } else if (kind == "Cow") { // mooo: up, then down
        t.Tone(0.0f, 0.45f, Note(50), 0.5f, Wave::Saw, Envelope{0.08f, 0.1f, 0.85f, 0.05f}, Note(55));
        t.Tone(0.42f, 0.5f, Note(55), 0.5f, Wave::Saw, Envelope{0.02f, 0.1f, 0.85f, 0.2f}, Note(48));
    } else { // Bison: a deep grunting rumble
        t.PulsedTone(0.0f, 0.7f, Note(40), 0.55f, 12.0f, Envelope{0.04f, 0.1f, 0.8f, 0.2f});
        t.Noise(0.0f, 0.5f, 0.3f, Envelope{0.02f, 0.1f, 0.5f, 0.2f}, 500.0f);
    }
    return t;
}

void RegisterClip(const std::string& path, std::function<Track()> make) {
    Resources::Register<AudioClip>(path, [path, make = std::move(make)]() {
        auto clip = std::make_unique<AudioClip>(make().Build(path, 0.8f));
        // Tracks are laid out long enough for the longest cry; the silence after this one goes, so
        // a cry is made when it is loaded: its length is that of its sound.
        clip->Samples();
        std::size_t end = clip->samples.size();
        while (end > 0 && std::abs(clip->samples[end - 1]) < 1e-4f) {
            --end;
        }
        clip->samples.resize(
            std::min(clip->samples.size(), end + static_cast<std::size_t>(clip->sampleRate / 50)));
        return clip;
    });
}

} // namespace

void RegisterAnimalAudio() {
    const auto& sizes = WildSizes();
    for (int level = 1; level <= 4; ++level) {
        for (const std::string& land : Lands()) {
            const std::string path =
                "Animal/Wild/" + sizes[static_cast<std::size_t>(level - 1)] + "/" + land + "WildAudio";
            RegisterClip(path, [land, level, path] {
                const WildVoice v = VoiceOf(land, level);
                return WildCry(v.voice, v.pitch, level,
                               static_cast<std::uint32_t>(std::hash<std::string>{}(path)));
            });
        }
    }
    for (const std::string& kind : TameKinds()) {
        RegisterClip("Animal/Tame/" + kind + "/" + kind + "Audio", [kind] { return TameCry(kind); });
    }
}

} // namespace content::animals
