#include "PhysicsKit.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace physics_kit;

namespace {

// An 8 x 8 block of unit tiles under a node turned by 45 degrees, as the map is laid out. Tile (i, j)
// stands at local (i, 0, j); the diagonal tiles (i, i) lie on the world x axis at x = i * sqrt(2).
SceneObject* MakeTurnedMap(std::vector<Note>& notes, int side = 8, float degrees = 45.0f) {
    SceneObject* statics = SceneObject::Create("StaticObjects");
    statics->SetLocalEulerAngles(Vec3(0.0f, degrees, 0.0f));
    SceneObject* lands = SceneObject::Create("Lands", statics);
    for (int i = 0; i < side; ++i) {
        for (int j = 0; j < side; ++j) {
            SceneObject* tile = MakeBox("Tile" + std::to_string(i) + std::to_string(j),
                                        Vec3(static_cast<float>(i), 0.0f, static_cast<float>(j)), lands);
            tile->AddComponent<TriggerLog>()->notes = &notes;
        }
    }
    return statics;
}

SceneObject* MakeBody(const std::string& name, Collider::Shape shape, std::vector<Note>& notes) {
    SceneObject* body = SceneObject::Create(name);
    body->AddComponent<RigidBody>();
    Collider* collider = nullptr;
    if (shape == Collider::Shape::Sphere) {
        auto* sphere = body->AddComponent<SphereCollider>();
        sphere->SetRadius(0.5f);
        collider = sphere;
    } else {
        auto* box = body->AddComponent<BoxCollider>();
        box->SetSize(Vec3(1.0f));
        collider = box;
    }
    collider->SetCenter(Vec3(0.0f, 0.5f, 0.0f));
    collider->isTrigger = true;
    body->AddComponent<TriggerLog>()->notes = &notes;
    return body;
}

} // namespace

// A body's trigger slides along the world x axis, 0.6 to the side of the tiles' centres, 0.1 units a
// step, across the turned tiles (3, 3) and (4, 4). Seen from the path the tiles are diamonds; the
// steps below are where the exact shapes meet (their bounding boxes, or unturned tiles, meet earlier
// or later):
//   sphere of radius 0.5: enters (3, 3) once x > 3.4284, leaves once x > 5.0569;
//                         enters (4, 4) once x > 4.8426, leaves once x > 6.4711;
//   unit box, not turned: enters (3, 3) once x > 3.1355, leaves once x > 5.3498;
//                         enters (4, 4) once x > 4.5497, leaves once x > 6.7640.
TEST(TriggerNotifications, EnterStayAndLeaveComeAtTheStepsTheExactShapesMeet) {
    struct Case {
        const char* what;
        Collider::Shape shape;
        long long enter33, leave33, enter44, leave44;
    };
    const Case cases[] = {
        {"sphere trigger", Collider::Shape::Sphere, 35, 51, 49, 65},
        {"box trigger", Collider::Shape::Box, 32, 54, 46, 68},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Note> notes;
        HeadlessWorld world(OneStepPerFrame());
        MakeTurnedMap(notes);
        SceneObject* body = MakeBody("Body", c.shape, notes);
        auto* mover = body->AddComponent<StepMover>();
        mover->start = Vec3(0.0f, 0.0f, 0.6f);
        mover->perStep = Vec3(0.1f, 0.0f, 0.0f);
        body->SetPosition(mover->start);

        world.Frames(80);

        const struct {
            const char* tile;
            long long enter, leave;
        } crossings[] = {{"Tile33", c.enter33, c.leave33}, {"Tile44", c.enter44, c.leave44}};
        for (const auto& crossing : crossings) {
            SCOPED_TRACE(crossing.tile);
            // The trigger's object and the tile's object are both told, each about the other.
            for (const auto& [self, other] : {std::pair<std::string, std::string>{"Body", crossing.tile},
                                              std::pair<std::string, std::string>{crossing.tile, "Body"}}) {
                SCOPED_TRACE(self);
                EXPECT_EQ(Steps(notes, self, 'E', other), std::vector<long long>{crossing.enter});
                EXPECT_EQ(Steps(notes, self, 'S', other), Range(crossing.enter + 1, crossing.leave - 1));
                EXPECT_EQ(Steps(notes, self, 'L', other), std::vector<long long>{crossing.leave});
            }
        }
        // Tiles touch their neighbours, but scenery never pairs with scenery.
        for (const Note& note : notes) {
            EXPECT_TRUE(note.self == "Body" || note.other == "Body") << note.self << " with " << note.other;
        }
    }
}

