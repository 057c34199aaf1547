#include "PhysicsKit.h"
#include "platform/physics/Geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace physics_kit;

namespace {

// A collider as the test placed it, in world space, to check the world's answers against the exact
// tests themselves.
struct Placed {
    std::string name;
    bool isSphere = false;
    bool isTrigger = false;
    int body = -1;      // which body it moves with; -1 for scenery
    Vec3 start{0.0f};   // its object's world position at step 0
    Vec3 perStep{0.0f}; // and how far it goes each step
    Quat rotation = Maths::Identity;
    Vec3 centre{0.0f}; // of the collider, in its object's frame
    Vec3 size{1.0f};   // a box's
    float radius = 0.5f;
};

Vec3 PositionAt(const Placed& placed, int step) {
    return placed.start + placed.perStep * static_cast<float>(step);
}

Physics::OrientedBox BoxOf(const Placed& placed, int step, float grow) {
    Physics::OrientedBox box;
    box.centre = PositionAt(placed, step) + placed.rotation * placed.centre;
    box.axes[0] = placed.rotation * Maths::Right;
    box.axes[1] = placed.rotation * Maths::Up;
    box.axes[2] = placed.rotation * Maths::Forward;
    box.halfSize = placed.size * 0.5f + Vec3(grow);
    return box;
}

Physics::Sphere SphereOf(const Placed& placed, int step, float grow) {
    return {PositionAt(placed, step) + placed.rotation * placed.centre, placed.radius + grow};
}

bool Meet(const Placed& a, const Placed& b, int step, float grow) {
    if (a.isSphere && b.isSphere) {
        return Physics::Overlap(SphereOf(a, step, grow), SphereOf(b, step, grow));
    }
    if (a.isSphere || b.isSphere) {
        const Placed& sphere = a.isSphere ? a : b;
        const Placed& box = a.isSphere ? b : a;
        return Physics::Overlap(SphereOf(sphere, step, grow), BoxOf(box, step, grow));
    }
    return Physics::Overlap(BoxOf(a, step, grow), BoxOf(b, step, grow));
}

SceneObject* Build(const Placed& placed, std::vector<Note>& notes) {
    SceneObject* object = SceneObject::Create(placed.name);
    object->SetPosition(placed.start);
    object->SetRotation(placed.rotation);
    Collider* collider = nullptr;
    if (placed.isSphere) {
        auto* sphere = object->AddComponent<SphereCollider>();
        sphere->SetRadius(placed.radius);
        collider = sphere;
    } else {
        auto* box = object->AddComponent<BoxCollider>();
        box->SetSize(placed.size);
        collider = box;
    }
    collider->SetCenter(placed.centre);
    collider->isTrigger = placed.isTrigger;
    if (placed.body >= 0) {
        object->AddComponent<RigidBody>();
        auto* mover = object->AddComponent<StepMover>();
        mover->start = placed.start;
        mover->perStep = placed.perStep;
    }
    object->AddComponent<TriggerLog>()->notes = &notes;
    return object;
}

// What `self` was told about at `step` (enters and stays, or stays only), in the order it was told.
std::vector<std::string> HeardAt(const std::vector<Note>& notes, const std::string& self, long long step,
                                 bool staysOnly = false) {
    std::vector<std::string> heard;
    for (const Note& note : notes) {
        if (note.step == step && note.self == self &&
            (note.kind == 'S' || (note.kind == 'E' && !staysOnly))) {
            heard.push_back(note.other);
        }
    }
    return heard;
}

} // namespace

