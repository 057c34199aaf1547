#pragma once

#include "core/Maths.h"

#include <memory>
#include <string>

class AnimatorController;
class Skeleton;
class SceneObject;
struct Mesh;

// The kit every animal body is modelled with: one description of a body (its frame, its parts and
// its colours) turns into the skeleton, the skinned mesh and the clips that move it. Lengths are
// world units of the finished body.
namespace content::animals {

enum class Form {
    Quadruped, // four legs under the body
    Bird,      // stands on the back legs, wings at the sides
    Reptile,   // legs sprawled out to the sides, long low body and tail
    Crab,      // flat shell, legs splayed, claws on the wing bones
    Scorpion,  // low body, claws on the wing bones, the tail curled over the back
};

enum class Ears { None, Pointed, Round, Long, Floppy, Tufted };
enum class Horns { None, Curled, Straight, Cow, Bison, Rhino, Tusks, Walrus, Mammoth };
enum class TailShape { None, Thin, Bushy, Stub, Long, Tuft, Fan, Fluff, Plume };
enum class Pattern { None, Spots, Stripes, Patches, Saddle };

struct BodySpec {
    Form form = Form::Quadruped;

    // The frame.
    float legLength = 0.25f;  // from the body's centre down to the ground
    float bodyLength = 0.5f;  // nose-to-tail length of the torso
    float bodyHeight = 0.25f; // its thickness
    float bodyWidth = 0.25f;  // its breadth
    float legSpread = 0.8f;   // legs apart, as a share of the body's breadth
    float legRadius = 0.04f;  // at the top; legs taper a little to the foot
    float neckLength = 0.15f; // from the shoulders to the back of the head
    float neckAngle = 40.0f;  // degrees from upright towards the front (90: straight ahead)
    float neckRadius = 0.06f;
    Vec3 head{0.16f, 0.15f, 0.18f}; // width, height, length
    float snout = 0.08f;            // the muzzle or beak in front of the head
    float snoutWidth = 0.5f;        // as a share of the head's width
    bool roundBody = true;          // an ellipsoid; false: a chunky box

    // Parts.
    Ears ears = Ears::Pointed;
    float earSize = 0.06f;
    Horns horns = Horns::None;
    float hornSize = 0.1f;
    TailShape tail = TailShape::Thin;
    float tailSize = 0.15f;
    Pattern pattern = Pattern::None;
    float mane = 0.0f; // a ruff round the neck and head, its thickness
    float hump = 0.0f; // a hump over the shoulders, its height
    bool fangs = false;
    bool scowl = false;    // a dark brow slanting down to the nose (fangs bring one too)
    bool crest = false;    // a comb (chickens) or spikes along the back (predators, reptiles)
    bool wattle = false;   // birds: the red flap under the beak
    float wingSize = 0.0f; // birds: length of the folded wing

    // Colours.
    Color coat = Colors::White;
    Color belly = Colors::White;
    Color legs = Colors::White;   // the lower legs
    Color feet = Colors::Black;   // hooves, paws, claws and toes
    Color nose = Colors::Black;   // the muzzle's tip or the beak
    Color accent = Colors::Black; // ears' insides, mane, pattern, crest, wings
    Color horn = Color::FromHex(0xEDE3C8);
    Color eye = Colors::Black;
    Color eyeRing = Colors::White;         // round the pupil; wild eyes glow
    Color comb = Color::FromHex(0xE0302C); // birds' comb
    // Colours that follow another unless set (alpha above 0): the head and neck follow the coat,
    // the muzzle the belly.
    Color headCoat = Colors::Clear;
    Color muzzle = Colors::Clear;
};

// The look of each animal of the game.
BodySpec WildSpec(const std::string& land, int level);
BodySpec TameSpec(const std::string& kind, const std::string& breed, int stage);

// The skeleton a body of this description stands on (every AnimalBones name, placed for it).
Skeleton BodySkeleton(const BodySpec& spec);

// The skinned mesh of the whole body described by `spec`, over BodySkeleton(frame): each part rides
// its bone where `spec`'s own frame would put it.
Mesh BodyMesh(const BodySpec& spec, const std::string& name, const BodySpec& frame);

// The controller with the five flags and clips fitted to the body: idle, walk, run, attack (a bite
// or a pinch), die (falls on its side) and win (hops and cheers).
std::unique_ptr<AnimatorController> BodyController(const BodySpec& spec, const std::string& path);

// Registers the mesh `path` + "Mesh" and the character template `path` (see AnimalContent.h), its
// body child named `bodyName`, standing on the skeleton of `frame` (by default its own).
void RegisterCharacter(const std::string& path, const std::string& bodyName, const BodySpec& spec);
void RegisterCharacter(const std::string& path, const std::string& bodyName, const BodySpec& spec,
                       const BodySpec& frame);

// Registers a controller built from `spec` at `path`.
void RegisterController(const std::string& path, const BodySpec& spec);

// Colour helpers for the tables.
Color Shade(const Color& color, float factor);
Color Mix(const Color& a, const Color& b, float t);

} // namespace content::animals