TEST(TriggerNotifications, NeedATriggerAndABodyAndTwoDifferentBodies) {
    struct Case {
        const char* what;
        bool firstHasBody;
        bool secondHasBody;
        bool underOneBody; // both are children of one body
        bool anyTrigger;
        bool expectPair;
    };
    const Case cases[] = {
        {"two pieces of scenery, one a trigger", false, false, false, true, false},
        {"a body and scenery, neither a trigger", true, false, false, false, false},
        {"two parts of one body", false, false, true, true, false},
        {"a body's trigger and scenery", true, false, false, true, true},
        {"two bodies' triggers", true, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Note> notes;
        HeadlessWorld world(OneStepPerFrame());
        SceneObject* owner = c.underOneBody ? SceneObject::Create("Owner") : nullptr;
        if (owner != nullptr) {
            owner->AddComponent<RigidBody>();
        }
        SceneObject* first = MakeBox("First", Vec3(0.0f), owner);
        SceneObject* second = MakeBox("Second", Vec3(0.3f, 0.0f, 0.0f), owner);
        first->GetComponent<BoxCollider>()->isTrigger = c.anyTrigger;
        if (c.firstHasBody) {
            first->AddComponent<RigidBody>();
        }
        if (c.secondHasBody) {
            second->AddComponent<RigidBody>();
        }
        first->AddComponent<TriggerLog>()->notes = &notes;
        second->AddComponent<TriggerLog>()->notes = &notes;

        world.Frames(4);

        if (!c.expectPair) {
            EXPECT_TRUE(notes.empty()) << notes.size() << " notifications";
            continue;
        }
        // One pair, reported once a step to each side, whichever body found it.
        for (const auto& [self, other] : {std::pair<std::string, std::string>{"First", "Second"},
                                          std::pair<std::string, std::string>{"Second", "First"}}) {
            SCOPED_TRACE(self);
            EXPECT_EQ(Steps(notes, self, 'E', other), std::vector<long long>{1});
            EXPECT_EQ(Steps(notes, self, 'S', other), Range(2, 4));
            EXPECT_TRUE(Steps(notes, self, 'L', other).empty());
        }
    }
}

TEST(TriggerNotifications, DisablingOrDestroyingEitherSideEndsThePairAtOnce) {
    enum class Action { DisableCollider, DestroyCollider, DeactivateObject, DestroyObject };
    struct Case {
        const char* what;
        Action action;
        bool onBody;          // acts on the body's side, otherwise on the tile's
        bool actedSideIsTold; // its object is still active, so its other components hear the leave
        bool comesBack;       // undone afterwards: the pair begins again at the next step
    };
    const Case cases[] = {
        {"body's collider disabled", Action::DisableCollider, true, true, true},
        {"tile's collider disabled", Action::DisableCollider, false, true, true},
        {"body's collider destroyed", Action::DestroyCollider, true, true, false},
        {"body's object deactivated", Action::DeactivateObject, true, false, true},
        {"tile's object deactivated", Action::DeactivateObject, false, false, true},
        {"body's object destroyed", Action::DestroyObject, true, false, false},
        {"tile's object destroyed", Action::DestroyObject, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Note> notes;
        HeadlessWorld world(OneStepPerFrame());
        SceneObject* tile = MakeBox("Tile", Vec3(0.0f));
        tile->AddComponent<TriggerLog>()->notes = &notes;
        SceneObject* body = MakeBody("Body", Collider::Shape::Sphere, notes);
        world.Frames(3);
        ASSERT_EQ(Steps(notes, "Body", 'S', "Tile"), Range(2, 3));

        SceneObject* acted = c.onBody ? body : tile;
        const std::string actedName = acted->Name();
        const std::string otherName = c.onBody ? "Tile" : "Body";
        Collider* collider = acted->GetComponent<Collider>();
        switch (c.action) {
        case Action::DisableCollider:
            collider->SetEnabled(false);
            break;
        case Action::DestroyCollider:
            DestroyImmediate(collider);
            break;
        case Action::DeactivateObject:
            acted->SetActive(false);
            break;
        case Action::DestroyObject:
            Destroy(acted); // between frames: at once
            break;
        }
        // Told right away, before any further step.
        EXPECT_EQ(Steps(notes, otherName, 'L', actedName), std::vector<long long>{3});
        EXPECT_EQ(Steps(notes, actedName, 'L', otherName),
                  c.actedSideIsTold ? std::vector<long long>{3} : std::vector<long long>{});

        world.Frames(3);
        EXPECT_EQ(Steps(notes, otherName, 'S', actedName), Range(2, 3)) << "no stay after the end";
        EXPECT_EQ(Steps(notes, otherName, 'E', actedName), std::vector<long long>{1});

        if (c.comesBack) {
            if (c.action == Action::DisableCollider) {
                collider->SetEnabled(true);
            } else {
                acted->SetActive(true);
            }
            world.Frames(2);
            EXPECT_EQ(Steps(notes, otherName, 'E', actedName), (std::vector<long long>{1, 7}));
            EXPECT_EQ(Steps(notes, otherName, 'S', actedName), (std::vector<long long>{2, 3, 8}));
        }
    }
}

namespace {

// A pickup: the first touch takes it, so it switches its own trigger off at once.
class TakenOnTouch final : public Component {
private:
    void OnTriggerEnter(Collider& /*other*/) override {
        Object()->GetComponent<Collider>()->SetEnabled(false);
    }
};

} // namespace

TEST(TriggerNotifications, ATriggerSwitchedOffInItsEnterStillGivesBothSidesEnterThenLeave) {
    std::vector<Note> notes;
    HeadlessWorld world(OneStepPerFrame());
    SceneObject* pickup = SceneObject::Create("Pickup");
    auto* sphere = pickup->AddComponent<SphereCollider>();
    sphere->isTrigger = true;
    pickup->AddComponent<TakenOnTouch>();
    pickup->AddComponent<TriggerLog>()->notes = &notes;
    SceneObject* farmer = MakeBody("Farmer", Collider::Shape::Box, notes);
    farmer->GetComponent<Collider>()->isTrigger = true;
    auto* mover = farmer->AddComponent<StepMover>();
    mover->start = Vec3(-3.0f, -0.5f, 0.0f);
    mover->perStep = Vec3(0.1f, 0.0f, 0.0f);
    farmer->SetPosition(mover->start);

    world.Frames(40);

    // The farmer's box reaches the sphere once x > -1: at step 21.
    for (const auto& [self, other] : {std::pair<std::string, std::string>{"Farmer", "Pickup"},
                                      std::pair<std::string, std::string>{"Pickup", "Farmer"}}) {
        SCOPED_TRACE(self);
        EXPECT_EQ(Steps(notes, self, 'E', other), std::vector<long long>{21});
        EXPECT_EQ(Steps(notes, self, 'L', other), std::vector<long long>{21});
        EXPECT_TRUE(Steps(notes, self, 'S', other).empty());
    }
    // The order within the step: the pickup's enter, the farmer's enter, then both leaves.
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0].self + notes[0].kind, "PickupE");
    EXPECT_EQ(notes[1].self + notes[1].kind, "FarmerE");
    EXPECT_EQ(notes[2].kind, 'L');
    EXPECT_EQ(notes[3].kind, 'L');
}

