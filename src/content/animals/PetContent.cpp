/*
 * Builds the farm's pets from code and registers them by resource path. Each kind's body is a
 * BodySpec, filled in by its own function and handed to both RegisterCharacter and
 * RegisterController, so the skeleton and its animations are made from the same measurements. The
 * cries are short synthesised tracks, rendered by factories. RegisterPetContent ties these
 * together and adds the one root template that carries the Pet component, shared by both kinds.
 */
#include "content/animals/PetContent.h"

#include "animals/Pet.h"
#include "content/animals/BodyKit.h"
#include "content/audio/Synth.h"
#include "core/Layers.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

#include <memory>
#include <string>

namespace content::animals {
namespace {

using synth::Envelope;
using synth::Note;
using synth::Track;
using synth::Wave;

Color Hex(unsigned rgb) {
    return Color::FromHex(rgb);
}

// A friendly farm dog: tan and white, floppy ears, a wagging bushy tail, a little taller than a
// lamb so it reads beside the farmer.
BodySpec DogSpec() {
    // Fields not set here keep BodySpec's defaults; the eye colours are among them, while the cat
    // sets its own.
    BodySpec s;
    s.legLength = 0.17f;
    s.bodyWidth = 0.17f;
    s.bodyHeight = 0.18f;
    s.bodyLength = 0.38f;
    s.legRadius = 0.03f;
    s.neckLength = 0.08f;
    s.neckAngle = 35.0f;
    s.neckRadius = 0.055f;
    s.head = {0.15f, 0.14f, 0.16f};
    s.snout = 0.08f;
    s.snoutWidth = 0.55f;
    s.ears = Ears::Floppy;
    s.earSize = 0.08f;
    s.tail = TailShape::Bushy;
    s.tailSize = 0.16f;
    s.pattern = Pattern::Saddle;
    s.coat = Hex(0xC8843E);
    s.belly = Hex(0xF6EEDF);
    s.accent = Hex(0x6E4424);
    s.legs = Hex(0xF6EEDF);
    s.feet = Hex(0xF6EEDF);
    s.muzzle = Hex(0xF6EEDF);
    s.nose = Hex(0x2A1E1A);
    return s;
}

// A grey tabby: small and slender, pointed ears, a long thin tail held up, striped.
BodySpec CatSpec() {
    BodySpec s;
    s.legLength = 0.12f;
    s.bodyWidth = 0.13f;
    s.bodyHeight = 0.13f;
    s.bodyLength = 0.3f;
    s.legRadius = 0.022f;
    s.neckLength = 0.05f;
    s.neckAngle = 30.0f;
    s.neckRadius = 0.045f;
    s.head = {0.13f, 0.12f, 0.11f};
    s.snout = 0.03f;
    s.snoutWidth = 0.5f;
    s.ears = Ears::Pointed;
    s.earSize = 0.06f;
    s.tail = TailShape::Long;
    s.tailSize = 0.26f;
    s.pattern = Pattern::Stripes;
    s.coat = Hex(0x8C8C94);
    s.belly = Hex(0xDADAE0);
    s.accent = Hex(0x4A4A54);
    s.legs = Hex(0x8C8C94);
    s.feet = Hex(0xDADAE0);
    s.muzzle = Hex(0xDADAE0);
    s.nose = Hex(0xE58A9A);
    s.eye = Hex(0x3A7A2A);
    s.eyeRing = Hex(0xD8E04A);
    return s;
}

AudioClip DogCry() {
    // Two cheerful woofs.
    Track t(0.7f, Track::DefaultSampleRate, 0xD06u);
    // The woofs start at 0 and 0.28. Each tone runs 0.16, which leaves a gap of 0.12 between them
    // and ends the second at 0.44, well inside the 0.7 track.
    for (int i = 0; i < 2; ++i) {
        const float at = static_cast<float>(i) * 0.28f;
        t.Tone(at, 0.16f, Note(62), 0.5f, Wave::Saw, Envelope{0.005f, 0.05f, 0.6f, 0.06f}, Note(55));
        // The noise starts with the tone but lasts half as long, so it roughens only the attack of
        // the bark.
        t.Noise(at, 0.08f, 0.2f, Envelope{0.002f, 0.03f, 0.3f, 0.03f}, 2500.0f);
    }
    return t.Build("DogAudio");
}

AudioClip CatCry() {
    // A meow: rising, then falling away.
    Track t(0.8f, Track::DefaultSampleRate, 0xCA7u);
    t.Tone(0.0f, 0.3f, Note(74), 0.4f, Wave::Triangle, Envelope{0.04f, 0.05f, 0.8f, 0.05f}, Note(81));
    // Starts 0.02 before the first tone ends and on the note that one glides to, Note(81), so the
    // two halves join into one cry.
    t.Tone(0.28f, 0.4f, Note(81), 0.4f, Wave::Triangle, Envelope{0.01f, 0.1f, 0.7f, 0.2f}, Note(70));
    // A faint, steady overtone under both halves; its 0.68 is the end of the second tone, 0.28 +
    // 0.4.
    t.Tone(0.0f, 0.68f, Note(93), 0.08f, Wave::Sine, Envelope{0.05f, 0.1f, 0.5f, 0.2f});
    return t.Build("CatAudio");
}

} // namespace

void RegisterPetContent() {
    Resources::RegisterTemplate("Animal/Pet/Pet", [] {
        auto root = SceneObject::CreateDetached("Pet");
        // Ray casts pass through a pet, so it neither takes taps nor stands in a drop's way.
        root->layer = Layers::IgnoreRaycast;
        root->AddComponent<Pet>();
        return root;
    });
    // A new kind needs an entry here and also its own cry below, since the loop registers only the
    // body and the controller.
    const std::pair<const char*, BodySpec> kinds[] = {{"Dog", DogSpec()}, {"Cat", CatSpec()}};
    for (const auto& [kind, spec] : kinds) {
        const std::string path = std::string("Animal/Pet/") + kind;
        RegisterCharacter(path, kind, spec);
        RegisterController(path + "Animation", spec);
    }
    // The clip is synthesised when the factory runs, not at registration, and the caller owns the
    // result.
    Resources::Register<AudioClip>("Animal/Pet/DogAudio",
                                   [] { return std::make_unique<AudioClip>(DogCry()); });
    Resources::Register<AudioClip>("Animal/Pet/CatAudio",
                                   [] { return std::make_unique<AudioClip>(CatCry()); });
}

} // namespace content::animals