// Turned and upright boxes, tiles on a turned grid, spheres, triggers and plain colliders, bodies
// wandering among them for many steps: at every step each body hears about exactly the colliders the
// exact shape tests say it overlaps. (Pairs within a hair of touching, where rounding decides, are
// left out.)
TEST(PairSearch, EveryStepFindsExactlyThePairsTheExactTestsFind) {
    std::mt19937 random(23);
    std::uniform_real_distribution<float> across(-9.0f, 9.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f);
    const Quat turn = Maths::Euler(0.0f, 45.0f, 0.0f);
    std::vector<Placed> placed;
    // Tiles on a turned grid, one floor high, some raised one floor more.
    for (int i = -5; i <= 5; ++i) {
        for (int j = -5; j <= 5; ++j) {
            Placed tile;
            tile.name = "Tile" + std::to_string(placed.size());
            tile.rotation = turn;
            tile.start =
                turn * Vec3(static_cast<float>(i), unit(random) < 0.15f ? 1.0f : 0.0f, static_cast<float>(j));
            tile.centre = Vec3(0.0f, 0.5f, 0.0f);
            tile.isTrigger = unit(random) < 0.1f;
            placed.push_back(tile);
        }
    }
    // Odd scenery: boxes of any size turned any way, and spheres.
    for (int i = 0; i < 30; ++i) {
        Placed thing;
        thing.name = "Thing" + std::to_string(i);
        thing.isSphere = i % 3 == 0;
        thing.isTrigger = unit(random) < 0.5f;
        thing.start = Vec3(across(random), 2.0f * unit(random), across(random));
        thing.rotation = i % 2 == 0 ? Maths::Euler(angle(random), angle(random), angle(random))
                                    : Maths::Euler(0.0f, angle(random), 0.0f);
        thing.size = Vec3(0.2f + 2.0f * unit(random), 0.2f + 2.0f * unit(random), 0.2f + 2.0f * unit(random));
        thing.radius = 0.2f + 1.5f * unit(random);
        placed.push_back(thing);
    }
    // Bodies: big spheres like perception zones, small upright boxes near the ground like animals,
    // and tilted boxes.
    for (int i = 0; i < 40; ++i) {
        Placed body;
        body.name = "Body" + std::to_string(i);
        body.body = i;
        body.isSphere = i % 3 == 0;
        body.isTrigger = unit(random) < 0.75f;
        body.radius = i % 2 == 0 ? 4.0f : 0.3f + unit(random);
        body.start = Vec3(across(random), 0.9f + 0.6f * unit(random), across(random));
        body.perStep =
            Vec3(0.3f * unit(random) - 0.15f, 0.01f * unit(random) - 0.005f, 0.3f * unit(random) - 0.15f);
        body.rotation = i % 4 == 1 ? Maths::Euler(angle(random), angle(random), 0.0f)
                                   : Maths::Euler(0.0f, angle(random), 0.0f);
        body.size = Vec3(0.25f + unit(random));
        body.centre = Vec3(0.0f, 0.5f * body.size.y, 0.0f);
        placed.push_back(body);
    }

    std::vector<Note> notes;
    HeadlessWorld world(OneStepPerFrame());
    for (const Placed& thing : placed) {
        Build(thing, notes);
    }
    constexpr int StepCount = 60;
    world.Frames(StepCount);

    int checked = 0;
    for (int step = 1; step <= StepCount; ++step) {
        for (const Placed& self : placed) {
            if (self.body < 0) {
                continue;
            }
            std::vector<std::string> heard = HeardAt(notes, self.name, step);
            const std::set<std::string> heardSet(heard.begin(), heard.end());
            ASSERT_EQ(heardSet.size(), heard.size())
                << self.name << " heard of a collider twice at step " << step;
            for (const Placed& other : placed) {
                if (&other == &self || (!self.isTrigger && !other.isTrigger)) {
                    continue;
                }
                const bool sure = Meet(self, other, step, -1e-3f);
                if (sure != Meet(self, other, step, 1e-3f)) {
                    continue; // a hair from touching
                }
                ++checked;
                EXPECT_EQ(heardSet.count(other.name) == 1, sure)
                    << self.name << " and " << other.name << " at step " << step;
            }
        }
    }
    EXPECT_GT(checked, 10000);
}