TEST(TriggerNotifications, SceneryThatMovesOrTurnsIsSeenAtTheNextStep) {
    std::vector<Note> notes;
    HeadlessWorld world(OneStepPerFrame());
    // The map is built unturned and turned afterwards, as the round start does.
    SceneObject* statics = MakeTurnedMap(notes, 10, 0.0f);
    SceneObject* body = SceneObject::Create("Body");
    body->AddComponent<RigidBody>();
    auto* sphere = body->AddComponent<SphereCollider>();
    sphere->SetRadius(0.3f);
    sphere->isTrigger = true;
    body->AddComponent<TriggerLog>()->notes = &notes;
    // Where tile (3, 0) stands once the map is turned; nothing is there before.
    const float d = 3.0f * std::sqrt(0.5f);
    body->SetPosition(Vec3(d, 0.5f, -d));

    world.Frames(2);
    EXPECT_TRUE(notes.empty());

    statics->SetLocalEulerAngles(Vec3(0.0f, 45.0f, 0.0f));
    world.Frames(1);
    EXPECT_EQ(Steps(notes, "Body", 'E', "Tile30"), std::vector<long long>{3});
    EXPECT_EQ(notes.size(), 2u) << "only tile (3, 0) and the body";

    // One tile lifted away: the rest of the map is left where it was binned.
    SceneObject* tile = statics->Find("Lands/Tile30");
    tile->SetLocalPosition(tile->LocalPosition() + Vec3(0.0f, 5.0f, 0.0f));
    world.Frames(1);
    EXPECT_EQ(Steps(notes, "Body", 'L', "Tile30"), std::vector<long long>{4});
    tile->SetLocalPosition(tile->LocalPosition() - Vec3(0.0f, 5.0f, 0.0f));
    world.Frames(1);
    EXPECT_EQ(Steps(notes, "Body", 'E', "Tile30"), (std::vector<long long>{3, 5}));

    // A new centre counts as a move too.
    tile->GetComponent<BoxCollider>()->SetCenter(Vec3(0.0f, 5.0f, 0.0f));
    world.Frames(1);
    EXPECT_EQ(Steps(notes, "Body", 'L', "Tile30"), (std::vector<long long>{4, 6}));
}

