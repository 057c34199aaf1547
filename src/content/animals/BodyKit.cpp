/*
 * Turns a BodySpec, a plain list of sizes, shapes and colours, into an animal that can be drawn
 * and moved: a skeleton, a skinned mesh, five action clips beside an idle one, and the controller
 * that picks among them. FrameOf works out the joint positions once, and both the skeleton and the
 * part builders read them, so limbs meet the bones that swing them. Parts are placed bone by bone
 * through Parts, which also fits a young body onto a grown one's skeleton. The Register functions
 * only store loaders under a path; the character's loader fetches its mesh by the same path plus
 * "Mesh", so the two names must stay in step.
 */
#include "content/animals/BodyKit.h"

#include "content/kit/AnimalRig.h"
#include "core/AnimationFlags.h"
#include "platform/animation/AnimationClip.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/animation/Skeletons.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace content::animals {

namespace {

using namespace AnimalBones;

constexpr const char* MaterialPath = "Material/Animal";

// One material, shared by all the bodies built here, since the colours come with the parts and not
// from it. It registers itself on first use, and the Exists check keeps later characters from
// registering the same path again.
const Material* AnimalMaterial() {
    if (!Resources::Exists<Material>(MaterialPath)) {
        Resources::Register<Material>(MaterialPath, [] {
            auto material = std::make_unique<Material>();
            material->name = MaterialPath;
            return material;
        });
    }
    return Resources::Load<Material>(MaterialPath);
}

// Bone and flag names are string views, which do not turn into a std::string by themselves; this
// makes the copy for calls that want one.
std::string S(std::string_view name) {
    return std::string(name);
}

float Radians(float degrees) {
    return degrees * Maths::Deg2Rad;
}

// Where the bones stand, relative to the body's centre (the Body bone).
struct Frame {
    // The head is the exception: it is measured from the neck joint, because BodySkeleton hangs
    // Head on Neck. Legs and wing are given for the right side only, at positive x, and Mirror
    // supplies the left.
    Vec3 neck, head, tail, frontLeg, backLeg, wing;
};

// Works in fractions of the body's size, with y up and z towards the head, so a spec can be scaled
// without moving its joints by hand. The wing and tail set before the switch are defaults that a
// form may replace. Changing a joint here moves both the bone and what is modelled on it.
Frame FrameOf(const BodySpec& s) {
    const float hl = s.bodyLength * 0.5f;
    const float hw = s.bodyWidth * 0.5f * s.legSpread;
    Frame f;
    f.wing = Vec3(s.bodyWidth * 0.48f, s.bodyHeight * 0.1f, 0.0f);
    f.tail = Vec3(0.0f, s.bodyHeight * 0.15f, -hl * 0.95f);
    switch (s.form) {
    case Form::Bird:
        f.neck = Vec3(0.0f, s.bodyHeight * 0.28f, hl * 0.75f);
        // AddLegs models nothing on these two bones for a bird, but they still need a place: all
        // forms share one set of bones, and the default branch of AttackClip turns the front legs
        // of birds too.
        f.frontLeg = Vec3(hw * 0.6f, 0.0f, hl * 0.3f); // bare
        // The joint sits below the body's centre, so a bird's legs come out of its underside.
        // AddLegs adds this negative y to the leg length, which keeps the feet on the ground.
        f.backLeg = Vec3(hw, -s.bodyHeight * 0.2f, 0.0f);
        break;
    case Form::Reptile:
        f.neck = Vec3(0.0f, 0.0f, hl * 0.95f);
        f.frontLeg = Vec3(s.bodyWidth * 0.42f, -s.bodyHeight * 0.1f, hl * 0.6f);
        f.backLeg = Vec3(s.bodyWidth * 0.42f, -s.bodyHeight * 0.1f, -hl * 0.6f);
        break;
    case Form::Crab:
    case Form::Scorpion:
        f.neck = Vec3(0.0f, s.bodyHeight * 0.2f, hl * 0.9f);
        f.frontLeg = Vec3(s.bodyWidth * 0.45f, 0.0f, hl * 0.3f);
        f.backLeg = Vec3(s.bodyWidth * 0.45f, 0.0f, -hl * 0.35f);
        // The wing bones carry the pincer arms of these two forms, so they move from the flank to
        // the front rim of the shell.
        f.wing = Vec3(s.bodyWidth * 0.35f, 0.0f, hl * 0.85f);
        break;
    case Form::Quadruped:
        f.neck = Vec3(0.0f, s.bodyHeight * 0.2f, hl * 0.8f);
        f.frontLeg = Vec3(hw, 0.0f, hl * 0.68f);
        f.backLeg = Vec3(hw, 0.0f, -hl * 0.68f);
        break;
    }
    // The neck angle leans forward from upright: 0 puts the head straight above the neck joint, 90
    // straight in front of it, and 30 with a length of 0.2 puts it about 0.17 up and 0.1 forward.
    const float a = Radians(s.neckAngle);
    f.head = Vec3(0.0f, std::cos(a), std::sin(a)) * s.neckLength;
    return f;
}

Vec3 Mirror(const Vec3& v) {
    return Vec3(-v.x, v.y, v.z);
}

// The parts of one body, modelled where its own frame puts each bone, laid over the skeleton it is
// built on. The three stages of a farm animal share the grown animal's skeleton (growth swaps only
// the mesh), so a chick's parts ride the hen's bones, shifted to where the chick's bones would be.
class Parts {
public:
    // The mesh is bound to the skeleton of `frame`, the one that will be animated. The body's own
    // skeleton is kept only to measure how far each of its joints lies from the shared one.
    Parts(const BodySpec& own, const BodySpec& frame)
        : builder(BodySkeleton(frame)), ownSkeleton(BodySkeleton(own)) {}

    // Selects the bone that the following parts belong to, and must come before them, because the
    // shift holds until the next call. With legs of 0.1 on a body and 0.3 on its frame, the Body
    // bones stand at 0.1 and 0.3, so the torso is drawn 0.2 below the shared bone. BodySkeleton
    // gives its bones positions and no turns, which is why a difference in model space can be
    // added to a place in bone space. When both specs are the same the shift is zero.
    Parts& On(std::string_view bone) {
        builder.On(bone);
        const Skeleton& shared = builder.GetSkeleton();
        shift = ownSkeleton.ModelPosition(ownSkeleton.Index(bone)) - shared.ModelPosition(shared.Index(bone));
        return *this;
    }
    void Box(const Vec3& size, const Color& color, const Place& place) {
        builder.Box(size, color, Shifted(place));
    }
    void Sphere(float radius, const Color& color, const Place& place, int detail) {
        builder.Sphere(radius, color, Shifted(place), detail);
    }
    void Frustum(float bottom, float top, float height, const Color& color, const Place& place,
                 int segments) {
        builder.Frustum(bottom, top, height, color, Shifted(place), segments);
    }
    void Cylinder(float radius, float height, const Color& color, const Place& place, int segments) {
        builder.Cylinder(radius, height, color, Shifted(place), segments);
    }
    Mesh Build(const std::string& name) { return builder.Build(name); }

private:
    // Takes the place by value so the caller's copy stays as it was. Only the position moves; size
    // and turn are those of the body's own spec, so a young animal is not stretched to the grown
    // one's proportions.
    Place Shifted(Place place) const {
        place.position += shift;
        return place;
    }

