// The tame characters "Animal/Tame/<Kind>/<Breed><stage>" and the controllers
// "Animal/Tame/<Kind>/<Kind><stage>Animation". Every kind comes in its default breed (named like the
// kind) and its shop breed, each in three stages: a baby about half the grown size, with a big head,
// short legs and its baby colours (a yellow chick, a pale calf, no horns, no comb); a youngster
// three quarters grown, its colours coming in; and the grown animal. Farm colours are bright and
// friendly, eyes big and round.
#include "content/animals/AnimalContent.h"
#include "content/animals/BodyKit.h"

#include <string>

namespace content::animals {

namespace {

Color Hex(unsigned rgb) {
    return Color::FromHex(rgb);
}

BodySpec BirdBody(float legLength, Vec3 body, float neckLength, float neckAngle, float head) {
    BodySpec s;
    s.form = Form::Bird;
    s.legLength = legLength;
    s.bodyWidth = body.x;
    s.bodyHeight = body.y;
    s.bodyLength = body.z;
    s.legSpread = 0.45f;
    s.legRadius = 0.012f;
    s.neckLength = neckLength;
    s.neckAngle = neckAngle;
    s.neckRadius = head * 0.4f;
    s.head = Vec3(head * 0.95f, head, head * 1.05f);
    s.snout = head * 0.5f;
    s.snoutWidth = 0.4f;
    s.ears = Ears::None;
    s.tail = TailShape::Thin;
    s.tailSize = body.z * 0.5f;
    s.wingSize = body.z * 0.7f;
    s.legs = Hex(0xF2B33D);
    s.feet = Hex(0xE89A2A);
    s.nose = Hex(0xF2B33D);
    return s;
}

BodySpec FourLegs(float legLength, Vec3 body, float neckLength, float neckAngle, Vec3 head, float snout) {
    BodySpec s;
    s.legLength = legLength;
    s.bodyWidth = body.x;
    s.bodyHeight = body.y;
    s.bodyLength = body.z;
    s.legRadius = body.x * 0.16f;
    s.neckLength = neckLength;
    s.neckAngle = neckAngle;
    s.neckRadius = head.x * 0.4f;
    s.head = head;
    s.snout = snout;
    s.snoutWidth = 0.62f;
    s.ears = Ears::Floppy;
    s.earSize = head.x * 0.45f;
    s.tail = TailShape::Tuft;
    s.tailSize = body.z * 0.4f;
    s.nose = Hex(0x3A2A2A);
    s.feet = Hex(0x3A2A22);
    return s;
}

void Coat(BodySpec& s, unsigned coat, unsigned belly, unsigned accent) {
    s.coat = Hex(coat);
    s.belly = Hex(belly);
    s.accent = Hex(accent);
    s.legs = s.form == Form::Bird ? s.legs : Hex(coat);
}

BodySpec Adult(const std::string& kind, bool shopBreed) {
    if (kind == "Chicken") {
        BodySpec s = BirdBody(0.14f, {0.2f, 0.22f, 0.26f}, 0.1f, 18.0f, 0.11f);
        s.crest = true;
        s.wattle = true;
        s.tail = TailShape::Plume;
        if (shopBreed) {
            Coat(s, 0xC8622A, 0xE6A764, 0x3B2A1E); // a red-brown village hen, dark tail
        } else {
            Coat(s, 0xFBF8F0, 0xFFFFFF, 0xECE4D2);
        }
        return s;
    }
    if (kind == "Duck") {
        BodySpec s = BirdBody(0.08f, {0.2f, 0.18f, 0.32f}, 0.1f, 12.0f, 0.1f);
        s.snout = 0.08f;
        s.snoutWidth = 0.75f; // a flat bill
        s.nose = Hex(0xF59A23);
        s.legs = Hex(0xF59A23);
        s.feet = Hex(0xF59A23);
        if (shopBreed) {
            Coat(s, 0x9A8C7A, 0xB8A48C, 0x5C4F44);
            s.headCoat = Hex(0x1F7A3A); // the mallard's green head
            s.nose = Hex(0xE8C23A);
        } else {
            Coat(s, 0xFBFBF6, 0xFFFFFF, 0xEDEDE4);
        }
        return s;
    }
    if (kind == "Turkey") {
        BodySpec s = BirdBody(0.2f, {0.32f, 0.3f, 0.36f}, 0.16f, 20.0f, 0.09f);
        s.tail = TailShape::Fan;
        s.tailSize = 0.36f;
        s.wattle = true;
        s.headCoat = Hex(0xBFD6EC);
        s.legs = Hex(0xD9A0A0);
        s.feet = Hex(0xC98C8C);
        s.nose = Hex(0xE8C890);
        if (shopBreed) {
            Coat(s, 0xF5F2EA, 0xF5F2EA, 0xF8F6F0);
            s.belly = Hex(0x2A2A2E); // black bands at the feathers' tips
        } else {
            Coat(s, 0x7A4A28, 0xE6D2A6, 0x8C5A30);
        }
        return s;
    }
    if (kind == "Ostrich") {
        BodySpec s = BirdBody(0.55f, {0.36f, 0.32f, 0.5f}, 0.5f, 8.0f, 0.09f);
        s.legRadius = 0.028f;
        s.neckRadius = 0.03f;
        s.snoutWidth = 0.65f;
        s.snout = 0.06f;
        s.tail = TailShape::Fluff;
        s.tailSize = 0.2f;
        s.wingSize = 0.34f;
        Coat(s, 0x2E2A28, 0xFFFFFF, 0xF7F4EC);
        s.headCoat = Hex(0xD9B8A8);
        s.legs = Hex(0xD9B8A8);
        s.feet = Hex(0xB89080);
        s.nose = Hex(0xE0C0A0);
        if (shopBreed) {
            s.headCoat = Hex(0xE85A50); // a Masai cock's red neck and legs
            s.legs = Hex(0xE85A50);
        }
        return s;
    }
    if (kind == "Rabbit") {
        BodySpec s = FourLegs(0.09f, {0.2f, 0.22f, 0.3f}, 0.08f, 30.0f, {0.15f, 0.14f, 0.15f}, 0.04f);
        s.legRadius = 0.03f;
        s.ears = Ears::Long;
        s.earSize = 0.2f;
        s.tail = TailShape::Fluff;
        s.tailSize = 0.12f;
        s.nose = Hex(0xE88A9A);
        if (shopBreed) {
            Coat(s, 0xFDFDFD, 0xFFFFFF, 0xF5B5C2); // a little white rabbit with ruby eyes
            s.eye = Hex(0xC0203A);
        } else {
            Coat(s, 0xC89A6A, 0xF2E4CE, 0xF2B8C0);
            s.muzzle = Hex(0xF2E4CE);
        }
        return s;
    }
    if (kind == "Sheep") {
        BodySpec s = FourLegs(0.2f, {0.4f, 0.36f, 0.52f}, 0.1f, 55.0f, {0.16f, 0.16f, 0.2f}, 0.06f);
        s.legRadius = 0.028f;
        s.pattern = Pattern::Patches; // tufts of wool
        s.tail = TailShape::Stub;
        s.tailSize = 0.12f;
        s.earSize = 0.08f;
        if (shopBreed) {
            Coat(s, 0x2F2C2B, 0x3A3634, 0x3A3634);
            s.headCoat = Hex(0x1A1818);
            s.legs = Hex(0x1A1818);
            s.muzzle = Hex(0x2A2626);
            s.eyeRing = Hex(0xF0E8D8);
        } else {
            Coat(s, 0xF6F3EA, 0xFFFDF6, 0xFFFFFF);
            s.headCoat = Hex(0xEAD8C2);
            s.legs = Hex(0xEAD8C2);
            s.muzzle = Hex(0xF2E0CC);
        }
        return s;
    }
    if (kind == "Pig") {
        BodySpec s = FourLegs(0.15f, {0.34f, 0.32f, 0.56f}, 0.04f, 80.0f, {0.24f, 0.22f, 0.22f}, 0.06f);
        s.legRadius = 0.04f;
        s.snoutWidth = 0.55f;
        s.ears = Ears::Pointed;
        s.earSize = 0.08f;
        s.tail = TailShape::Thin;
        s.tailSize = 0.1f;
        if (shopBreed) {
            Coat(s, 0x7A5440, 0x8E6A54, 0x4E3426); // a hairy brown pig with little tusks
            s.crest = true;
            s.horns = Horns::Tusks;
            s.hornSize = 0.08f;
            s.muzzle = Hex(0x9A7060);
            s.nose = Hex(0x5A3A30);
        } else {
            Coat(s, 0xF6A8B4, 0xF9C0C8, 0xE88A9A);
            s.muzzle = Hex(0xF08C9C);
            s.nose = Hex(0xD86A7E);
        }
        return s;
    }
    if (kind == "Cow") {
        BodySpec s = FourLegs(0.36f, {0.42f, 0.4f, 0.8f}, 0.16f, 55.0f, {0.22f, 0.22f, 0.26f}, 0.1f);
        s.roundBody = false;
        s.pattern = Pattern::Patches;
        s.horns = Horns::Cow;
        s.hornSize = 0.12f;
        s.muzzle = Hex(0xF2BFC0);
        s.tailSize = 0.4f;
        s.feet = Hex(0x3A302A);
        if (shopBreed) {
            Coat(s, 0xF6F2EA, 0xF6F2EA, 0xA0582A); // brown and white, a heavy udder of milk
            s.belly = Hex(0xF2BFC0);
        } else {
            Coat(s, 0xF7F5F0, 0xF7F5F0, 0x26231F);
        }
        return s;
    }
    if (kind == "Buffalo") {
        BodySpec s = FourLegs(0.36f, {0.46f, 0.42f, 0.82f}, 0.12f, 70.0f, {0.24f, 0.22f, 0.3f}, 0.1f);
        s.roundBody = false;
        s.horns = Horns::Cow; // wide crescents, sweeping out and up
        s.hornSize = 0.34f;
        s.tailSize = 0.36f;
        if (shopBreed) {
            Coat(s, 0xEAD6CC, 0xF2E2DA, 0xE8C8C0);
            s.muzzle = Hex(0xF0B8B8);
            s.horn = Hex(0xD8C8B0);
            s.eye = Hex(0x8A3A3A);
        } else {
            Coat(s, 0x5A5A62, 0x6E6E76, 0x48484E);
            s.muzzle = Hex(0x3E3E44);
            s.horn = Hex(0x3A3634);
        }
        return s;
    }
    // Bison.
    BodySpec s = FourLegs(0.36f, {0.5f, 0.5f, 0.84f}, 0.1f, 80.0f, {0.28f, 0.28f, 0.28f}, 0.08f);
    s.hump = 0.16f;
    s.mane = 0.1f;
    s.horns = Horns::Bison;
    s.hornSize = 0.14f;
    s.tail = TailShape::Tuft;
    s.tailSize = 0.3f;
    s.ears = Ears::Round;
    s.earSize = 0.06f;
    s.horn = Hex(0x2A2420);
    if (shopBreed) {
        Coat(s, 0xC8742E, 0xD89050, 0x8A4A1E);
    } else {
        Coat(s, 0x7A5234, 0x8C6444, 0x4A3020);
    }
    s.muzzle = Shade(s.accent, 0.8f);
    return s;
}

// Babies' colours: a chick is yellow, a lamb and a piglet paler, a calf like its mother but softer.
Color BabyCoat(const std::string& kind, const BodySpec& adult) {
    if (kind == "Chicken" || kind == "Duck") {
        return Hex(0xFFE04D);
    }
    if (kind == "Turkey") {
        return Hex(0xD9B27A);
    }
    if (kind == "Ostrich") {
        return Hex(0xB8A07E);
    }
    return Mix(adult.coat, Colors::White, 0.2f);
}

BodySpec Grown(const std::string& kind, const BodySpec& adult, int stage) {
    if (stage >= 3) {
        return adult;
    }
    const bool baby = stage == 1;
    const float k = baby ? 0.52f : 0.76f;     // overall size
    const float headK = baby ? 1.45f : 1.15f; // babies' heads are big for their bodies
    BodySpec s = adult;
    s.legLength *= k * (baby ? 0.85f : 0.95f);
    s.bodyLength *= k * (baby ? 0.85f : 1.0f);
    s.bodyHeight *= k;
    s.bodyWidth *= k;
    s.legRadius *= k;
    s.neckLength *= k * (baby ? 0.7f : 0.9f);
    s.neckRadius *= k;
    s.head *= k * headK;
    s.snout *= k * (baby ? 0.8f : 1.0f);
    s.earSize *= k * headK;
    s.hornSize *= baby ? 0.0f : k * 0.6f;
    s.tailSize *= k * (baby ? 0.6f : 0.85f);
    s.wingSize *= k;
    s.mane *= baby ? 0.0f : k * 0.6f;
    s.hump *= baby ? 0.2f : k * 0.7f;
    if (baby) {
        s.horns = Horns::None;
        s.crest = false;
        s.wattle = false;
        if (s.tail == TailShape::Fan || s.tail == TailShape::Plume) {
            s.tail = TailShape::Thin;
        }
    }
    const Color babyCoat = BabyCoat(kind, adult);
    const float t = baby ? 1.0f : 0.45f;
    if (s.form == Form::Bird) {
        // Down first, feathers growing in: the young bird's body, wings and head take its baby colour.
        s.coat = Mix(adult.coat, babyCoat, t);
        s.belly = Mix(adult.belly, babyCoat, t);
        s.accent = Mix(adult.accent, babyCoat, t * 0.9f);
        if (adult.headCoat.a > 0.0f) {
            s.headCoat = Mix(adult.headCoat, babyCoat, t);
        }
        if (!baby) {
            s.comb = Mix(adult.comb, Hex(0xF2A0A0), 0.4f);
        }
    } else {
        s.coat = Mix(adult.coat, babyCoat, t * 0.6f);
        s.accent = Mix(adult.accent, s.coat, baby ? 0.35f : 0.1f);
    }
    return s;
}

} // namespace

BodySpec TameSpec(const std::string& kind, const std::string& breed, int stage) {
    return Grown(kind, Adult(kind, breed != kind), stage);
}

void RegisterTameAnimals() {
    for (const std::string& kind : TameKinds()) {
        const std::string folder = "Animal/Tame/" + kind + "/";
        // Growth swaps only the body's mesh (and reads the breed again), so every stage and breed of a
        // kind stands on the grown animal's skeleton.
        const BodySpec grown = TameSpec(kind, kind, 3);
        for (const std::string& breed : BreedsOf(kind)) {
            for (int stage = 1; stage <= 3; ++stage) {
                RegisterCharacter(folder + breed + std::to_string(stage), kind, TameSpec(kind, breed, stage),
                                  grown);
            }
        }
        // The animal keeps the controller it was born with while it grows, so every stage's controller
        // fits the grown frame its bones stand on.
        for (int stage = 1; stage <= 3; ++stage) {
            RegisterController(folder + kind + std::to_string(stage) + "Animation", grown);
        }
    }
}

} // namespace content::animals