TEST(TriggerNotifications, SceneryFollowsWhateverMovesAboveItAndANewParent) {
    std::vector<Note> notes;
    HeadlessWorld world(OneStepPerFrame());
    SceneObject* body = MakeBody("Body", Collider::Shape::Sphere, notes);
    SceneObject* far = SceneObject::Create("Far");
    far->SetPosition(Vec3(100.0f, 0.0f, 0.0f));
    SceneObject* middle = SceneObject::Create("Middle", far);
    SceneObject* tile = MakeBox("Tile", Vec3(0.0f), middle);
    tile->AddComponent<TriggerLog>()->notes = &notes;
    SceneObject* other = SceneObject::Create("Other");
    other->SetPosition(Vec3(50.0f, 0.0f, 0.0f));
    world.Frames(2);
    ASSERT_TRUE(notes.empty());

    far->SetPosition(Vec3(0.0f)); // two levels above the tile
    world.Frames(1);
    EXPECT_EQ(Steps(notes, "Body", 'E', "Tile"), std::vector<long long>{3});
    middle->SetParent(other, false); // carried off under a new parent
    world.Frames(1);
    EXPECT_EQ(Steps(notes, "Body", 'L', "Tile"), std::vector<long long>{4});
    other->SetPosition(Vec3(0.0f)); // and brought back by it
    world.Frames(1);
    EXPECT_EQ(Steps(notes, "Body", 'E', "Tile"), (std::vector<long long>{3, 5}));
    body->SetPosition(Vec3(20.0f, 0.0f, 0.0f));
    world.Frames(1);
    EXPECT_EQ(Steps(notes, "Body", 'L', "Tile"), (std::vector<long long>{4, 6}));
}