// An upright body resting on a tile touches it and does not overlap it; sunk into it by less than the
// contact slop it still does not; sunk by more it does. The same for a tilted body, whose height is no
// face of its own.
TEST(PairSearch, ABoxRestingOnATileMeetsItOnlyOnceItSinksBeyondTheSlop) {
    struct Case {
        const char* what;
        float sink;
        bool tilted;
        bool meets;
    };
    const Case cases[] = {
        {"resting upright", 0.0f, false, false},
        {"sunk by half the slop", 0.5f * Physics::ContactSlop, false, false},
        {"sunk by one and a half times the slop", 1.5f * Physics::ContactSlop, false, true},
        {"floating a little", -0.01f, false, false},
        {"tilted and sunk", 0.05f, true, true},
        {"tilted and floating", -0.05f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Note> notes;
        HeadlessWorld world(OneStepPerFrame());
        MakeBox("Tile", Vec3(0.0f));
        SceneObject* body = SceneObject::Create("Body");
        body->AddComponent<RigidBody>();
        auto* box = body->AddComponent<BoxCollider>();
        box->SetSize(Vec3(0.5f));
        box->SetCenter(Vec3(0.0f, 0.25f, 0.0f));
        box->isTrigger = true;
        body->AddComponent<TriggerLog>()->notes = &notes;
        if (c.tilted) {
            // Turned 45 degrees about x, its centre 0.25 * cos 45 above its origin and its lowest edge
            // 0.25 * sqrt 2 below its centre.
            body->SetEulerAngles(Vec3(45.0f, 0.0f, 0.0f));
            const float lift = 0.25f * std::cos(45.0f * Maths::Deg2Rad) - 0.25f * std::sqrt(2.0f);
            body->SetPosition(Vec3(0.0f, 1.0f - c.sink - lift, 0.0f));
        } else {
            body->SetPosition(Vec3(0.0f, 1.0f - c.sink, 0.0f));
        }
        world.Frames(2);
        EXPECT_EQ(!Steps(notes, "Body", 'E', "Tile").empty(), c.meets);
    }
}

// A sphere standing among scenery added one piece a step hears the pieces it overlaps in an order
// that new pieces never shuffle: the stays it heard at the last step come in the same order.
TEST(PairSearch, SceneryAddedLaterNeverReordersThePairsABodyAlreadyHas) {
    std::vector<Note> notes;
    HeadlessWorld world(OneStepPerFrame());
    // Scenery round the sphere fixes the grid, so that nothing added later makes it grow.
    for (const Vec3& corner : {Vec3(-12.0f, 0.0f, -12.0f), Vec3(12.0f, 0.0f, 12.0f)}) {
        MakeBox("Corner" + std::to_string(static_cast<int>(corner.x)), corner);
    }
    SceneObject* body = SceneObject::Create("Body");
    body->AddComponent<RigidBody>();
    auto* sphere = body->AddComponent<SphereCollider>();
    sphere->SetRadius(4.0f);
    sphere->isTrigger = true;
    body->AddComponent<TriggerLog>()->notes = &notes;
    world.Frames(1);

    std::mt19937 random(5);
    std::uniform_real_distribution<float> across(-6.0f, 6.0f);
    constexpr int StepCount = 80;
    for (int step = 0; step < StepCount; ++step) {
        MakeBox("Piece" + std::to_string(step), Vec3(across(random), 0.0f, across(random)));
        world.Frames(1);
    }
    int compared = 0;
    for (long long step = 3; step <= StepCount + 1; ++step) {
        const std::vector<std::string> before = HeardAt(notes, "Body", step - 1, true);
        std::vector<std::string> now = HeardAt(notes, "Body", step, true);
        std::erase_if(now, [&before](const std::string& name) {
            return std::find(before.begin(), before.end(), name) == before.end();
        });
        EXPECT_EQ(now, before) << "at step " << step;
        compared += static_cast<int>(before.size());
    }
    EXPECT_GT(compared, 500);
}

// Bodies crossing from cell to cell among each other and among scenery, some standing still, some
// turning, for many steps: at every step checked, the world tells exactly what a world built afresh
// with everything where it stood a step before and where it stands now tells, notification for
// notification and in the same order.
TEST(PairSearch, BodiesMovingForManyStepsAreToldInTheOrderAFreshWorldTells) {
    struct Moving {
        std::string name;
        bool isSphere = false;
        float radius = 1.0f;
        Vec3 size{0.5f};
        Vec3 start{0.0f};
        Vec3 perStep{0.0f};
        float turnPerStep = 0.0f;
    };
    std::mt19937 random(31);
    std::uniform_real_distribution<float> across(-6.0f, 6.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Moving> moving;
    for (int i = 0; i < 36; ++i) {
        Moving body;
        body.name = "Body" + std::to_string(i);
        body.isSphere = i % 2 == 0;
        body.radius = 1.0f + 3.0f * unit(random);
        body.size = Vec3(0.3f + unit(random));
        body.start = Vec3(across(random), 0.5f + unit(random), across(random));
        if (i % 6 != 5) { // every sixth stands still
            body.perStep = Vec3(0.3f * unit(random) - 0.15f, 0.0f, 0.3f * unit(random) - 0.15f);
        }
        if (!body.isSphere && i % 4 == 1) {
            body.turnPerStep = 7.0f; // long and thin, so that its turn decides what it meets
            body.size = Vec3(3.0f, 0.4f, 0.3f);
        }
        moving.push_back(body);
    }
    // The corners fix the grid, so that every world has the same cells; tiles between them.
    auto buildScenery = [] {
        for (const Vec3& corner : {Vec3(-14.0f, 0.0f, -14.0f), Vec3(14.0f, 0.0f, 14.0f)}) {
            MakeBox("Corner" + std::to_string(static_cast<int>(corner.x)), corner);
        }
        const Quat turn = Maths::Euler(0.0f, 45.0f, 0.0f);
        for (int i = -6; i <= 6; i += 2) {
            for (int j = -6; j <= 6; j += 3) {
                MakeBox("Tile" + std::to_string(i) + "_" + std::to_string(j),
                        turn * Vec3(static_cast<float>(i), 0.0f, static_cast<float>(j)))
                    ->SetRotation(turn);
            }
        }
    };
    // A body as it moves in the first world, or standing where that one stood at `step`.
    auto buildBody = [](const Moving& body, std::vector<Note>& notes, long long step, bool moves) {
        SceneObject* object = SceneObject::Create(body.name);
        object->AddComponent<RigidBody>();
        Collider* collider = nullptr;
        if (body.isSphere) {
            auto* sphere = object->AddComponent<SphereCollider>();
            sphere->SetRadius(body.radius);
            collider = sphere;
        } else {
            auto* box = object->AddComponent<BoxCollider>();
            box->SetSize(body.size);
            collider = box;
        }
        collider->isTrigger = true;
        object->AddComponent<TriggerLog>()->notes = &notes;
        auto* mover = object->AddComponent<StepMover>();
        mover->start = moves ? body.start : StepMover::PositionAt(body.start, body.perStep, step);
        mover->perStep = moves ? body.perStep : Vec3(0.0f);
        object->SetPosition(mover->start);
        if (body.turnPerStep != 0.0f) {
            object->SetRotation(StepMover::TurnAt(body.turnPerStep, step));
            mover->turnPerStep = moves ? body.turnPerStep : 0.0f;
        }
        return object;
    };
    auto at = [](const std::vector<Note>& notes, long long step) {
        std::vector<std::string> told;
        for (const Note& note : notes) {
            if (note.step == step) {
                told.push_back(std::string(1, note.kind) + " " + note.self + " " + note.other);
            }
        }
        return told;
    };

    constexpr int StepCount = 40;
    std::vector<Note> notes;
    {
        HeadlessWorld world(OneStepPerFrame());
        buildScenery();
        for (const Moving& body : moving) {
            buildBody(body, notes, 0, true);
        }
        world.Frames(StepCount);
    }
    int compared = 0;
    for (const long long step : {6, 13, 21, 30, 39}) { // not the last: ending the world tells leaves
        SCOPED_TRACE("step " + std::to_string(step));
        std::vector<Note> fresh;
        HeadlessWorld world(OneStepPerFrame());
        buildScenery();
        std::vector<SceneObject*> objects;
        for (const Moving& body : moving) {
            objects.push_back(buildBody(body, fresh, step - 1, false));
        }
        world.Frames(1);
        for (std::size_t i = 0; i < moving.size(); ++i) {
            objects[i]->SetPosition(StepMover::PositionAt(moving[i].start, moving[i].perStep, step));
            if (moving[i].turnPerStep != 0.0f) {
                objects[i]->SetRotation(StepMover::TurnAt(moving[i].turnPerStep, step));
            }
            objects[i]->GetComponent<StepMover>()->start = objects[i]->Position();
        }
        // One more body, far from the rest, makes this world bin its bodies afresh.
        Moving far;
        far.name = "Far";
        far.isSphere = true;
        far.radius = 0.25f;
        far.start = Vec3(13.0f, 6.0f, -13.0f);
        buildBody(far, fresh, 0, false);
        world.Frames(1);
        const std::vector<std::string> told = at(notes, step);
        EXPECT_EQ(told, at(fresh, 2));
        compared += static_cast<int>(told.size());
    }
    EXPECT_GT(compared, 300);
}
