// An animal's perception zone: bearings, sight through obstacles, hearing, and the levels that decide
// between chase and flight.
#include "animals/AnimalField.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Bearings, ClockWiseAndPerpendicularFollowTheGroundPlaneSeenFromAbove) {
    const Vec3 origin(0.0f);
    const Vec3 ahead(0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(BehaviorZone::ClockWise(origin, ahead, Vec3(1.0f, 5.0f, 0.5f))); // +x lies clockwise of +z
    EXPECT_FALSE(BehaviorZone::ClockWise(origin, ahead, Vec3(-1.0f, 0.0f, 0.5f)));
    EXPECT_FALSE(BehaviorZone::ClockWise(origin, ahead, Vec3(0.0f, 0.0f, 3.0f))) << "on the line";
    EXPECT_EQ(BehaviorZone::PerpendicularVector(Vec3(1.0f, 2.0f, 3.0f)), Vec3(-3.0f, 2.0f, 1.0f));
}

// One wild animal standing still at the origin of a quiet corner of the field, facing +z, its zone
// widened so that everything placed for a test is inside it.
class Perception : public ::testing::Test {
public:
    Perception() {
        watcher = field.Wild("Large", CornerX, CornerZ);
        AnimalField::Freeze(*watcher);
        zone = watcher->behaviorZone->GetComponent<BehaviorZone>();
        watcher->behaviorZone->GetComponent<SphereCollider>()->SetRadius(9.0f);
        field.world.Frames(2);
        zone->LookFromEye();
        eye = zone->EyePosition();
    }

    // A bar of scenery (layer 0, standing at height 1) at `distance` from the eye along the bearing.
    Collider& Obstacle(float bearing, float distance) {
        SceneObject* post = SceneObject::Create("Post");
        post->SetPosition(AlongBearing(bearing, distance));
        auto* box = post->AddComponent<BoxCollider>();
        box->SetSize(Vec3(0.2f));
        return *box;
    }
    // Whatever the bearing, 90 is straight ahead (+z) and below 90 lies to the left (-x).
    Vec3 AlongBearing(float bearing, float distance) const {
        const float radians = (bearing - 90.0f) * Maths::Deg2Rad;
        return Vec3(eye.x + std::sin(radians) * distance, 1.0f, eye.z + std::cos(radians) * distance);
    }
    // The distance from the eye at which a bar two units wide spans `degrees` of view.
    static float DistanceForSpan(float degrees) { return 1.0f / std::tan(degrees / 2.0f * Maths::Deg2Rad); }

    static constexpr float CornerX = 9.0f;
    static constexpr float CornerZ = -12.0f;
    AnimalField field;
    Animal* watcher = nullptr;
    BehaviorZone* zone = nullptr;
    Vec3 eye{0.0f};
};

TEST_F(Perception, EyeStandsAheadOfTheBodyAtTheHeightOfItsBoxCentre) {
    EXPECT_NEAR(eye.z - watcher->animalCharacter->Position().z, 0.5f, 1e-4f);
    EXPECT_NEAR(eye.y, watcher->animalCharacter->Position().y, 1e-4f);
}