TEST(TriggerNotifications, ABodyAddedOrRemovedLaterChangesWhatPairs) {
    std::vector<Note> notes;
    HeadlessWorld world(OneStepPerFrame());
    SceneObject* tile = MakeBox("Tile", Vec3(0.0f));
    tile->AddComponent<TriggerLog>()->notes = &notes;
    SceneObject* carrier = SceneObject::Create("Carrier");
    SceneObject* zone = SceneObject::Create("Zone", carrier);
    auto* sphere = zone->AddComponent<SphereCollider>();
    sphere->isTrigger = true;
    zone->AddComponent<TriggerLog>()->notes = &notes;
    world.Frames(2);
    EXPECT_TRUE(notes.empty()) << "scenery only";

    // A body on the zone's parent makes it a body's trigger from the next step.
    auto* body = carrier->AddComponent<RigidBody>();
    world.Frames(2);
    EXPECT_EQ(Steps(notes, "Zone", 'E', "Tile"), std::vector<long long>{3});
    EXPECT_EQ(Steps(notes, "Zone", 'S', "Tile"), std::vector<long long>{4});

    // The tile becoming a body of its own changes who keeps the pair, but the pair goes on.
    auto* tileBody = tile->AddComponent<RigidBody>();
    world.Frames(2);
    EXPECT_EQ(Steps(notes, "Zone", 'S', "Tile"), Range(4, 6));
    EXPECT_EQ(Steps(notes, "Zone", 'E', "Tile").size(), 1u);
    EXPECT_TRUE(Steps(notes, "Zone", 'L', "Tile").empty());
    DestroyImmediate(tileBody);
    world.Frames(1);
    EXPECT_EQ(Steps(notes, "Zone", 'S', "Tile"), Range(4, 7));

    // Without any body the two are scenery again: the pair ends.
    DestroyImmediate(body);
    world.Frames(2);
    EXPECT_EQ(Steps(notes, "Zone", 'L', "Tile"), std::vector<long long>{8});
    EXPECT_EQ(Steps(notes, "Tile", 'L', "Zone"), std::vector<long long>{8});
    EXPECT_EQ(Steps(notes, "Zone", 'S', "Tile"), Range(4, 7));
}

TEST(TriggerNotifications, ComponentsAddedOrRemovedLaterAreToldFromTheNextStep) {
    std::vector<Note> notes;
    HeadlessWorld world(OneStepPerFrame());
    SceneObject* tile = MakeBox("Tile", Vec3(0.0f));
    SceneObject* body = MakeBody("Body", Collider::Shape::Sphere, notes);
    world.Frames(2);
    EXPECT_EQ(Steps(notes, "Body", 'S', "Tile"), std::vector<long long>{2});

    auto* late = tile->AddComponent<TriggerLog>();
    late->notes = &notes;
    world.Frames(2);
    EXPECT_EQ(Steps(notes, "Tile", 'S', "Body"), Range(3, 4));

    // Gone at once: its notifications stop, and nothing reaches the freed component.
    DestroyImmediate(late);
    world.Frames(2);
    EXPECT_EQ(Steps(notes, "Tile", 'S', "Body"), Range(3, 4));
    auto* again = tile->AddComponent<TriggerLog>();
    again->notes = &notes;
    world.Frames(1);
    EXPECT_EQ(Steps(notes, "Tile", 'S', "Body"), (std::vector<long long>{3, 4, 7}));
    EXPECT_EQ(Steps(notes, "Body", 'S', "Tile"), Range(2, 7));
    (void)body;
}

