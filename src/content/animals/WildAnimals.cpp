// The wild characters "Animal/Wild/<Size>/<Land>Wild" and their controllers "...Animation": four
// animals for each land, from a small nuisance to a huge beast. Each land has its own: a desert
// scorpion, jackal, maned lion and long-horned oryx; the grassland's stoat, fox, wolf and boar; the
// rocks' badger, lynx, ram and bear; the beach's crab, monitor lizard, crocodile and walrus; the
// savannah's warthog, hyena, leopard and rhino; the snow's arctic fox, snow leopard, polar bear and
// mammoth. Coats are dull and dark next to the farm's animals, and the bigger the animal the fiercer
// its face: small ones have none of it, then fangs and a scowl, then glowing amber and red eyes.
#include "content/animals/AnimalContent.h"
#include "content/animals/BodyKit.h"

#include <map>
#include <string>

namespace content::animals {

namespace {

Color Hex(unsigned rgb) {
    return Color::FromHex(rgb);
}

// The look every wild animal of a size shares.
void Fierce(BodySpec& s, int level) {
    // One ring colour per level, from pale to red. The level must be 1 to 4, as it indexes this
    // array directly: level 3 reads entry 2, 0xFFA51F.
    const unsigned eyeRings[4] = {0xF2E6B0, 0xFFD23A, 0xFFA51F, 0xFF4A26};
    s.eyeRing = Hex(eyeRings[level - 1]);
    // Replaces whatever eye colour the land's function may have set, so eyes are tuned here and
    // not per animal.
    s.eye = Hex(0x140805);
    // The scowl starts at level 2. The form check keeps it off crabs and scorpions whatever their
    // level.
    if (level >= 2 && s.form != Form::Crab && s.form != Form::Scorpion) {
        s.scowl = true;
    }
}

// The family builders multiply every length by scale but leave neckAngle and snoutWidth alone, so
// the animal keeps its proportions: at 1.35 the wolf's legs are 0.3 * 1.35 = 0.405. The colours
// are all plain unsigned values and their order differs between builders (here legs come before
// accent), so a swapped pair still compiles. Fangs are left unset for the caller to add.
BodySpec Canine(float scale, unsigned coat, unsigned belly, unsigned legs, unsigned accent) {
    BodySpec s;
    s.legLength = 0.3f * scale;
    s.bodyLength = 0.6f * scale;
    s.bodyHeight = 0.24f * scale;
    s.bodyWidth = 0.2f * scale;
    s.legRadius = 0.035f * scale;
    s.neckLength = 0.16f * scale;
    s.neckAngle = 50.0f;
    s.neckRadius = 0.06f * scale;
    s.head = Vec3(0.17f, 0.15f, 0.19f) * scale;
    s.snout = 0.14f * scale;
    s.snoutWidth = 0.45f;
    s.ears = Ears::Pointed;
    s.earSize = 0.1f * scale;
    s.tail = TailShape::Bushy;
    s.tailSize = 0.34f * scale;
    s.coat = Hex(coat);
    s.belly = Hex(belly);
    s.legs = Hex(legs);
    s.feet = Color::FromHex(0x1E1612);
    s.nose = Color::FromHex(0x15100D);
    s.accent = Hex(accent);
    return s;
}

// Spots and fangs are part of this family, so a cat without spots has to clear the pattern itself.
// There is no legs colour to pass: legs take the coat's.
BodySpec Feline(float scale, unsigned coat, unsigned belly, unsigned accent) {
    BodySpec s;
    s.legLength = 0.3f * scale;
    s.bodyLength = 0.68f * scale;
    s.bodyHeight = 0.26f * scale;
    s.bodyWidth = 0.23f * scale;
    s.legRadius = 0.045f * scale;
    s.neckLength = 0.14f * scale;
    s.neckAngle = 55.0f;
    s.neckRadius = 0.075f * scale;
    s.head = Vec3(0.21f, 0.19f, 0.2f) * scale;
    s.snout = 0.07f * scale;
    s.snoutWidth = 0.55f;
    s.ears = Ears::Round;
    s.earSize = 0.06f * scale;
    s.tail = TailShape::Thin;
    s.tailSize = 0.5f * scale;
    s.coat = Hex(coat);
    s.belly = Hex(belly);
    s.legs = Hex(coat);
    // Worked out from the coat argument now; assigning s.coat afterwards would leave legs and feet
    // in the old colour.
    s.feet = Shade(Hex(coat), 0.8f);
    s.nose = Hex(0x3A2420);
    s.accent = Hex(accent);
    s.pattern = Pattern::Spots;
    s.fangs = true;
    return s;
}

// Also the starting point for the walrus and the mammoth, which replace most of its measurements.
// It comes with a hump and fangs, so an animal that should lack either must reset them.
BodySpec Bear(float scale, unsigned coat, unsigned belly) {
    BodySpec s;
    s.legLength = 0.4f * scale;
    s.bodyLength = 1.0f * scale;
    s.bodyHeight = 0.56f * scale;
    s.bodyWidth = 0.52f * scale;
    s.legRadius = 0.1f * scale;
    s.neckLength = 0.2f * scale;
    s.neckAngle = 68.0f;
    s.neckRadius = 0.16f * scale;
    s.head = Vec3(0.34f, 0.3f, 0.32f) * scale;
    s.snout = 0.15f * scale;
    s.snoutWidth = 0.5f;
    s.ears = Ears::Round;
    s.earSize = 0.09f * scale;
    s.tail = TailShape::Stub;
    s.tailSize = 0.14f * scale;
    s.hump = 0.12f * scale;
    s.coat = Hex(coat);
    s.belly = Hex(belly);
    s.legs = Hex(coat);
    s.feet = Shade(Hex(coat), 0.6f);
    s.nose = Hex(0x141010);
    s.accent = Shade(Hex(coat), 0.7f);
    s.fangs = true;
    return s;
}

// Takes a separate legs colour as its last argument, where Canine has the accent after it. The
// accent is derived from the coat, and neither fangs nor a pattern is set.
BodySpec Hoofed(float scale, unsigned coat, unsigned belly, unsigned legs) {
    BodySpec s;
    s.legLength = 0.45f * scale;
    s.bodyLength = 0.8f * scale;
    s.bodyHeight = 0.4f * scale;
    s.bodyWidth = 0.34f * scale;
    s.legRadius = 0.05f * scale;
    s.neckLength = 0.24f * scale;
    s.neckAngle = 42.0f;
    s.neckRadius = 0.08f * scale;
    s.head = Vec3(0.2f, 0.21f, 0.26f) * scale;
    s.snout = 0.12f * scale;
    s.snoutWidth = 0.6f;
    s.ears = Ears::Pointed;
    s.earSize = 0.08f * scale;
    s.tail = TailShape::Tuft;
    s.tailSize = 0.3f * scale;
    s.coat = Hex(coat);
    s.belly = Hex(belly);
    s.legs = Hex(legs);
    s.feet = Hex(0x1C1612);
    s.nose = Hex(0x1C1612);
    s.accent = Shade(Hex(coat), 0.5f);
    return s;
}

BodySpec Heavy(float scale, unsigned coat, unsigned belly) {
    // A boar, a rhino: a barrel of a body low on thick legs, the head carried low in front.
    BodySpec s;
    // The other family builders here leave roundBody at its default; this one clears it for the
    // barrel shape.
    s.roundBody = false;
    s.legLength = 0.36f * scale;
    s.bodyLength = 1.1f * scale;
    s.bodyHeight = 0.6f * scale;
    s.bodyWidth = 0.54f * scale;
    s.legRadius = 0.1f * scale;
    s.neckLength = 0.12f * scale;
    s.neckAngle = 78.0f;
    s.neckRadius = 0.2f * scale;
    s.head = Vec3(0.34f, 0.32f, 0.42f) * scale;
    s.snout = 0.2f * scale;
    s.snoutWidth = 0.62f;
    s.ears = Ears::Pointed;
    s.earSize = 0.11f * scale;
    s.tail = TailShape::Thin;
    s.tailSize = 0.22f * scale;
    s.coat = Hex(coat);
    s.belly = Hex(belly);
    s.legs = Hex(coat);
    s.feet = Hex(0x1A1411);
    s.nose = Hex(0x1A1411);
    s.accent = Shade(Hex(coat), 0.6f);
    return s;
}

// The smallest of the families at scale 1, with legs of 0.12 under a body 0.46 long. It sets no
// fangs, which suits the level 1 animals built from it.
BodySpec Low(float scale, unsigned coat, unsigned belly) {
    // A stoat, a badger: long and close to the ground.
    BodySpec s;
    s.legLength = 0.12f * scale;
    s.bodyLength = 0.46f * scale;
    s.bodyHeight = 0.15f * scale;
    s.bodyWidth = 0.16f * scale;
    s.legRadius = 0.03f * scale;
    s.neckLength = 0.1f * scale;
    s.neckAngle = 62.0f;
    s.neckRadius = 0.05f * scale;
    s.head = Vec3(0.13f, 0.11f, 0.15f) * scale;
    s.snout = 0.06f * scale;
    s.snoutWidth = 0.5f;
    s.ears = Ears::Round;
    s.earSize = 0.045f * scale;
    s.tail = TailShape::Thin;
    s.tailSize = 0.26f * scale;
    s.coat = Hex(coat);
    s.belly = Hex(belly);
    s.legs = Hex(coat);
    s.feet = Hex(0x1A1411);
    s.nose = Hex(0x1A1411);
    s.accent = Shade(Hex(coat), 0.5f);
    return s;
}

// Sets its own form besides the sizes. The tail, 0.75, is longer than the body, 0.6, and both grow
// with scale.
BodySpec Reptile(float scale, unsigned coat, unsigned belly, unsigned accent) {
    BodySpec s;
    s.form = Form::Reptile;
    s.legLength = 0.1f * scale;
    s.bodyLength = 0.6f * scale;
    s.bodyHeight = 0.16f * scale;
    s.bodyWidth = 0.22f * scale;
    s.legRadius = 0.035f * scale;
    s.neckLength = 0.12f * scale;
    s.neckAngle = 86.0f;
    s.neckRadius = 0.065f * scale;
    s.head = Vec3(0.14f, 0.09f, 0.18f) * scale;
    s.snout = 0.12f * scale;
    s.snoutWidth = 0.7f;
    s.ears = Ears::None;
    s.tail = TailShape::Long;
    s.tailSize = 0.75f * scale;
    s.coat = Hex(coat);
    s.belly = Hex(belly);
    s.legs = Hex(coat);
    s.feet = Hex(0x1E1C14);
    s.nose = Shade(Hex(coat), 0.6f);
    s.accent = Hex(accent);
    s.fangs = true;
    return s;
}

// Like the other land functions, returns a body complete but for its eyes and scowl, which
// WildSpec adds afterwards. Level 4 is the default case, so every path returns a spec.
BodySpec Desert(int level) {
    switch (level) {
    case 1: {
        // The scorpion fits no family, so it starts from a bare BodySpec with absolute sizes;
        // whatever is not set here, such as the belly colour, stays at the default.
        BodySpec s;
        s.form = Form::Scorpion;
        s.legLength = 0.1f;
        s.bodyLength = 0.3f;
        s.bodyHeight = 0.09f;
        s.bodyWidth = 0.17f;
        s.legRadius = 0.016f;
        s.head = Vec3(0.12f, 0.07f, 0.09f);
        s.tail = TailShape::Long;
        s.tailSize = 0.27f;
        s.coat = Hex(0x5C3B1C);
        s.accent = Hex(0x7E4A20);
        s.legs = Hex(0x4A2F18);
        s.feet = Hex(0x1E140C);
        return s;
    }
    case 2: {
        BodySpec s = Canine(1.0f, 0xA06A32, 0xD8C096, 0x8A5C2C, 0x2C2420);
        s.pattern = Pattern::Saddle; // the black back of a jackal
        // Overrides made after a family builder are final sizes and are not scaled again. Here the
        // ears grow from the family's 0.1 to 0.13.
        s.earSize = 0.13f;
        s.fangs = true;
        return s;
    }
    case 3: {
        BodySpec s = Feline(1.25f, 0xA87434, 0xD6B278, 0x3E2412);
        // Clears the spots that Feline puts on every cat.
        s.pattern = Pattern::None;
        s.mane = 0.11f;
        s.tail = TailShape::Tuft;
        // Shorter than the family's tail at this scale, which would be 0.5 * 1.25 = 0.625.
        s.tailSize = 0.5f;
        return s;
    }
    default: {
        BodySpec s = Hoofed(1.45f, 0x8C6848, 0xC9B08E, 0x3A2C22);
        s.horns = Horns::Straight;
        s.hornSize = 0.8f;
        s.hump = 0.1f;
        // Replaces the accent Hoofed derived from the coat, so the saddle pattern can be darker
        // than half the coat's shade.
        s.accent = Hex(0x231A14);
        s.pattern = Pattern::Saddle;
        s.crest = true;
        return s;
    }
    }
}

BodySpec Grass(int level) {
    switch (level) {
    case 1:
        // Used just as the family builds it, without fangs: level 1 animals are meant to look
        // harmless.
        return Low(1.0f, 0x6A4A2C, 0xE4D6B4);
    case 2: {
        BodySpec s = Canine(0.95f, 0xA94C1C, 0xEDE2D0, 0x2A1C14, 0xF2EDE4);
        // Canine sets no fangs, so each dog-like animal from level 2 up asks for them itself.
        s.fangs = true;
        return s;
    }
    case 3: {
        BodySpec s = Canine(1.35f, 0x5C5F64, 0xA6A29A, 0x4A4C50, 0x33363B);
        s.pattern = Pattern::Saddle;
        s.fangs = true;
        s.ears = Ears::Pointed;
        return s;
    }
    default: {
        // Heavy brings neither tusks nor fangs; the boar adds both, and a crest and hump over the
        // barrel body.
        BodySpec s = Heavy(1.05f, 0x3E2C22, 0x56402F);
        s.horns = Horns::Tusks;
        s.hornSize = 0.3f;
        s.crest = true;
        s.hump = 0.1f;
        s.accent = Hex(0x1E140E);
        s.fangs = true;
        return s;
    }
    }
}

BodySpec Rock(int level) {
    switch (level) {
    case 1: {
        BodySpec s = Low(1.05f, 0x55524F, 0x1E1C1B);
        // Broader and taller than the family at this scale, 0.26 against 0.168 and 0.2 against
        // 0.1575, while the length stays as Low made it. This gives a squat badger from the same
        // base as the slim stoat.
        s.bodyWidth = 0.26f;
        s.bodyHeight = 0.2f;
        // Low paints the legs like the coat; this gives them the dark belly colour instead.
        s.legs = Hex(0x1E1C1B);
        s.head = Vec3(0.18f, 0.13f, 0.16f);
        s.tail = TailShape::Stub;
        s.tailSize = 0.14f;
        s.pattern = Pattern::Stripes;
        s.accent = Hex(0xCFCBC4); // the badger's pale bands
        return s;
    }
    case 2: {
        BodySpec s = Feline(0.9f, 0x7A7064, 0xCCC3B5, 0x3A332C);
        s.ears = Ears::Tufted;
        s.earSize = 0.1f;
        s.tail = TailShape::Stub;
        s.tailSize = 0.14f;
        // Puts back the full-size leg length, since the 0.9 scale had cut it to 0.27; the lynx
        // stands tall for its body.
        s.legLength = 0.3f;
        return s;
    }
    case 3: {
        BodySpec s = Hoofed(1.0f, 0x6C645C, 0x9C9388, 0x48413B);
        s.horns = Horns::Curled;
        s.hornSize = 0.3f;
        s.tail = TailShape::Stub;
        s.tailSize = 0.12f;
        s.ears = Ears::Pointed;
        s.earSize = 0.06f;
        // Set apart from the coat colours, which do not touch the horns.
        s.horn = Hex(0xB8A98C);
        return s;
    }
    default:
        return Bear(1.15f, 0x3C342E, 0x5C5248);
    }
}

BodySpec Sand(int level) {
    switch (level) {
    case 1: {
        // Built from a bare spec like the scorpion. The body is wider, 0.32, than it is long,
        // 0.24.
        BodySpec s;
        s.form = Form::Crab;
        s.legLength = 0.11f;
        s.bodyLength = 0.24f;
        s.bodyHeight = 0.11f;
        s.bodyWidth = 0.32f;
        s.legRadius = 0.018f;
        s.head = Vec3(0.17f, 0.09f, 0.09f);
        s.tail = TailShape::None;
        s.coat = Hex(0xB23E26);
        s.belly = Hex(0xE09A6C);
        s.accent = Hex(0xC84C2C);
        s.legs = Hex(0x9A3822);
        s.feet = Hex(0x5A2010);
        return s;
    }
    case 2: {
        BodySpec s = Reptile(1.15f, 0x5E593A, 0xA59A68, 0x38341F);
        s.pattern = Pattern::Spots;
        return s;
    }
    case 3: {
        BodySpec s = Reptile(1.55f, 0x3C4A2A, 0x9A9966, 0x27301C);
        // Nearly twice the 0.12 * 1.55 = 0.186 the family would give, for a crocodile's long jaws;
        // the slightly smaller snoutWidth keeps them narrow.
        s.snout = 0.34f;
        s.snoutWidth = 0.62f;
        s.head = Vec3(0.24f, 0.13f, 0.26f);
        s.crest = true;
        s.bodyWidth = 0.4f;
        return s;
    }
    default: {
        // A walrus: a huge blubbery body raised on its front flippers, whiskered muzzle and tusks.
        BodySpec s = Bear(1.2f, 0x6A4838, 0x8A6450);
        s.legLength = 0.24f;
        s.bodyHeight = 0.95f;
        s.bodyWidth = 0.95f;
        s.bodyLength = 1.5f;
        s.legRadius = 0.13f;
        s.legSpread = 1.0f;
        s.neckLength = 0.3f;
        s.neckAngle = 30.0f;
        s.neckRadius = 0.34f;
        s.head = Vec3(0.5f, 0.4f, 0.38f);
        s.snout = 0.16f;
        s.snoutWidth = 0.85f;
        s.muzzle = Hex(0xC9A58A);
        s.ears = Ears::None;
        s.horns = Horns::Walrus;
        s.hornSize = 0.46f;
        s.tail = TailShape::None;
        // Bear gives a hump and fangs by default; both are cleared, as the tusks come from the
        // Walrus horns.
        s.hump = 0.0f;
        s.fangs = false;
        s.feet = Hex(0x4A3026);
        return s;
    }
    }
}

BodySpec Savannah(int level) {
    switch (level) {
    case 1: {
        BodySpec s = Heavy(0.45f, 0x5A4838, 0x6E5A48);
        // At scale 0.45 the legs would be only 0.162; this lifts the small warthog a little off
        // the ground.
        s.legLength = 0.2f;
        s.horns = Horns::Tusks;
        s.hornSize = 0.14f;
        s.mane = 0.03f;
        s.accent = Hex(0x2C221A);
        // Only the shape changes; the length stays at the family's 0.22 * 0.45 = 0.099.
        s.tail = TailShape::Tuft;
        return s;
    }
    case 2: {
        BodySpec s = Canine(1.1f, 0x8A7550, 0xB8A47A, 0x7A6646, 0x382C20);
        s.pattern = Pattern::Spots;
        s.ears = Ears::Round;
        s.earSize = 0.08f;
        s.mane = 0.04f;
        s.tail = TailShape::Tuft;
        s.fangs = true;
        return s;
    }
    case 3:
        // The leopard needs no changes, since spots and fangs are already Feline's defaults.
        return Feline(1.25f, 0xB8893C, 0xE4D0A4, 0x2A1F14);
    default: {
        BodySpec s = Heavy(1.15f, 0x6A655E, 0x88827A);
        s.horns = Horns::Rhino;
        s.hornSize = 0.44f;
        // Assigning the head discards the family's scaled one, so the scale is applied again by
        // hand. The 1.15 must match the one passed to Heavy. The result is longer than the
        // family's head, 0.529 against 0.483, and slightly lower.
        s.head = Vec3(0.34f, 0.3f, 0.46f) * 1.15f;
        return s;
    }
    }
}

BodySpec Snow(int level) {
    switch (level) {
    case 1: {
        // No fangs are added, unlike the larger canines, because this fox is a level 1 animal.
        BodySpec s = Canine(0.7f, 0xA3AEB8, 0xDCE1E5, 0x8F9AA5, 0x6E7884);
        s.ears = Ears::Round;
        s.earSize = 0.06f;
        return s;
    }
    case 2: {
        BodySpec s = Feline(0.95f, 0x979FA6, 0xD4D9DC, 0x3E444A);
        // Feline's thin tail becomes bushy, and its length goes from 0.475 to 0.5.
        s.tail = TailShape::Bushy;
        s.tailSize = 0.5f;
        return s;
    }
    case 3: {
        BodySpec s = Bear(0.95f, 0xCCC8BC, 0xB9B4A6);
        s.neckLength = 0.26f;
        s.neckAngle = 62.0f;
        // Smaller than Bear's head at this scale, which would be about 0.32 wide, and set on a
        // longer neck, so it looks slim beside the brown bear's.
        s.head = Vec3(0.26f, 0.24f, 0.3f);
        s.snout = 0.17f;
        s.hump = 0.0f;
        // Replaces the much darker shade Bear derives from the coat.
        s.feet = Hex(0x8A8678);
        return s;
    }
    default: {
        // Uses the bear for its colours and overrides nearly all its sizes. Legs of 0.62 instead
        // of 0.48 carry a taller body, and the hump rises from 0.144 to 0.16.
        BodySpec s = Bear(1.2f, 0x5A3E2A, 0x4A3222);
        s.legLength = 0.62f;
        s.bodyHeight = 0.78f;
        s.bodyWidth = 0.7f;
        s.bodyLength = 1.15f;
        s.legRadius = 0.14f;
        s.neckLength = 0.14f;
        s.neckAngle = 60.0f;
        s.neckRadius = 0.3f;
        s.head = Vec3(0.5f, 0.5f, 0.42f);
        // No snout at all; the front of the face is left to the Mammoth horns.
        s.snout = 0.0f;
        s.horns = Horns::Mammoth;
        s.hornSize = 0.62f;
        s.horn = Hex(0xF1E8D2);
        s.ears = Ears::Round;
        s.earSize = 0.15f;
        s.hump = 0.16f;
        s.mane = 0.08f;
        s.accent = Hex(0x3A2618);
        s.tail = TailShape::Thin;
        s.tailSize = 0.28f;
        s.fangs = false;
        return s;
    }
    }
}

} // namespace

// Builds the finished look of one wild animal. The land names are matched exactly, and any name
// not listed falls through to the snow animals, so a new land needs its own branch here.
BodySpec WildSpec(const std::string& land, int level) {
    BodySpec s;
    if (land == "Desert") {
        s = Desert(level);
    } else if (land == "Grass") {
        s = Grass(level);
    } else if (land == "Rock") {
        s = Rock(level);
    } else if (land == "Sand") {
        s = Sand(level);
    } else if (land == "Savannah") {
        s = Savannah(level);
    } else {
        s = Snow(level);
    }
    // Must come after the land's function, which returns a whole new spec and would wipe out the
    // eyes and scowl if it ran later.
    Fierce(s, level);
    return s;
}

void RegisterWildAnimals() {
    const auto& sizes = WildSizes();
    for (int level = 1; level <= 4; ++level) {
        // Sizes are paired with levels by position, so WildSizes must hold at least four names,
        // ordered from smallest to largest. Reordering them would put animals under the wrong
        // path.
        const std::string& size = sizes[static_cast<std::size_t>(level - 1)];
        for (const std::string& land : Lands()) {
            // The size and land make the path unique, and the controller's path is the same with
            // "Animation" added; for Desert it ends in "/DesertWild" and "/DesertWildAnimation".
            const std::string path = "Animal/Wild/" + size + "/" + land + "Wild";
            const BodySpec spec = WildSpec(land, level);
            // The size goes where the tame animals and pets pass their kind, so all animals of one
            // size share that name. No separate skeleton spec is given, as wild animals have no
            // growth stages: body and controller both come from this one spec.
            RegisterCharacter(path, size, spec);
            RegisterController(path + "Animation", spec);
        }
    }
}

} // namespace content::animals