    SkinnedModelBuilder builder;
    Skeleton ownSkeleton;
    Vec3 shift{0.0f};
};

// A cylinder (or a tapered one) from `a` to `b` in the current bone's space.
void Limb(Parts& m, const Vec3& a, const Vec3& b, float radiusA, float radiusB, const Color& color,
          int segments = 6) {
    // A frustum is modelled upright around its middle, so it has to be as long as the gap, centred
    // on the midpoint and turned from +y to the direction of `b`.
    const Vec3 d = b - a;
    const float length = glm::length(d);
    // Two points that coincide give no direction; dividing by their distance would fill the mesh
    // with invalid numbers, so nothing is drawn.
    if (length < 1e-5f) {
        return;
    }
    const Vec3 dir = d / length;
    const Vec3 up(0.0f, 1.0f, 0.0f);
    Quat turn = Maths::Identity;
    const float cosine = glm::dot(up, dir);
    // Straight down is a case of its own: the cross product with +y is zero there and cannot be
    // normalised, so a half turn about x does the job. Straight up has the same problem and keeps
    // the identity. Legs run straight down, so this branch is used all the time.
    if (cosine < -0.9999f) {
        turn = glm::angleAxis(Maths::Pi, Vec3(1.0f, 0.0f, 0.0f));
    } else if (cosine < 0.9999f) {
        turn = glm::angleAxis(std::acos(cosine), glm::normalize(glm::cross(up, dir)));
    }
    // After the turn the bottom end lies at `a` and the top end at `b`, which is why the radii are
    // passed in that order.
    m.Frustum(radiusA, radiusB, length, color, Place{(a + b) * 0.5f, turn, Vec3(1.0f)}, segments);
}

// A cone from its base at `a` to its tip at `b`.
void Spike(Parts& m, const Vec3& a, const Vec3& b, float radius, const Color& color) {
    Limb(m, a, b, radius, 0.0f, color, 5);
}

// The sphere has radius 0.5 and so a width of one, which makes `size` the full extent along each
// axis and not a radius: 0.4 gives a part 0.4 wide. Callers that think in radii pass twice the
// value.
void Ellipsoid(Parts& m, const Vec3& centre, const Vec3& size, const Color& color, int detail = 1,
               const Vec3& euler = Vec3(0.0f)) {
    m.Sphere(0.5f, color, Place::At(centre, euler, size), detail);
}

// --- the parts ---------------------------------------------------------------------------------

void AddTorso(Parts& m, const BodySpec& s) {
    // Crabs and scorpions return early below, so hump, pattern and crest in their specs have no
    // effect on the torso.
    m.On(Body);
    const Vec3 size(s.bodyWidth, s.bodyHeight, s.bodyLength);
    if (s.form == Form::Crab) {
        Ellipsoid(m, Vec3(0.0f), size, s.coat, 1);
        Ellipsoid(m, Vec3(0, -s.bodyHeight * 0.2f, 0), size * Vec3(0.9f, 0.6f, 0.9f), s.belly, 1);
        // Knobs along the shell's front rim.
        for (int i = -2; i <= 2; ++i) {
            const float x = static_cast<float>(i) * s.bodyWidth * 0.16f;
            Spike(m, Vec3(x, s.bodyHeight * 0.15f, s.bodyLength * 0.38f),
                  Vec3(x * 1.1f, s.bodyHeight * 0.35f, s.bodyLength * 0.52f), s.bodyHeight * 0.12f, s.accent);
        }
        return;
    }
    if (s.form == Form::Scorpion) {
        // Plated segments from the head back.
        for (int i = 0; i < 4; ++i) {
            // Segment centres step back by 0.2 of the body length, from 0.3 to -0.3, while each
            // box is 0.24 long, so neighbours overlap by 0.04 and no gap opens. The widths taper
            // from 1.0 to 0.7.
            const float z = s.bodyLength * (0.3f - 0.2f * static_cast<float>(i));
            const float w = s.bodyWidth * (1.0f - 0.1f * static_cast<float>(i));
            m.Box(Vec3(w, s.bodyHeight, s.bodyLength * 0.24f), i % 2 == 0 ? s.coat : Shade(s.coat, 0.85f),
                  Place::At(Vec3(0, 0, z)));
        }
        return;
    }
    if (s.roundBody) {
        Ellipsoid(m, Vec3(0.0f), size, s.coat, 1);
        // The belly is smaller than the coat but lowered, so it shows only underneath: its lowest
        // point is 0.2 + 0.33 = 0.53 body heights below the centre, against 0.5 for the coat.
        Ellipsoid(m, Vec3(0, -s.bodyHeight * 0.2f, s.bodyLength * 0.02f), size * Vec3(0.86f, 0.66f, 0.82f),
                  s.belly, 1);
    } else {
        // A heavier build: a coarser, chunkier barrel with a square-cut belly.
        Ellipsoid(m, Vec3(0, 0, 0), size * Vec3(1.04f, 1.04f, 1.06f), s.coat, 0);
        // The box reaches down to 0.51 body heights, hardly different from the barrel's 0.52 in
        // the middle, but the barrel curves up towards its ends and the box does not, so the edges
        // of the box stand out as the belly.
        m.Box(size * Vec3(0.7f, 0.3f, 0.72f), s.belly, Place::At(Vec3(0, -s.bodyHeight * 0.36f, 0)));
    }
    if (s.hump > 0.0f) {
        // The height passed is twice `hump` because Ellipsoid takes full extents, so the top lies
        // exactly `hump` above the ellipsoid's centre. It is set towards the front, over the
        // shoulders, and the crest further down relies on that.
        Ellipsoid(m, Vec3(0, s.bodyHeight * 0.4f, s.bodyLength * 0.22f),
                  Vec3(s.bodyWidth * 0.85f, s.hump * 2.0f, s.bodyLength * 0.55f), s.coat, 1);
    }
    // Markings sit just proud of the coat.
    const float bw = s.bodyWidth * 0.5f;
    const float bh = s.bodyHeight * 0.5f;
    switch (s.pattern) {
    case Pattern::Spots: {
        // Each pair is a place along the body, as a fraction of its length from the centre, and a
        // height round the flank, where 0 is the side and 1 the spine. Each spot is repeated on
        // both sides.
        const float spots[][2] = {
            {0.3f, 0.3f}, {-0.1f, 0.55f}, {-0.4f, 0.25f}, {0.1f, 0.0f}, {-0.25f, -0.15f}};
        for (const auto& spot : spots) {
            for (int side = -1; side <= 1; side += 2) {
                const float angle = spot[1] * Maths::Pi * 0.5f;
                const float z = spot[0] * s.bodyLength;
                // How much of the full cross-section is left at this z, since the body narrows to
                // a point at each end. At z = 0.3 lengths it is the square root of 1 - 0.36, or
                // 0.8; without it, spots near the ends would float beside the body. The max keeps
                // a z past the end from taking the root of a negative number.
                const float ring =
                    std::sqrt(std::max(0.0f, 1.0f - 4.0f * z * z / (s.bodyLength * s.bodyLength)));
                const Vec3 at(static_cast<float>(side) * bw * std::cos(angle) * ring,
                              bh * std::sin(angle) * ring, z);
                Ellipsoid(m, at, Vec3(s.bodyHeight * 0.26f), s.accent, 0);
            }
        }
        break;
    }
    case Pattern::Patches: {
        // The first two numbers read as for spots, and the third picks the side, so patches fall
        // unevenly on left and right. The factor 0.84 below sinks their centres into the coat,
        // leaving a shallow raised area of each one visible.
        const float patches[][3] = {{0.25f, 0.6f, 1}, {-0.2f, 0.2f, -1}, {-0.3f, 0.7f, 1}, {0.05f, 0.4f, -1}};
        for (const auto& patch : patches) {
            const float angle = patch[1] * Maths::Pi * 0.5f;
            const Vec3 at(patch[2] * bw * std::cos(angle) * 0.84f, bh * std::sin(angle) * 0.84f,
                          patch[0] * s.bodyLength);
            Ellipsoid(m, at, Vec3(s.bodyWidth * 0.36f, s.bodyHeight * 0.46f, s.bodyLength * 0.3f), s.accent,
                      1);
        }
        break;
    }
    case Pattern::Stripes:
        for (int i = -2; i <= 2; ++i) {
            const float z = static_cast<float>(i) * s.bodyLength * 0.16f;
            const float ring = std::sqrt(std::max(0.0f, 1.0f - 4.0f * z * z / (s.bodyLength * s.bodyLength)));
            // A stripe covers the upper half of the body only: scaled by the ring it spans from
            // 0.025 to 0.525 body heights above the centre, so it ends just over the back. It
            // narrows with the body, to about 0.77 of the full width for the outermost stripes.
            m.Box(Vec3(s.bodyWidth * ring * 1.02f, s.bodyHeight * 0.5f * ring, s.bodyLength * 0.05f),
                  s.accent, Place::At(Vec3(0, bh * 0.55f * ring, z)));
        }
        break;
    case Pattern::Saddle:
        Ellipsoid(m, Vec3(0, bh * 0.42f, -s.bodyLength * 0.05f),
                  Vec3(s.bodyWidth * 0.9f, s.bodyHeight * 0.5f, s.bodyLength * 0.75f), s.accent, 1);
        break;
    case Pattern::None:
        break;
    }
    // Birds are left out because their crest is the comb that AddNeckAndHead puts on the head.
    if (s.crest && s.form != Form::Bird) {
        // A ridge of spikes down the spine: the mark of a wild animal spoiling for a fight.
        const int count = s.form == Form::Reptile ? 6 : 4;
        // The spikes run evenly from 0.35 body lengths in front of the centre to 0.35 behind it;
        // four of them stand at 0.35, 0.12, -0.12 and -0.35. The step divides by count - 1, so the
        // count must stay at two or more.
        for (int i = 0; i < count; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(count - 1);
            const float z = s.bodyLength * (0.35f - 0.7f * t);
            const float top =
                bh * std::sqrt(std::max(0.0f, 1.0f - 4.0f * z * z / (s.bodyLength * s.bodyLength)));
            const float h = s.bodyHeight * (s.form == Form::Reptile ? 0.35f : 0.28f);
            // The roots start at 0.85 of the back's height, inside the coat, so no gap shows under
            // a spike. Spikes in the front half are raised by the hump, which would bury them
            // otherwise, and the tips lean towards the tail.
            Spike(m, Vec3(0, top * 0.85f + (s.hump > 0 && z > 0 ? s.hump : 0.0f), z),
                  Vec3(0, top * 0.85f + h + (s.hump > 0 && z > 0 ? s.hump : 0.0f), z - h * 0.4f), h * 0.35f,
                  s.accent);
        }
    }
}

void AddNeckAndHead(Parts& m, const BodySpec& spec, const Frame& f) {
    // The head and neck may have a colour of their own (a mallard's green head).
    BodySpec s = spec;
    // An alpha of zero means that no separate colour was given. The change is made on a copy, so
    // neck, ears and brows take the head's colour while the torso and legs, built from the
    // caller's spec, keep the coat.
    if (s.headCoat.a > 0.0f) {
        s.coat = s.headCoat;
    }
    // The muzzle follows the same rule, an alpha of zero meaning unset, and falls back to the
    // belly colour.
    const Color muzzle = s.muzzle.a > 0.0f ? s.muzzle : s.belly;
    m.On(Neck);
    if (s.form != Form::Crab && s.form != Form::Scorpion) {
        // The neck starts a little behind and below its joint, inside the torso, and ends at
        // f.head, which is where the Head bone stands as seen from the Neck bone. The frame must
        // therefore come from the same spec as the parts.
        Limb(m, Vec3(0, -s.neckRadius * 0.3f, -s.neckRadius * 0.4f), f.head, s.neckRadius * 1.1f,
             s.neckRadius * 0.9f, s.coat, 7);
    }
    if (s.mane > 0.0f) {
        Ellipsoid(m, f.head * 0.55f, Vec3(s.head.x * 1.3f + s.mane, s.head.y + s.mane * 1.6f, s.mane * 2.2f),
                  s.accent, 1);
    }

    // From here on, places are measured from the centre of the head. Crabs and scorpions finish in
    // their own branches, so muzzle, ears, horns and comb apply only to the other forms.
    m.On(Head);
    const Vec3& h = s.head;
    const bool bird = s.form == Form::Bird;
    if (s.form == Form::Crab) {
        // Eyes on stalks.
        for (int side = -1; side <= 1; side += 2) {
            const float x = static_cast<float>(side) * h.x * 0.3f;
            Limb(m, Vec3(x, 0, 0), Vec3(x, h.y, h.z * 0.1f), h.x * 0.06f, h.x * 0.05f, s.coat, 5);
            Ellipsoid(m, Vec3(x, h.y, h.z * 0.12f), Vec3(h.x * 0.2f), s.eyeRing, 0);
            Ellipsoid(m, Vec3(x, h.y, h.z * 0.2f), Vec3(h.x * 0.11f), s.eye, 0);
        }
        return;
    }
    if (s.form == Form::Scorpion) {
        m.Box(Vec3(h.x, h.y, h.z), s.coat, Place::At(Vec3(0, 0, 0)));
        for (int side = -1; side <= 1; side += 2) {
            const float x = static_cast<float>(side) * h.x * 0.22f;
            Ellipsoid(m, Vec3(x, h.y * 0.5f, h.z * 0.25f), Vec3(h.x * 0.2f), s.eyeRing, 0);
            // Mandibles.
            Spike(m, Vec3(x, -h.y * 0.1f, h.z * 0.45f), Vec3(x * 0.6f, -h.y * 0.2f, h.z * 0.8f), h.x * 0.1f,
                  s.feet);
        }
        return;
    }
    Ellipsoid(m, Vec3(0.0f), h, s.coat, 1);
    // The muzzle or the beak.
    if (s.snout > 0.0f) {
        // The snout's width is a fraction of the head's width, and for birds it also picks the
        // shape: above 0.6 a box, otherwise a cone. All of this hangs on a snout longer than zero,
        // so without one there is no nose and there are no fangs either.
        if (bird) {
            if (s.snoutWidth > 0.6f) { // a flat bill
                m.Box(Vec3(h.x * s.snoutWidth, h.y * 0.16f, s.snout), s.nose,
                      Place::At(Vec3(0, -h.y * 0.12f, h.z * 0.42f + s.snout * 0.5f)));
            } else {
                Spike(m, Vec3(0, -h.y * 0.05f, h.z * 0.4f), Vec3(0, -h.y * 0.15f, h.z * 0.45f + s.snout),
                      h.x * s.snoutWidth * 0.5f, s.nose);
            }
        } else {
            const float w = h.x * s.snoutWidth;
            const float mh = h.y * 0.55f;
            // The snout's back end lies at 0.4 of the head's depth, inside the head's own front at
            // 0.5, so the two join. The nose and fangs are placed from this point and move with
            // it.
            const Vec3 at(0, -h.y * 0.16f, h.z * 0.4f + s.snout * 0.5f);
            if (s.form == Form::Reptile) {
                m.Box(Vec3(w, mh * 0.7f, s.snout), s.coat, Place::At(at));
                m.Box(Vec3(w * 0.9f, mh * 0.25f, s.snout * 0.95f), s.belly,
                      Place::At(at + Vec3(0, -mh * 0.4f, 0)));
            } else {
                Ellipsoid(m, at, Vec3(w, mh, s.snout * 1.4f), muzzle, 1);
            }
            m.Box(Vec3(w * 0.55f, mh * 0.35f, s.snout * 0.2f), s.nose,
                  Place::At(at + Vec3(0, mh * 0.18f, s.snout * 0.62f)));
            if (s.fangs) {
                for (int side = -1; side <= 1; side += 2) {
                    const Vec3 root =
                        at + Vec3(static_cast<float>(side) * w * 0.3f, -mh * 0.25f, s.snout * 0.4f);
                    Spike(m, root, root + Vec3(0, -mh * 0.55f, s.snout * 0.05f), w * 0.11f,
                          Color::FromHex(0xFBF6E9));
                }
            }
        }
    }
    // Eyes: a light ring round a dark pupil, set forward on the sides of the head.
    for (int side = -1; side <= 1; side += 2) {
        const float sx = static_cast<float>(side);
        // The larger of width and height decides the eye size, so a tall narrow head does not end
        // up with tiny eyes.
        const float r = std::max(h.x, h.y) * (bird ? 0.16f : 0.14f);
        const Vec3 at(sx * h.x * 0.36f, h.y * 0.16f, h.z * 0.3f);
        Ellipsoid(m, at, Vec3(r * 2.0f), s.eyeRing, 0);
        // The pupil is a smaller ball pushed outwards and forwards. With a radius of 0.65r and a
        // shift of about 0.65r it reaches 1.3r from the centre of the ring, so it stands out by
        // 0.3r and is not swallowed by it.
        Ellipsoid(m, at + Vec3(sx * r * 0.35f, 0, r * 0.55f), Vec3(r * 1.3f), s.eye, 0);
        if (s.fangs || s.scowl) {
            // A scowl: a dark brow slanting down to the nose.
            m.Box(Vec3(r * 2.4f, r * 0.5f, r * 0.8f), Shade(s.coat, 0.55f),
                  Place::At(at + Vec3(0, r * 1.1f, r * 0.4f), Vec3(0, 0, sx * 22.0f)));
        }
    }
    // Ears.
    for (int side = -1; side <= 1; side += 2) {
        const float sx = static_cast<float>(side);
        const float e = s.earSize;
        // The base lies just under the skull: at this x and z the head's surface is about 0.38
        // head heights up and the ear starts at 0.36, so no gap shows. The floppy ears ignore it
        // and hang from the side of the head.
        const Vec3 base(sx * h.x * 0.3f, h.y * 0.36f, -h.z * 0.12f);
        switch (s.ears) {
        case Ears::Pointed:
        case Ears::Tufted:
            Spike(m, base, base + Vec3(sx * e * 0.25f, e, -e * 0.15f), e * 0.42f, s.coat);
            Spike(m, base + Vec3(0, e * 0.05f, e * 0.1f), base + Vec3(sx * e * 0.22f, e * 0.8f, -e * 0.02f),
                  e * 0.25f, s.accent);
            // A tufted ear is a pointed one with a thin extra spike, which starts just below the
            // ear's tip at 0.95e and carries on to 1.45e.
            if (s.ears == Ears::Tufted) {
                Spike(m, base + Vec3(sx * e * 0.25f, e * 0.95f, -e * 0.15f),
                      base + Vec3(sx * e * 0.3f, e * 1.45f, -e * 0.15f), e * 0.1f, s.feet);
            }
            break;
        case Ears::Round:
            Ellipsoid(m, base + Vec3(0, e * 0.3f, 0), Vec3(e, e, e * 0.35f), s.coat, 0);
            Ellipsoid(m, base + Vec3(0, e * 0.3f, e * 0.12f), Vec3(e * 0.6f, e * 0.6f, e * 0.2f), s.accent,
                      0);
            break;
        case Ears::Long:
            Ellipsoid(m, base + Vec3(sx * e * 0.1f, e * 0.5f, -e * 0.05f), Vec3(e * 0.32f, e, e * 0.14f),
                      s.coat, 1, Vec3(-8, 0, sx * 10.0f));
            Ellipsoid(m, base + Vec3(sx * e * 0.1f, e * 0.5f, e * 0.0f), Vec3(e * 0.2f, e * 0.8f, e * 0.1f),
                      s.accent, 0, Vec3(-8, 0, sx * 10.0f));
            break;
        case Ears::Floppy:
            Ellipsoid(m, Vec3(sx * (h.x * 0.5f + e * 0.2f), h.y * 0.2f, -h.z * 0.05f),
                      Vec3(e * 0.3f, e * 0.6f, e), s.accent, 0, Vec3(0, 0, sx * 50.0f));
            break;
        case Ears::None:
            break;
        }
    }
    // Horns and tusks.
    const float k = s.hornSize;
    // Both sides are built in one pass each, mirrored by `sx`. All horn lengths scale with
    // hornSize, while their roots follow the size of the head, so longer horns stay attached.
    for (int side = -1; side <= 1; side += 2) {
        const float sx = static_cast<float>(side);
        const Vec3 top(sx * h.x * 0.28f, h.y * 0.38f, h.z * 0.05f);
        switch (s.horns) {
        case Horns::Curled: {
            // A ram's horn: a thick spiral back, down and forward round the ear.
            for (int i = 0; i < 7; ++i) {
                const float t = static_cast<float>(i) / 6.0f;
                // Seven balls follow three quarters of a circle, 45 degrees apart: a starts at the
                // top, passes behind at 90 and below at 180, and ends in front at 270. Meanwhile
                // they move outwards and shrink from 0.42k to 0.22k.
                const float a = t * Maths::Pi * 1.5f;
                const Vec3 at = top + Vec3(sx * (k * 0.15f + t * k * 0.35f), std::cos(a) * k * 0.45f,
                                           -std::sin(a) * k * 0.45f + k * 0.05f);
                Ellipsoid(m, at, Vec3(k * (0.42f - 0.2f * t)), s.horn, 0);
            }
            break;
        }
        case Horns::Straight:
            Spike(m, top, top + Vec3(sx * k * 0.12f, k * 0.55f, -k), h.x * 0.09f, s.horn);
            break;
        case Horns::Cow:
            Limb(m, top, top + Vec3(sx * k * 0.6f, k * 0.15f, 0), k * 0.14f, k * 0.1f, s.horn, 5);
            Spike(m, top + Vec3(sx * k * 0.6f, k * 0.15f, 0),
                  top + Vec3(sx * k * 0.75f, k * 0.55f, k * 0.05f), k * 0.1f, s.horn);
            break;
        case Horns::Bison:
            Spike(m, top + Vec3(sx * h.x * 0.1f, -h.y * 0.05f, 0),
                  top + Vec3(sx * k * 0.7f, k * 0.5f, k * 0.1f), k * 0.18f, s.horn);
            break;
        case Horns::Rhino:
            // Both of these horns stand on the middle line of the nose, so one pass draws them;
            // without the check the loop would put the same shapes there twice.
            if (side > 0) {
                const Vec3 nose(0, h.y * 0.1f, h.z * 0.4f + s.snout * 0.6f);
                Spike(m, nose, nose + Vec3(0, k, k * 0.25f), k * 0.28f, s.horn);
                Spike(m, nose + Vec3(0, h.y * 0.05f, -s.snout * 0.7f),
                      nose + Vec3(0, k * 0.5f, -s.snout * 0.6f), k * 0.18f, s.horn);
            }
            break;
        case Horns::Tusks: {
            const Vec3 root(sx * h.x * s.snoutWidth * 0.45f, -h.y * 0.25f, h.z * 0.45f + s.snout * 0.6f);
            Spike(m, root, root + Vec3(sx * k * 0.25f, k * 0.7f, k * 0.2f), k * 0.16f, s.horn);
            break;
        }
        case Horns::Walrus: {
            const Vec3 root(sx * h.x * 0.18f, -h.y * 0.35f, h.z * 0.45f + s.snout * 0.4f);
            Spike(m, root, root + Vec3(sx * k * 0.08f, -k, k * 0.1f), k * 0.12f, s.horn);
            break;
        }
        case Horns::Mammoth: {
            const Vec3 root(sx * h.x * 0.3f, -h.y * 0.3f, h.z * 0.4f);
            const Vec3 mid = root + Vec3(sx * k * 0.2f, -k * 0.45f, k * 0.55f);
            Limb(m, root, mid, k * 0.1f, k * 0.08f, s.horn, 6);
            Spike(m, mid, mid + Vec3(sx * k * 0.05f, k * 0.45f, k * 0.35f), k * 0.08f, s.horn);
            break;
        }
        case Horns::None:
            break;
        }
    }
    // The trunk comes outside the loop because there is only one. Its size follows the head and
    // not hornSize, and each piece starts with the radius the last one ended with, so the joints
    // are smooth.
    if (s.horns == Horns::Mammoth) {
        // The trunk hangs from the face and curls forward at its end.
        const Vec3 a(0, -h.y * 0.05f, h.z * 0.45f);
        const Vec3 b = a + Vec3(0, -h.y * 0.6f, h.z * 0.18f);
        const Vec3 c = b + Vec3(0, -h.y * 0.55f, h.z * 0.05f);
        const Vec3 d = c + Vec3(0, -h.y * 0.2f, h.z * 0.25f);
        Limb(m, a, b, h.x * 0.2f, h.x * 0.16f, s.coat);
        Limb(m, b, c, h.x * 0.16f, h.x * 0.12f, s.coat);
        Limb(m, c, d, h.x * 0.12f, h.x * 0.1f, s.coat);
    }
    if (bird && s.crest) {
        // A comb along the crown: three rounded points.
        for (int i = 0; i < 3; ++i) {
            const float z = h.z * (0.25f - 0.22f * static_cast<float>(i));
            // The comparison counts as 1 for the middle point and 0 for the others, which lifts
            // the middle one slightly above its neighbours.
            Ellipsoid(m, Vec3(0, h.y * 0.5f + h.y * 0.08f * static_cast<float>(i == 1), z),
                      Vec3(h.x * 0.14f, h.y * 0.38f, h.z * 0.22f), s.comb, 0);
        }
    }
    if (bird && s.wattle) {
        Ellipsoid(m, Vec3(0, -h.y * 0.42f, h.z * 0.38f), Vec3(h.x * 0.16f, h.y * 0.45f, h.z * 0.16f),
                  Color::FromHex(0xD7262E), 0);
    }
}

void AddTail(Parts& m, const BodySpec& s) {
    // Places are measured from the tail joint, and nearly everything scales with tailSize. The
    // shapes start at or close to the joint, so the tail turns about its root when a clip rotates
    // the bone.
    m.On(S(AnimalBones::Tail));
    const float t = s.tailSize;
    switch (s.tail) {
    case TailShape::Thin:
        Limb(m, Vec3(0), Vec3(0, -t * 0.55f, -t * 0.75f), t * 0.1f, t * 0.06f, s.coat);
        break;
    case TailShape::Tuft:
        Limb(m, Vec3(0), Vec3(0, -t * 0.7f, -t * 0.6f), t * 0.07f, t * 0.05f, s.coat);
        Ellipsoid(m, Vec3(0, -t * 0.75f, -t * 0.63f), Vec3(t * 0.22f, t * 0.3f, t * 0.22f), s.accent, 0);
        break;
    case TailShape::Bushy:
        Ellipsoid(m, Vec3(0, -t * 0.1f, -t * 0.5f), Vec3(t * 0.38f, t * 0.38f, t * 1.05f), s.coat, 1,
                  Vec3(20, 0, 0));
        Ellipsoid(m, Vec3(0, -t * 0.32f, -t * 0.95f), Vec3(t * 0.25f), s.accent, 0);
        break;
    case TailShape::Stub:
        Ellipsoid(m, Vec3(0, 0, -t * 0.15f), Vec3(t * 0.4f), s.coat, 0);
        break;
    case TailShape::Fluff:
        Ellipsoid(m, Vec3(0, t * 0.05f, -t * 0.2f), Vec3(t * 0.55f), s.belly, 0);
        break;
    case TailShape::Long:
        // The same shape means two things: on a scorpion the jointed tail with a sting, on other
        // forms a thick tail in two tapering pieces. The latter takes its thickness from the
        // body's height, so that it carries on from the torso.
        if (s.form == Form::Scorpion) {
            // Segments rising over the back, then the sting pointing forward.
            Vec3 at(0);
            const Vec3 steps[] = {{0, 0.25f, -0.35f}, {0, 0.45f, -0.1f}, {0, 0.35f, 0.2f}, {0, 0.1f, 0.35f}};
            float r = s.bodyHeight * 0.42f;
            for (const Vec3& step : steps) {
                // Each step starts where the last ended. Added up, they climb to 1.15t above the
                // joint while z goes back to -0.45t and returns to 0.1t, so the sting hangs over
                // the back. The radius shrinks by 0.85 each time, to about half by the end.
                const Vec3 next = at + step * t;
                Ellipsoid(m, next, Vec3(r * 2.0f), s.coat, 0);
                Limb(m, at, next, r, r * 0.85f, Shade(s.coat, 0.9f));
                at = next;
                r *= 0.85f;
            }
            Ellipsoid(m, at + Vec3(0, 0, t * 0.08f), Vec3(r * 2.6f), s.accent, 0);
            Spike(m, at + Vec3(0, -r * 0.5f, t * 0.12f), at + Vec3(0, -t * 0.22f, t * 0.3f), r * 0.6f,
                  s.feet);
        } else {
            Limb(m, Vec3(0), Vec3(0, -s.bodyHeight * 0.2f, -t * 0.5f), s.bodyHeight * 0.36f,
                 s.bodyHeight * 0.22f, s.coat, 6);
            Limb(m, Vec3(0, -s.bodyHeight * 0.2f, -t * 0.5f), Vec3(0, -s.bodyHeight * 0.3f, -t),
                 s.bodyHeight * 0.22f, s.bodyHeight * 0.04f, s.coat, 6);
        }
        break;
    case TailShape::Fan:
        // Feathers spread upright behind, striped at their tips.
        for (int i = -3; i <= 3; ++i) {
            // Seven feathers stand 24 degrees apart, from -72 to 72. The roll passed to Ellipsoid
            // is the negative of the angle, since a positive turn about z tips an upright feather
            // towards -x while its direction points to +x.
            const float a = static_cast<float>(i) * 24.0f;
            const Vec3 dir(std::sin(Radians(a)), std::cos(Radians(a)), -0.25f);
            Ellipsoid(m, dir * t * 0.5f + Vec3(0, 0, -t * 0.1f), Vec3(t * 0.26f, t * 0.95f, t * 0.06f),
                      s.accent, 0, Vec3(-14, 0, -a));
            Ellipsoid(m, dir * t * 0.88f + Vec3(0, 0, -t * 0.18f), Vec3(t * 0.2f, t * 0.2f, t * 0.07f),
                      s.belly, 0);
        }
        break;
    case TailShape::Plume:
        // A cock's-tail bunch of feathers arching up and back.
        for (int i = -1; i <= 1; ++i) {
            const float side = static_cast<float>(i);
            Ellipsoid(m, Vec3(side * t * 0.12f, t * 0.35f, -t * 0.25f), Vec3(t * 0.14f, t * 0.75f, t * 0.28f),
                      i == 0 ? s.accent : Shade(s.accent, 0.85f), 0, Vec3(-35.0f, 0.0f, side * 18.0f));
        }
        break;
    case TailShape::None:
        break;
    }
    // A bird with any of the other shapes gets this upright wedge as well as the shape drawn
    // above. Fan and plume already are full feather tails, and None must stay bare.
    if (s.form == Form::Bird && s.tail != TailShape::Fan && s.tail != TailShape::Plume &&
        s.tail != TailShape::None) {
        Spike(m, Vec3(0, -t * 0.05f, t * 0.2f), Vec3(0, t * 0.3f, -t * 0.45f), t * 0.3f, s.accent);
    }
}

void AddLegs(Parts& m, const BodySpec& s, const Frame& f) {
    // The order matters: the first two entries count as front legs and the even ones as left, and
    // both facts are worked out from the index alone.
    const std::string_view bones[4] = {FrontLeftLeg, FrontRightLeg, BackLeftLeg, BackRightLeg};
    for (int i = 0; i < 4; ++i) {
        const bool front = i < 2;
        const float sx = (i % 2 == 0) ? -1.0f : 1.0f;
        const Vec3 bone = front ? f.frontLeg : f.backLeg;
        m.On(bones[i]);
        // How far the bone stands above the ground.
        const float height = s.legLength + bone.y;
        // unused
        const float r = s.legRadius;
        switch (s.form) {
        case Form::Bird: {
            if (front) {
                break;
            }
            // The thigh begins above the joint, inside the body, and ends at 0.5 of the height
            // while the shin starts at 0.45, so they overlap and the knee stays closed.
            Limb(m, Vec3(0, s.bodyHeight * 0.15f, 0), Vec3(0, -height * 0.5f, 0), r * 2.2f, r * 1.3f, s.coat);
            Limb(m, Vec3(0, -height * 0.45f, 0), Vec3(0, -height, 0), r, r * 0.8f, s.legs, 5);
            for (int toe = -1; toe <= 1; ++toe) {
                const float a = Radians(static_cast<float>(toe) * 30.0f);
                const Vec3 tip(std::sin(a) * r * 5.0f, -height + r * 0.5f, std::cos(a) * r * 5.0f);
                Limb(m, Vec3(0, -height + r * 0.5f, 0), tip, r * 0.7f, r * 0.5f, s.feet, 4);
            }
            break;
        }
        case Form::Reptile:
        case Form::Crab:
        case Form::Scorpion: {
            // Out to the side, then down to a clawed foot.
            const float reach = s.form == Form::Reptile ? s.legLength * 1.1f : s.bodyWidth * 0.45f;
            // A reptile's knee is level with its joint, which gives a low sprawl, while crabs and
            // scorpions raise it by 0.4 body heights into an arch. The foot lies 1.3 times as far
            // out, and front feet point forwards, back feet backwards.
            const Vec3 knee(sx * reach, s.form == Form::Reptile ? 0.0f : s.bodyHeight * 0.4f, 0);
            const Vec3 foot(sx * reach * 1.3f, -height, front ? reach * 0.2f : -reach * 0.2f);
            Limb(m, Vec3(0), knee, r * 1.2f, r, s.form == Form::Reptile ? s.coat : s.legs, 5);
            Limb(m, knee, foot, r, r * 0.6f, s.legs, 5);
            if (s.form == Form::Reptile) {
                for (int toe = -1; toe <= 1; ++toe) {
                    Spike(m, foot + Vec3(0, r * 0.3f, 0),
                          foot + Vec3(sx * r * 1.2f + static_cast<float>(toe) * r, r * 0.2f, r * 2.2f),
                          r * 0.35f, s.feet);
                }
            }
            if (s.form == Form::Crab || s.form == Form::Scorpion) {
                // A second, thinner pair of legs from the same joint, so the animal reads as many-legged.
                const Vec3 knee2 =
                    knee + Vec3(0, -s.bodyHeight * 0.1f, front ? reach * 0.35f : -reach * 0.35f);
                const Vec3 foot2(sx * reach * 1.2f, -height, front ? reach * 0.75f : -reach * 0.75f);
                Limb(m, Vec3(0), knee2, r, r * 0.8f, s.legs, 5);
                Limb(m, knee2, foot2, r * 0.8f, r * 0.5f, s.legs, 5);
            }
            break;
        }
        case Form::Quadruped: {
            // The lower leg starts slightly above the split so the knee has no gap, and stops 0.9r
            // above the ground, exactly where the top of the hoof is.
            const float split = height * 0.5f;
            Limb(m, Vec3(0, s.bodyHeight * 0.15f, 0), Vec3(0, -split, 0), r * 1.25f, r, s.coat, 7);
            Limb(m, Vec3(0, -split + r * 0.2f, 0), Vec3(0, -height + r * 0.9f, 0), r * 0.9f, r * 0.8f, s.legs,
                 6);
            m.Cylinder(r * 1.0f, r * 0.9f, s.feet, Place::At(Vec3(0, -height + r * 0.45f, r * 0.15f)), 6);
            break;
        }
        }
    }
}

void AddWings(Parts& m, const BodySpec& s) {
    for (int side = -1; side <= 1; side += 2) {
        const float sx = static_cast<float>(side);
        // Only birds, crabs and scorpions get anything here; on other forms the two bones exist
        // but carry no parts.
        m.On(side < 0 ? LeftWing : RightWing);
        if (s.form == Form::Bird && s.wingSize > 0.0f) {
            const float w = s.wingSize;
            Ellipsoid(m, Vec3(sx * s.bodyWidth * 0.04f, 0, -w * 0.2f),
                      Vec3(s.bodyWidth * 0.16f, s.bodyHeight * 0.62f, w), s.accent, 1, Vec3(-12, 0, 0));
        } else if (s.form == Form::Crab || s.form == Form::Scorpion) {
            // An arm reaching forward to a big pincer.
            const float reach = s.bodyLength * (s.form == Form::Crab ? 0.55f : 0.6f);
            const Vec3 elbow(sx * reach * 0.5f, s.bodyHeight * 0.2f, reach * 0.35f);
            const Vec3 wrist(sx * reach * 0.25f, s.bodyHeight * 0.25f, reach * 0.85f);
            Limb(m, Vec3(0), elbow, s.legRadius * 1.5f, s.legRadius * 1.3f, s.coat, 5);
            Limb(m, elbow, wrist, s.legRadius * 1.3f, s.legRadius * 1.5f, s.coat, 5);
            const float c = s.bodyHeight * 1.1f;
            Ellipsoid(m, wrist + Vec3(0, 0, c * 0.45f), Vec3(c * 0.75f, c * 0.55f, c * 1.1f), s.accent, 1);
            // The two fingers start 0.4c apart and close to 0.1c at their tips. `-sx` marks the
            // inner finger, which is slightly longer, so the pair mirrors correctly from side to
            // side.
            Spike(m, wrist + Vec3(-sx * c * 0.2f, 0, c * 0.9f), wrist + Vec3(-sx * c * 0.05f, 0, c * 1.6f),
                  c * 0.2f, s.accent);
            Spike(m, wrist + Vec3(sx * c * 0.2f, 0, c * 0.9f), wrist + Vec3(sx * c * 0.05f, 0, c * 1.5f),
                  c * 0.17f, Shade(s.accent, 0.8f));
        }
    }
}

// --- clips -------------------------------------------------------------------------------------

struct Gait {
    float walk;  // seconds per walking stride
    float run;   // per running stride
    float swing; // degrees a leg swings while walking
    float bob;   // units the body rises at each step
    float drop;  // units the body sinks when it lies down dead
    float roll;  // degrees it rolls over
};

Gait GaitOf(const BodySpec& s) {
    Gait g;
    const float reach = std::max(s.legLength, 0.06f);
    g.walk = std::clamp(0.35f + reach * 0.9f, 0.35f, 0.95f);
    g.run = g.walk * 0.6f;
    g.swing = s.form == Form::Quadruped ? 26.0f : (s.form == Form::Bird ? 30.0f : 22.0f);
    g.bob = std::max(0.01f, reach * 0.08f);
    switch (s.form) {
    case Form::Crab:
    case Form::Scorpion:
        g.drop = 0.0f;
        g.roll = 180.0f;
        break;
    case Form::Reptile:
        g.drop = 0.0f;
        g.roll = 170.0f;
        break;
    default:
        // Lying on its side, a body rests on half its width. With legs of 0.3 and a width of 0.4
        // it sinks by 0.12, which leaves the centre at 0.18, a little under that half width, so it
        // settles into the ground. Legs too short for this give no drop.
        g.drop = std::max(0.0f, s.legLength - s.bodyWidth * 0.45f);
        g.roll = 88.0f;
        break;
    }
    return g;
}

std::shared_ptr<const AnimationClip> IdleClip(const BodySpec& s, const Gait&) {
    ClipBuilder clip("Idle");
    clip.Loop()
        .Length(2.4f)
        .Scale(S(Body), {{0.0f, {1, 1, 1}}, {1.2f, {1.02f, 1.04f, 1.0f}}})
        .Rotate(S(Head), {{0.0f, {0, 0, 0}}, {0.6f, {6, 12, 0}}, {1.4f, {-4, -10, 0}}, {2.0f, {0, 0, 0}}})
        .Rotate(S(AnimalBones::Tail), {{0.0f, {0, -10, 0}}, {1.2f, {0, 10, 0}}});
    // A bird also dips its neck at 1.8 seconds and has it up again by 2.1, like pecking. A
    // positive turn about x tips an upright part forwards, and the clips below use the same sign.
    if (s.form == Form::Bird) {
        clip.Rotate(S(Neck), {{0.0f, {0, 0, 0}}, {1.8f, {18, 0, 0}}, {2.1f, {0, 0, 0}}});
    }
    return clip.Share();
}

// Walk and run are one movement at two strengths. For a quadruped with legs of 0.3 the walk swings
// 26 degrees and bobs 0.024 over 0.62 seconds; the run swings 41.6 degrees and bobs 0.06 over
// 0.37.
std::shared_ptr<const AnimationClip> StrideClip(const BodySpec& s, const Gait& g, const char* name,
                                                bool run) {
    const float length = run ? g.run : g.walk;
    const float half = length * 0.5f;
    const float quarter = length * 0.25f;
    const float a = run ? g.swing * 1.6f : g.swing;
    const float bob = run ? g.bob * 2.5f : g.bob;
    ClipBuilder clip(name);
    clip.Loop().Length(length);
    // A leg hangs down, so a negative turn about x brings it forwards: sign 1 starts the stride
    // with the leg in front, -1 with it behind.
    const auto swing = [&](std::string_view bone, float sign) {
        clip.Rotate(S(bone), {{0.0f, {-a * sign, 0, 0}}, {half, {a * sign, 0, 0}}});
    };
    if (s.form == Form::Bird) {
        swing(BackLeftLeg, 1.0f);
        swing(BackRightLeg, -1.0f);
        clip.Rotate(S(Body), {{0.0f, {run ? 14.0f : 4.0f, 0, -5}}, {half, {run ? 14.0f : 4.0f, 0, 5}}})
            .Rotate(S(Neck), {{0.0f, {-10, 0, 0}},
                              {quarter, {14, 0, 0}},
                              {half, {-10, 0, 0}},
                              {half + quarter, {14, 0, 0}}});
        if (run) {
            // The rolls have opposite signs on the two sides, so both wings lift away from the
            // body.
            clip.Rotate(S(LeftWing), {{0.0f, {0, 0, -10}}, {quarter, {0, 0, -55}}})
                .Rotate(S(RightWing), {{0.0f, {0, 0, 10}}, {quarter, {0, 0, 55}}});
        }
    } else {
        // Diagonal legs swing together and against the other pair, as in a trot.
        swing(FrontLeftLeg, 1.0f);
        swing(BackRightLeg, 1.0f);
        swing(FrontRightLeg, -1.0f);
        swing(BackLeftLeg, -1.0f);
        if (s.form == Form::Reptile || s.form == Form::Scorpion || s.form == Form::Crab) {
            const float sway = run ? 12.0f : 8.0f;
            // The tail hangs on the body and turns with it, so it needs twice the angle to go the
            // other way: the body at 8 degrees and the tail at -16 leave the tail at -8.
            clip.Rotate(S(Body), {{0.0f, {0, -sway, 0}}, {half, {0, sway, 0}}})
                .Rotate(S(AnimalBones::Tail), {{0.0f, {0, sway * 2.0f, 0}}, {half, {0, -sway * 2.0f, 0}}});
        } else {
            clip.Rotate(S(Body), {{0.0f, {run ? -4.0f : 0.0f, 0, 0}}, {half, {run ? 4.0f : 0.0f, 0, 0}}})
                .Rotate(S(AnimalBones::Tail),
                        {{0.0f, {run ? -30.0f : -10.0f, -12, 0}}, {half, {run ? -30.0f : -10.0f, 12, 0}}})
                .Rotate(S(Head), {{0.0f, {-3, 0, 0}},
                                  {quarter, {4, 0, 0}},
                                  {half, {-3, 0, 0}},
                                  {half + quarter, {4, 0, 0}}});
        }
    }
    // The body rises twice a stride, at the quarters, when the legs pass under it, and is lowest
    // when they are spread.
    clip.Move(S(Body),
              {{0.0f, {0, 0, 0}}, {quarter, {0, bob, 0}}, {half, {0, 0, 0}}, {half + quarter, {0, bob, 0}}});
    return clip.Share();
}

std::shared_ptr<const AnimationClip> AttackClip(const BodySpec& s, const Gait&) {
    // Half a second: gather, lunge and snap, recover. The bite sequence plays it twice per bite.
    const float lunge = s.bodyLength * 0.22f;
    ClipBuilder clip("Attack");
    clip.Loop()
        .Length(0.5f)
        .Move(S(Body),
              {{0.0f, {0, 0, -lunge * 0.3f}}, {0.18f, {0, s.legLength * 0.05f, lunge}}, {0.4f, {0, 0, 0}}})
        .Rotate(S(Body), {{0.0f, {-4, 0, 0}}, {0.18f, {8, 0, 0}}, {0.4f, {0, 0, 0}}});
    // The forms with pincers strike with the wing bones and leave the neck still; the others
    // strike with neck, head and front legs.
    switch (s.form) {
    case Form::Crab:
    case Form::Scorpion:
        clip.Rotate(S(LeftWing), {{0.0f, {-30, -25, 0}}, {0.18f, {-10, 20, 0}}, {0.4f, {0, 0, 0}}})
            .Rotate(S(RightWing), {{0.0f, {-30, 25, 0}}, {0.18f, {-10, -20, 0}}, {0.4f, {0, 0, 0}}});
        if (s.form == Form::Scorpion) {
            // The tail stands over the back, so a positive turn swings the sting forwards. It
            // peaks at 0.2 seconds, just after the pincers close at 0.18.
            clip.Rotate(S(AnimalBones::Tail), {{0.0f, {-15, 0, 0}}, {0.2f, {45, 0, 0}}, {0.42f, {0, 0, 0}}});
        }
        break;
    default:
        clip.Rotate(S(Neck), {{0.0f, {-20, 0, 0}}, {0.18f, {25, 0, 0}}, {0.4f, {0, 0, 0}}})
            .Rotate(S(Head), {{0.0f, {-25, 0, 0}}, {0.18f, {20, 0, 0}}, {0.4f, {0, 0, 0}}})
            .Rotate(S(FrontLeftLeg), {{0.0f, {10, 0, 0}}, {0.18f, {-35, 0, 0}}, {0.4f, {0, 0, 0}}})
            .Rotate(S(FrontRightLeg), {{0.0f, {10, 0, 0}}, {0.18f, {-30, 0, 0}}, {0.4f, {0, 0, 0}}});
        break;
    }
    return clip.Share();
}

std::shared_ptr<const AnimationClip> DieClip(const BodySpec& s, const Gait& g) {
    // Falls over onto its side (onto its back for shelled and scaly animals) and stays there.
    ClipBuilder clip("Die");
    // The one clip here without Loop, as a dead animal must not get up again. The body first leans
    // 8 degrees the other way, then topples by the roll from GaitOf; the legs and head hang on it
    // and follow.
    clip.Length(1.0f)
        .Rotate(S(Body), {{0.0f, {0, 0, 0}}, {0.2f, {-10, 0, -8}}, {0.7f, {0, 0, g.roll}}})
        .Move(S(Body), {{0.0f, {0, 0, 0}},
                        {0.2f, {0, s.legLength * 0.1f, 0}},
                        {0.7f, {0, -g.drop + (g.roll > 100.0f ? s.bodyHeight * 0.5f : 0.0f), 0}}})
        .Rotate(S(Head), {{0.0f, {0, 0, 0}}, {0.8f, {20, 0, 15}}})
        .Rotate(S(Neck), {{0.0f, {0, 0, 0}}, {0.8f, {15, 0, 0}}});
    for (std::string_view leg : {FrontLeftLeg, FrontRightLeg, BackLeftLeg, BackRightLeg}) {
        const bool front = leg == FrontLeftLeg || leg == FrontRightLeg;
        clip.Rotate(S(leg), {{0.0f, {0, 0, 0}}, {0.7f, {front ? -25.0f : 25.0f, 0, 0}}});
    }
    return clip.Share();
}

std::shared_ptr<const AnimationClip> WinClip(const BodySpec& s, const Gait&) {
    // Hops on the spot with the head thrown back: a wild animal's victory, a tame one's joy.
    const float hop = s.legLength * 0.35f + 0.04f;
    ClipBuilder clip("Win");
    // The hop is over by 0.3 seconds, half the clip, so the body rests on the ground before the
    // next one.
    clip.Loop()
        .Length(0.6f)
        .Move(S(Body), {{0.0f, {0, 0, 0}}, {0.15f, {0, hop, 0}}, {0.3f, {0, 0, 0}}})
        .Rotate(S(Body), {{0.0f, {0, 0, 0}}, {0.15f, {-12, 0, 0}}, {0.3f, {0, 0, 0}}})
        .Rotate(S(Head), {{0.0f, {-30, 0, 0}}, {0.3f, {-20, 0, 0}}})
        .Rotate(S(AnimalBones::Tail), {{0.0f, {-20, -30, 0}}, {0.3f, {-20, 30, 0}}});
    if (s.form == Form::Bird) {
        clip.Rotate(S(LeftWing), {{0.0f, {0, 0, -10}}, {0.15f, {0, 0, -80}}, {0.3f, {0, 0, -10}}})
            .Rotate(S(RightWing), {{0.0f, {0, 0, 10}}, {0.15f, {0, 0, 80}}, {0.3f, {0, 0, 10}}});
    } else if (s.form == Form::Crab || s.form == Form::Scorpion) {
        clip.Rotate(S(LeftWing), {{0.0f, {-20, 0, -20}}, {0.15f, {-45, 0, -40}}, {0.3f, {-20, 0, -20}}})
            .Rotate(S(RightWing), {{0.0f, {-20, 0, 20}}, {0.15f, {-45, 0, 40}}, {0.3f, {-20, 0, 20}}});
    } else {
        clip.Rotate(S(FrontLeftLeg), {{0.0f, {0, 0, 0}}, {0.15f, {-40, 0, 0}}, {0.3f, {0, 0, 0}}})
            .Rotate(S(FrontRightLeg), {{0.0f, {0, 0, 0}}, {0.15f, {-40, 0, 0}}, {0.3f, {0, 0, 0}}});
    }
    return clip.Share();
}

std::unique_ptr<SceneObject> BuildCharacter(const std::string& path, const std::string& bodyName,
                                            const BodySpec& spec) {
    // Keeps what follows the last slash. With no slash, rfind gives npos and adding one wraps to
    // 0, so the whole path is the name.
    const std::string name = path.substr(path.rfind('/') + 1);
    std::unique_ptr<SceneObject> root = MakeSkinnedModel(
        name, BodySkeleton(spec), Resources::Load<Mesh>(path + "Mesh"), {AnimalMaterial()}, bodyName);
    root->AddComponent<Animator>(); // the animal gives it its controller when the body is made
    return root;
}

} // namespace