namespace {

// Hears stays either one by one or several at a time, and writes them down alike. At step 3 the stay
// from "Tile2" takes "Tile4"'s collider away, so that the rest of the step must be looked at again.
class StayTaker final : public Component {
public:
    std::vector<Note>* notes = nullptr;
    bool severalAtOnce = false;

private:
    bool Take(Collider& other) {
        notes->push_back({Time::FrameCount(), 'S', Object()->Name(), other.Object()->Name()});
        if (Time::FrameCount() == 3 && other.Object()->Name() == "Tile2") {
            if (SceneObject* gone = Object()->GetScene()->Find("Tile4")) {
                DestroyImmediate(gone->GetComponent<Collider>());
            }
            return true;
        }
        return false;
    }
    void OnTriggerEnter(Collider& other) override {
        notes->push_back({Time::FrameCount(), 'E', Object()->Name(), other.Object()->Name()});
    }
    void OnTriggerStay(Collider& other) override { Take(other); }
    std::size_t OnTriggerStays(Collider* const* others, std::size_t count) override {
        if (!severalAtOnce) {
            return Component::OnTriggerStays(others, count);
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (Take(*others[i])) {
                return i + 1;
            }
        }
        return count;
    }
    void OnTriggerLeave(Collider& other) override {
        notes->push_back({Time::FrameCount(), 'L', Object()->Name(), other.Object()->Name()});
    }
};

} // namespace

// A body's trigger over a row of tiles that hear nothing (one of them does, with a log of its own, and
// another starts to later): taken several at a time, the stays come in the same order and steps as one
// by one, the tiles that listen split the run, and a collider taken away in the middle of a run gets
// its leave and no further stay.
TEST(TriggerNotifications, StaysTakenSeveralAtATimeComeAsTheyWouldOneByOne) {
    std::vector<Note> runs[2];
    for (int several = 0; several < 2; ++several) {
        SCOPED_TRACE(several ? "several at a time" : "one by one");
        std::vector<Note>& notes = runs[several];
        HeadlessWorld world(OneStepPerFrame());
        for (int i = 0; i < 7; ++i) {
            SceneObject* tile =
                MakeBox("Tile" + std::to_string(i), Vec3(static_cast<float>(i) - 3.0f, 0.0f, 0.0f));
            if (i == 5) {
                tile->AddComponent<TriggerLog>()->notes = &notes;
            }
        }
        SceneObject* body = SceneObject::Create("Body");
        body->AddComponent<RigidBody>();
        auto* sphere = body->AddComponent<SphereCollider>();
        sphere->SetRadius(4.0f);
        sphere->isTrigger = true;
        auto* taker = body->AddComponent<StayTaker>();
        taker->notes = &notes;
        taker->severalAtOnce = several == 1;
        world.Frames(4);
        // A tile that starts to listen splits the runs from the next step on.
        world.GetScene().Find("Tile6")->AddComponent<TriggerLog>()->notes = &notes;
        world.Frames(2);

        EXPECT_EQ(Steps(notes, "Body", 'S', "Tile4"), std::vector<long long>{2})
            << "nothing after its collider went";
        EXPECT_EQ(Steps(notes, "Body", 'L', "Tile4"), std::vector<long long>{3});
        EXPECT_EQ(Steps(notes, "Body", 'S', "Tile6"), Range(2, 6));
        EXPECT_EQ(Steps(notes, "Tile6", 'S', "Body"), Range(5, 6));
        EXPECT_EQ(Steps(notes, "Tile5", 'S', "Body"), Range(2, 6));
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (std::size_t i = 0; i < runs[0].size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[0][i].step, runs[1][i].step);
        EXPECT_EQ(runs[0][i].kind, runs[1][i].kind);
        EXPECT_EQ(runs[0][i].self, runs[1][i].self);
        EXPECT_EQ(runs[0][i].other, runs[1][i].other);
    }
}