TEST_F(Perception, NearerObstaclesHideTheBearingsTheyCover) {
    // A candidate straight ahead spanning bearings 80 to 100.
    SceneObject* candidate = SceneObject::Create("Candidate");
    candidate->layer = Layers::TameAnimal; // not scenery: it never hides itself
    candidate->SetPosition(AlongBearing(90.0f, DistanceForSpan(20.0f)));
    Collider& target = *candidate->AddComponent<BoxCollider>();
    float left = 0.0f;
    float right = 0.0f;
    zone->Calculate(target, left, right);
    EXPECT_NEAR(left, 80.0f, 0.01f);
    EXPECT_NEAR(right, 100.0f, 0.01f);
    EXPECT_TRUE(zone->CanSee(target));

    struct Case {
        const char* what;
        float from;
        float to;
        float distanceShare; // of the candidate's distance
        bool seen;
    };
    const Case cases[] = {
        {"70 to 110 in front hides it all", 70.0f, 110.0f, 0.5f, false},
        {"70 to 95 leaves 96 to 100", 70.0f, 95.0f, 0.75f, true},
        {"100 to 130 leaves 80 to 99", 100.0f, 130.0f, 0.9f, true},
        {"70 to 110 farther away hides nothing", 70.0f, 110.0f, 1.3f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bar's distance is set by its span; it is then moved along its middle bearing only when it
        // must stand beyond the candidate, where any span does.
        const float middle = (c.from + c.to) / 2.0f;
        float distance = DistanceForSpan(c.to - c.from);
        const float candidateDistance = DistanceForSpan(20.0f);
        if (c.distanceShare > 1.0f) {
            distance = candidateDistance * c.distanceShare;
        }
        Collider& post = Obstacle(middle, distance);
        field.world.Frames(2); // the physics step tells the zone it came in
        ASSERT_EQ(zone->ObstacleCount(), 1);
        if (c.distanceShare <= 1.0f) {
            float from = 0.0f;
            float to = 0.0f;
            zone->Calculate(post, from, to);
            EXPECT_NEAR(from, c.from, 0.6f);
            EXPECT_NEAR(to, c.to, 0.6f);
        }
        EXPECT_EQ(zone->CanSee(target), c.seen);
        DestroyImmediate(post.Object());
        field.world.Frames(2);
    }
}

TEST_F(Perception, PointsBehindTheAnimalFallOnTheEdgesOfTheView) {
    SceneObject* behind = SceneObject::Create("Behind");
    behind->SetPosition(AlongBearing(90.0f, -3.0f) + Vec3(0.3f, 0.0f, 0.0f));
    float left = 0.0f;
    float right = 0.0f;
    zone->Calculate(*behind->AddComponent<BoxCollider>(), left, right);
    EXPECT_TRUE((left == 0.0f || left == 180.0f) && (right == 0.0f || right == 180.0f))
        << left << " " << right;
}

// One frozen animal watching one frozen candidate: what does it do within two seconds?
class Decisions : public ::testing::Test {
public:
    AnimalField field;

    struct Reaction {
        bool reacted = false;
        bool chases = false;
    };
    Reaction Watch(Animal& watcher) {
        field.world.GameSeconds(2.0);
        return {static_cast<bool>(watcher.target), watcher.IsSeek()};
    }
};

TEST_F(Decisions, LevelsDecideBetweenChaseAndFlight) {
    struct Case {
        const char* what;
        bool watcherWild;
        int watcherLevel;
        int candidate; // layer of the candidate: a tame or wild animal, or the farmer
        int candidateLevel;
        bool candidateDead;
        bool reacts;
        bool chases;
    };
    const Case cases[] = {
        {"wild 3 sees tame 3: attacks", true, 3, Layers::TameAnimal, 3, false, true, true},
        {"wild 2 sees tame 3: flees", true, 2, Layers::TameAnimal, 3, false, true, false},
        {"tame 3 sees wild 3: flees", false, 3, Layers::WildAnimal, 3, false, true, false},
        {"tame 3 sees wild 2: chases", false, 3, Layers::WildAnimal, 2, false, true, true},
        {"wild 1 sees the farmer: flees", true, 1, Layers::Farmer, 2, false, true, false},
        {"wild 2 sees the farmer: attacks", true, 2, Layers::Farmer, 2, false, true, true},
        {"tame ignores the farmer", false, 4, Layers::Farmer, 2, false, false, false},
        {"a dead tame animal is ignored", true, 3, Layers::TameAnimal, 1, true, false, false},
    };
    const char* sizes[] = {"", "Small", "Medium", "Large", "Huge"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The watcher 1.5 in front of where the candidate stands, both far from anything else.
        const float x = c.candidate == Layers::Farmer ? 0.0f : 9.0f;
        Animal* watcher = c.watcherWild ? field.Wild(sizes[c.watcherLevel], x, -1.5f)
                                        : field.Tame("Cow", c.watcherLevel, x, -1.5f);
        AnimalField::Freeze(*watcher, Vec3(0.0f, 0.0f, 1.0f));
        Animal* other = nullptr;
        if (c.candidate == Layers::Farmer) {
            field.PlaceFarmer(0.0f, 0.0f);
        } else {
            other = c.candidate == Layers::WildAnimal ? field.Wild(sizes[c.candidateLevel], x, 0.0f)
                                                      : field.Tame("Pig", c.candidateLevel, x, 0.0f);
            AnimalField::Freeze(*other, Vec3(0.0f, 0.0f, 1.0f));
            AnimalField::Blind(*other);
            if (c.candidateDead) {
                other->currentHealth = 0.0f;
            }
        }
        const Reaction reaction = Watch(*watcher);
        EXPECT_EQ(reaction.reacted, c.reacts);
        if (c.reacts) {
            EXPECT_EQ(reaction.chases, c.chases);
            EXPECT_EQ(watcher->behaviorZone->GetComponent<BehaviorZone>()->active, c.chases)
                << "a flight rests the zone";
        }
        DestroyImmediate(watcher->Object());
        if (other != nullptr) {
            DestroyImmediate(other->Object());
        }
    }
}

TEST_F(Decisions, OnlyAMovingCandidateIsHeardBehind) {
    Animal* wolf = field.Wild("Large", 9.0f, 0.0f);
    Animal* lamb = field.Tame("Sheep", 1, 9.0f, -1.5f); // behind the wolf
    AnimalField::Freeze(*wolf, Vec3(0.0f, 0.0f, 1.0f));
    AnimalField::Freeze(*lamb, Vec3(1.0f, 0.0f, 0.0f));
    AnimalField::Blind(*lamb);
    EXPECT_FALSE(Watch(*wolf).reacted) << "a still lamb behind it is not noticed";

    lamb->pathAgent->SetVelocity(Vec3(0.25f, 0.0f, 0.0f)); // walking slowly across behind it
    const Reaction heard = Watch(*wolf);
    EXPECT_TRUE(heard.reacted);
    EXPECT_TRUE(heard.chases);
    EXPECT_EQ(wolf->target.Get(), lamb->animalCharacter.Get());
}

TEST_F(Decisions, ConstructionIsChasedWhenSeenNeverWhenBehind) {
    for (const bool behind : {true, false}) {
        SCOPED_TRACE(behind ? "behind" : "in front");
        SceneObject* wall = field.Construction(9.0f, behind ? -1.5f : 1.5f, 1.0f);
        Animal* wolf = field.Wild("Medium", 9.0f, 0.0f);
        AnimalField::Freeze(*wolf, Vec3(0.0f, 0.0f, 1.0f));
        const Reaction reaction = Watch(*wolf);
        EXPECT_EQ(reaction.reacted, !behind);
        EXPECT_EQ(wolf->target.Get(), behind ? nullptr : wall);
        DestroyImmediate(wolf->Object());
        DestroyImmediate(wall->Parent());
    }
}

TEST_F(Decisions, AChaseSwitchesOnlyToANearerCandidate) {
    Animal* wolf = field.Wild("Large", 9.0f, 0.0f);
    AnimalField::Freeze(*wolf, Vec3(0.0f, 0.0f, 1.0f));
    Animal* first = field.Tame("Sheep", 1, 9.0f, 3.0f);
    Animal* second = field.Tame("Pig", 1, 9.8f, 3.4f); // 3.5 away
    for (Animal* sheep : {first, second}) {
        AnimalField::Freeze(*sheep, Vec3(0.0f, 0.0f, 1.0f));
        AnimalField::Blind(*sheep);
    }
    wolf->Seek(first->animalCharacter.Get());
    Watch(*wolf);
    EXPECT_EQ(wolf->target.Get(), first->animalCharacter.Get()) << "a candidate farther than the target";

    AnimalField::Place(*second, 9.8f, 2.4f); // now 2.5 away
    AnimalField::Freeze(*second, Vec3(0.0f, 0.0f, 1.0f));
    Watch(*wolf);
    EXPECT_EQ(wolf->target.Get(), second->animalCharacter.Get());
}

} // namespace