// A factor above 1 brightens, and the cap keeps each channel from passing full strength. Alpha is
// left alone.
Color Shade(const Color& c, float factor) {
    return Color{std::min(1.0f, c.r * factor), std::min(1.0f, c.g * factor), std::min(1.0f, c.b * factor),
                 c.a};
}

// Blends evenly, alpha included: t = 0 gives `a` and 1 gives `b`. Values of t outside that range
// are not clamped and overshoot the two colours.
Color Mix(const Color& a, const Color& b, float t) {
    return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Places are relative to the parent bone and parents are added before their children. The origin
// lies on the ground under the body, as Body stands one leg length up. All forms get the same ten
// bones, so clips can name any of them.
Skeleton BodySkeleton(const BodySpec& spec) {
    const Frame f = FrameOf(spec);
    Skeleton skeleton;
    skeleton.Add(S(Body), "", Vec3(0, spec.legLength, 0))
        .Add(S(Neck), Body, f.neck)
        .Add(S(Head), Neck, f.head)
        .Add(S(AnimalBones::Tail), Body, f.tail)
        .Add(S(FrontLeftLeg), Body, Mirror(f.frontLeg))
        .Add(S(FrontRightLeg), Body, f.frontLeg)
        .Add(S(BackLeftLeg), Body, Mirror(f.backLeg))
        .Add(S(BackRightLeg), Body, f.backLeg)
        .Add(S(LeftWing), Body, Mirror(f.wing))
        .Add(S(RightWing), Body, f.wing);
    return skeleton;
}

// `spec` decides how the parts look and where they lie, `frame` only which skeleton they are bound
// to. Each Add function picks its own bone before placing anything, so none depends on the bone
// the last one left selected.
Mesh BodyMesh(const BodySpec& spec, const std::string& name, const BodySpec& frame) {
    const Frame f = FrameOf(spec);
    Parts model(spec, frame);
    AddTorso(model, spec);
    AddNeckAndHead(model, spec, f);
    AddTail(model, spec);
    AddLegs(model, spec, f);
    AddWings(model, spec);
    return model.Build(name);
}

// The order of the flags is the rule to keep: an animal marked as running and attacking at once
// shows the attack. Timing and reach come from the spec, so bodies of different sizes need
// controllers of their own.
std::unique_ptr<AnimatorController> BodyController(const BodySpec& spec, const std::string& path) {
    const Gait gait = GaitOf(spec);
    auto controller = std::make_unique<AnimatorController>(path);
    // Rules in priority order: dying and winning override whatever else is still set.
    controller->Idle(IdleClip(spec, gait))
        .Flag(S(AnimationFlags::IsDying), DieClip(spec, gait))
        .Flag(S(AnimationFlags::IsWinning), WinClip(spec, gait))
        .Flag(S(AnimationFlags::IsAttacking), AttackClip(spec, gait))
        .Flag(S(AnimationFlags::IsRunning), StrideClip(spec, gait, "Run", true))
        .Flag(S(AnimationFlags::IsWalking), StrideClip(spec, gait, "Walk", false))
        .CrossFade(0.12f);
    return controller;
}

// The mesh is built from both specs, the template from `frame` alone, so the mesh is always drawn
// on the skeleton it was bound to. The loaders capture copies because they run after this call has
// returned, when references to the arguments could be dead.
void RegisterCharacter(const std::string& path, const std::string& bodyName, const BodySpec& spec,
                       const BodySpec& frame) {
    const std::string name = path.substr(path.rfind('/') + 1);
    Resources::Register<Mesh>(
        path + "Mesh", [spec, frame, name] { return std::make_unique<Mesh>(BodyMesh(spec, name, frame)); });
    Resources::RegisterTemplate(path,
                                [path, bodyName, frame] { return BuildCharacter(path, bodyName, frame); });
}

// For a body that is its own frame: both skeletons agree, and Parts shifts nothing.
void RegisterCharacter(const std::string& path, const std::string& bodyName, const BodySpec& spec) {
    RegisterCharacter(path, bodyName, spec, spec);
}

// Registered apart from the character because the breeds of one kind share a controller for each
// stage, under a path that carries the kind and not the breed.
void RegisterController(const std::string& path, const BodySpec& spec) {
    Resources::Register<AnimatorController>(path, [path, spec] { return BodyController(spec, path); });
}

} // namespace content::animals