// Two bodies' triggers on one layer, over scenery that hears nothing, where one or both do without
// stays from that layer: a side that does without them hears none (whether stays come one by one or
// several at a time), the other side still does, and both hear the enter and the leave.
TEST(TriggerNotifications, StaysFromLayersAColliderDoesWithoutAreLeftOutOnItsSideOnly) {
    struct Case {
        const char* what;
        bool firstIgnores;
        bool secondIgnores;
    };
    const Case cases[] = {
        {"the first does without", true, false},
        {"the second does without", false, true},
        {"both do without", true, true},
    };
    for (const Case& c : cases) {
        for (const bool several : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (several ? ", several at a time" : ", one by one"));
            std::vector<Note> notes;
            HeadlessWorld world(OneStepPerFrame());
            for (int i = 0; i < 3; ++i) {
                MakeBox("Stone" + std::to_string(i), Vec3(static_cast<float>(i) - 1.0f, 0.0f, 0.0f));
            }
            SceneObject* bodies[2] = {};
            for (int i = 0; i < 2; ++i) {
                bodies[i] = SceneObject::Create(i == 0 ? "First" : "Second");
                bodies[i]->layer = 2;
                bodies[i]->SetPosition(Vec3(static_cast<float>(i), 0.5f, 0.0f));
                bodies[i]->AddComponent<RigidBody>();
                auto* sphere = bodies[i]->AddComponent<SphereCollider>();
                sphere->SetRadius(2.0f);
                sphere->isTrigger = true;
                if (i == 0 ? c.firstIgnores : c.secondIgnores) {
                    sphere->staysIgnoredFrom = 1 << 2;
                }
                auto* taker = bodies[i]->AddComponent<StayTaker>();
                taker->notes = &notes;
                taker->severalAtOnce = several;
            }
            world.Frames(3);
            bodies[1]->SetPosition(Vec3(20.0f, 0.5f, 0.0f));
            world.Frames(1);

            EXPECT_EQ(Steps(notes, "First", 'E', "Second"), std::vector<long long>{1});
            EXPECT_EQ(Steps(notes, "Second", 'E', "First"), std::vector<long long>{1});
            EXPECT_EQ(Steps(notes, "First", 'S', "Second"),
                      c.firstIgnores ? std::vector<long long>{} : Range(2, 3));
            EXPECT_EQ(Steps(notes, "Second", 'S', "First"),
                      c.secondIgnores ? std::vector<long long>{} : Range(2, 3));
            EXPECT_EQ(Steps(notes, "First", 'S', "Stone1"), Range(2, 4)) << "other layers are heard";
            EXPECT_EQ(Steps(notes, "First", 'L', "Second"), std::vector<long long>{4});
            EXPECT_EQ(Steps(notes, "Second", 'L', "First"), std::vector<long long>{4});
        }
    }
}

namespace {

// Scales its object by 1 + perStep * (step number) in every fixed step, keeping the centre of the
// object's collider (0.5 up) at 0.5 above the ground.
class StepGrower final : public Component {
public:
    float x = 0.0f;
    float perStep = 0.0f;

private:
    void FixedUpdate() override {
        const float scale = 1.0f + perStep * static_cast<float>(Time::FrameCount());
        Object()->SetLocalScale(Vec3(scale));
        Object()->SetPosition(Vec3(x, 0.5f - 0.5f * scale, 0.0f));
    }
};

} // namespace

// A body's sphere keeps the scenery near it between steps: slid along a long row of tiles a little
// each step, or standing and growing, it still meets each tile at exactly the steps their shapes
// overlap, however far it goes or grows between the grid's cells.
TEST(TriggerNotifications, ASphereSlidingOrGrowingMeetsEveryTileWhileItOverlaps) {
    constexpr int Tiles = 30;
    constexpr int StepCount = 320;
    for (const bool growing : {false, true}) {
        SCOPED_TRACE(growing ? "growing" : "sliding");
        std::vector<Note> notes;
        HeadlessWorld world(OneStepPerFrame());
        for (int i = 0; i < Tiles; ++i) {
            MakeBox("Tile" + std::to_string(i), Vec3(static_cast<float>(i), 0.0f, 0.0f));
        }
        SceneObject* body = MakeBody("Body", Collider::Shape::Sphere, notes);
        if (growing) {
            auto* grower = body->AddComponent<StepGrower>();
            grower->x = 0.07f;
            grower->perStep = 0.1f;
        } else {
            auto* mover = body->AddComponent<StepMover>();
            mover->start = Vec3(0.05f, 0.0f, 0.0f);
            mover->perStep = Vec3(0.1f, 0.0f, 0.0f);
        }
        world.Frames(StepCount);

        for (int i = 0; i < Tiles; ++i) {
            SCOPED_TRACE("tile " + std::to_string(i));
            // The sphere (radius 0.5 times the scale) and the unit box overlap while the sphere's
            // centre is nearer than its radius to the box along the row; no step lands within 0.01 of
            // that.
            std::vector<long long> expected;
            for (int step = 1; step <= StepCount; ++step) {
                const double x = growing ? 0.07 : 0.05 + 0.1 * step;
                const double radius = growing ? 0.5 * (1.0 + 0.1 * step) : 0.5;
                if (std::abs(x - i) - 0.5 < radius) {
                    expected.push_back(step);
                }
            }
            std::vector<long long> met = Steps(notes, "Body", 'E', "Tile" + std::to_string(i));
            const std::vector<long long> stays = Steps(notes, "Body", 'S', "Tile" + std::to_string(i));
            met.insert(met.end(), stays.begin(), stays.end());
            EXPECT_EQ(met, expected);
        }
    }
}

// A body that has stood still for a few steps is not forgotten: whatever changes its placement, shape
// or layer without moving the body itself is seen at the next step.
TEST(TriggerNotifications, ABodyStandingStillSeesItsParentShapeAndLayerChange) {
    struct Case {
        const char* what;
        void (*change)(SceneObject& carrier, SceneObject& body, BoxCollider& box);
    };
    const Case cases[] = {
        {"its parent moves", [](SceneObject& carrier, SceneObject&,
                                BoxCollider&) { carrier.SetLocalPosition(Vec3(3.0f, 0.0f, 0.0f)); }},
        {"its parent grows",
         [](SceneObject& carrier, SceneObject&, BoxCollider&) { carrier.SetLocalScale(Vec3(7.0f)); }},
        {"its box grows", [](SceneObject&, SceneObject&, BoxCollider& box) { box.SetSize(Vec3(7.0f)); }},
        {"its box's centre moves",
         [](SceneObject&, SceneObject&, BoxCollider& box) { box.SetCenter(Vec3(3.0f, 0.5f, 0.0f)); }},
        {"its layer changes", [](SceneObject&, SceneObject& body, BoxCollider&) { body.layer = 5; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Note> notes;
        HeadlessWorld world(OneStepPerFrame());
        MakeBox("Tile", Vec3(3.0f, 0.0f, 0.0f));
        SceneObject* carrier = SceneObject::Create("Carrier");
        SceneObject* body = SceneObject::Create("Body", carrier);
        body->AddComponent<RigidBody>();
        auto* box = body->AddComponent<BoxCollider>();
        box->SetCenter(Vec3(0.0f, 0.5f, 0.0f));
        box->isTrigger = true;
        body->AddComponent<TriggerLog>()->notes = &notes;
        world.Frames(3);
        ASSERT_TRUE(notes.empty());

        c.change(*carrier, *body, *box);
        world.Frames(1);
        RaycastHit hit;
        const bool seenOnLayer5 =
            Physics::Raycast(Vec3(0.0f, 0.5f, -5.0f), Vec3(0.0f, 0.0f, 1.0f), hit, 10.0f, 1 << 5);
        if (body->layer == 5) {
            EXPECT_TRUE(seenOnLayer5 && hit.object == body);
            EXPECT_TRUE(notes.empty());
        } else {
            EXPECT_FALSE(seenOnLayer5);
            EXPECT_EQ(Steps(notes, "Body", 'E', "Tile"), std::vector<long long>{4});
        }
    }
}
