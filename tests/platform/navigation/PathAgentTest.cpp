#include "platform/navigation/PathAgent.h"

#include "NavTestGround.h"
#include "platform/navigation/NavigationWorld.h"
#include "platform/scene/SceneObject.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

// The crowd frame worked out here is the native build's: the browser's crowd always runs its own.
#ifndef __EMSCRIPTEN__
#include "platform/navigation/detail/AgentCrowd.h"
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

HeadlessWorld::Options Options() {
    return {.registerContent = false, .frameSeconds = 1.0 / 60.0};
}

PathAgent* MakeAgent(const Vec3& position, float speed = 3.0f, float acceleration = 2.1474836e9f) {
    SceneObject* body = SceneObject::Create("Body");
    body->SetPosition(position);
    auto* agent = body->AddComponent<PathAgent>();
    agent->speed = speed;
    agent->angularSpeed = 360.0f;
    agent->acceleration = acceleration;
    agent->radius = 0.25f;
    agent->height = 0.1f;
    return agent;
}

float Horizontal(const Vec3& a, const Vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Distance across the ground from (x, z) to the rectangle [x0, x1] x [z0, z1].
float ToRectangle(const Vec3& p, float x0, float x1, float z0, float z1) {
    const float dx = std::max({x0 - p.x, 0.0f, p.x - x1});
    const float dz = std::max({z0 - p.z, 0.0f, p.z - z1});
    return std::hypot(dx, dz);
}

} // namespace

// A wall of raised tiles stands between start and goal, with a gap at one end. The agent goes through
// the gap, never into the wall, and stops on the goal facing the way it last walked, whether the map is
// laid along the world's axes or turned as the game turns it.
TEST(PathAgent, WalksAroundAWallToItsDestinationAndStopsThere) {
    for (const float yaw : {0.0f, 45.0f}) {
        SCOPED_TRACE(yaw);
        HeadlessWorld world(Options());
        NavTestGround ground(yaw);
        ground.Field(12, 12);
        for (int j = 0; j < 10; ++j) {
            ground.Tile(6, j, 1); // a cliff one unit high: not a step anyone climbs
        }
        ASSERT_TRUE(MakeBuilder()->BuildNavMesh());

        PathAgent* agent = MakeAgent(ground.At(3.0f, 3.0f, 0.0f));
        SceneObject* body = agent->Object();
        EXPECT_NEAR(body->Position().y, 1.0f, 0.06f) << "placed on the ground's top at once";
        const Vec3 goal = ground.At(9.0f, 3.0f);
        ASSERT_TRUE(agent->SetDestination(goal));
        EXPECT_TRUE(agent->HasPath());
        EXPECT_GT(agent->RemainingDistance(), 2.0f * (10.3f - 3.0f));

        float deepest = 0.0f;
        float nearestWall = 100.0f;
        const bool arrived = world.StepUntil(
            [&] {
                const Vec3 local = ground.Local(body->Position());
                deepest = std::max(deepest, local.z);
                nearestWall = std::min(nearestWall, ToRectangle(local, 6.0f, 7.0f, 0.0f, 10.0f));
                return !agent->HasPath();
            },
            20.0);
        ASSERT_TRUE(arrived);
        EXPECT_LT(Horizontal(body->Position(), goal), 0.05f);
        EXPECT_NEAR(body->Position().y, 1.0f, 0.06f);
        EXPECT_GT(deepest, 10.2f) << "through the gap";
        // The mesh keeps 0.3 clear of walls; rounding its outline at the cliff's corner may take a little.
        EXPECT_GT(nearestWall, 0.15f);
        EXPECT_EQ(agent->Velocity(), Vec3(0.0f));
        EXPECT_FLOAT_EQ(agent->RemainingDistance(), 0.0f);
        // The last leg runs down from the gap towards the goal (-z in the patch's frame).
        EXPECT_GT(glm::dot(body->Forward(), ground.Direction(Vec3(0.0f, 0.0f, -1.0f))), 0.7f);
        const Vec3 rest = body->Position();
        world.Frames(10);
        EXPECT_EQ(body->Position(), rest);
        EXPECT_EQ(agent->Velocity(), Vec3(0.0f));
    }
}

// The farmer sets a destination half a unit ahead of itself every frame; it must keep its full speed
// rather than creep up on a target that keeps moving away.
TEST(PathAgent, KeepsFullSpeedTowardsATargetRenewedJustAheadEveryFrame) {
    HeadlessWorld world(Options());
    NavTestGround ground(45.0f);
    ground.Field(20, 4);
    ASSERT_TRUE(MakeBuilder()->BuildNavMesh());
    PathAgent* agent = MakeAgent(ground.At(2.0f, 2.0f));
    SceneObject* body = agent->Object();
    const Vec3 ahead = ground.Direction(Vec3(1.0f, 0.0f, 0.0f));
    const Vec3 start = body->Position();
    for (int frame = 0; frame < 120; ++frame) {
        agent->SetDestination(body->Position() + ahead * 0.5f);
        world.Frames(1);
    }
    EXPECT_NEAR(Horizontal(body->Position(), start), 3.0f * 2.0f, 0.1f);
    EXPECT_NEAR(glm::length(agent->Velocity()), 3.0f, 0.01f);
    // With the joystick at rest the destination is the body's own position: it stands at once.
    agent->SetDestination(body->Position());
    world.Frames(1);
    EXPECT_EQ(agent->Velocity(), Vec3(0.0f));
}

// Zeroing the velocity halts the agent in that very frame, even with a gentle acceleration, and drops its
// path; being stopped instead brakes at the agent's acceleration and keeps the path for later.
TEST(PathAgent, ZeroVelocityHaltsAtOnceWhileStoppingBrakesAndResumes) {
    HeadlessWorld world(Options());
    NavTestGround ground;
    ground.Field(30, 4);
    ASSERT_TRUE(MakeBuilder()->BuildNavMesh());
    const float acceleration = 4.0f;

    PathAgent* halted = MakeAgent(ground.At(2.0f, 1.0f), 3.0f, acceleration);
    PathAgent* stopped = MakeAgent(ground.At(2.0f, 3.0f), 3.0f, acceleration);
    ASSERT_TRUE(halted->SetDestination(ground.At(28.0f, 1.0f)));
    ASSERT_TRUE(stopped->SetDestination(ground.At(28.0f, 3.0f)));
    world.GameSeconds(1.5);
    ASSERT_NEAR(glm::length(halted->Velocity()), 3.0f, 0.05f);

    halted->SetVelocity(Vec3(0.0f));
    stopped->isStopped = true;
    EXPECT_EQ(halted->Velocity(), Vec3(0.0f));
    EXPECT_FALSE(halted->HasPath());
    const Vec3 haltedAt = halted->Object()->Position();
    const Vec3 stoppedAt = stopped->Object()->Position();
    world.Frames(1);
    EXPECT_EQ(halted->Object()->Position(), haltedAt);
    EXPECT_GT(glm::length(stopped->Velocity()), 2.5f) << "braking takes time at 4 units/s²";
    world.GameSeconds(1.0);
    EXPECT_EQ(halted->Object()->Position(), haltedAt);
    EXPECT_EQ(halted->Velocity(), Vec3(0.0f));
    EXPECT_EQ(stopped->Velocity(), Vec3(0.0f));
    const float glide = Horizontal(stopped->Object()->Position(), stoppedAt);
    EXPECT_NEAR(glide, 3.0f * 3.0f / (2.0f * acceleration), 0.1f);
    EXPECT_TRUE(stopped->HasPath());

    stopped->isStopped = false;
    world.GameSeconds(1.0);
    EXPECT_GT(Horizontal(stopped->Object()->Position(), stoppedAt), glide + 1.0f);
    EXPECT_EQ(halted->Object()->Position(), haltedAt);
}

// An agent is put on the nearest ground when it is made; with none near it stands still, remembers its
// destination, and goes there once ground is built beneath it.
TEST(PathAgent, OffTheMeshItStandsStillUntilGroundAppears) {
    HeadlessWorld world(Options());
    NavTestGround ground(45.0f);
    ground.Field(6, 6);
    NavMeshBuilder* builder = MakeBuilder();
    ASSERT_TRUE(builder->BuildNavMesh());

    const Vec3 faraway = ground.At(30.5f, 30.5f, 0.0f);
    PathAgent* agent = MakeAgent(faraway);
    world.Frames(5);
    EXPECT_FALSE(agent->IsOnNavMesh());
    EXPECT_FALSE(agent->Warp(ground.At(40.0f, 40.0f)));
    EXPECT_FALSE(agent->SetDestination(ground.At(33.0f, 33.0f)));
    EXPECT_TRUE(agent->PathPending());
    world.Frames(30);
    EXPECT_EQ(agent->Object()->Position(), faraway);
    EXPECT_EQ(agent->Velocity(), Vec3(0.0f));

    for (int i = 28; i < 36; ++i) {
        for (int j = 28; j < 36; ++j) {
            ground.Tile(i, j, 0);
        }
    }
    ASSERT_TRUE(builder->UpdateNavMesh());
    world.Frames(1);
    EXPECT_TRUE(agent->IsOnNavMesh());
    EXPECT_FALSE(agent->PathPending());
    EXPECT_NEAR(agent->Object()->Position().y, 1.0f, 0.06f);
    ASSERT_TRUE(world.StepUntil([&] { return !agent->HasPath(); }, 5.0));
    EXPECT_LT(Horizontal(agent->Object()->Position(), ground.At(33.0f, 33.0f)), 0.05f);
}

// A destination off the ground (a hole, past the edge, round an inside corner) is taken to the nearest
// ground within two units across, exactly where the mesh's own nearest-point query puts it, whether that
// ground lies a hair away or nearly two units off; with none that near there is no path.
TEST(PathAgent, PlansToTheNearestGroundOfADestinationOffTheMesh) {
    HeadlessWorld world(Options());
    NavTestGround ground(45.0f);
    // An L of ground with a hole in its corner, so that near a destination the nearest ground may lie
    // straight across or round a corner.
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            if ((i < 3 || j < 3) && !(i == 1 && j == 1)) {
                ground.Tile(i, j, 0);
            }
        }
    }
    ASSERT_TRUE(MakeBuilder()->BuildNavMesh());
    NavigationWorld* navigation = NavigationWorld::Current();
    PathAgent* agent = MakeAgent(ground.At(1.5f, 5.5f));
    world.Frames(1);
    ASSERT_TRUE(agent->IsOnNavMesh());

    int near = 0;
    int far = 0;
    int none = 0;
    for (float x = -2.6f; x < 10.6f; x += 0.37f) {
        for (float z = -2.6f; z < 10.6f; z += 0.37f) {
            const Vec3 wanted = ground.At(x, z);
            Vec3 nearest;
            const bool sampled = navigation->SamplePosition(wanted, Vec3(2.0f, 5.0f, 2.0f), nearest);
            const bool planned = agent->SetDestination(wanted);
            ASSERT_EQ(planned, sampled) << x << ", " << z;
            if (!sampled) {
                ++none;
                continue;
            }
            const std::vector<Vec3> corners = agent->PathCorners();
            ASSERT_FALSE(corners.empty()) << x << ", " << z;
            EXPECT_LT(glm::length(corners.back() - nearest), 1e-4f) << x << ", " << z;
            const float off = Horizontal(wanted, nearest);
            near += off > 0.05f && off < 0.45f ? 1 : 0;
            far += off > 0.5f ? 1 : 0;
        }
    }
    // The scan met all three kinds of destination.
    EXPECT_GT(near, 10);
    EXPECT_GT(far, 10);
    EXPECT_GT(none, 10);
}

// Two agents walking head-on along one line keep apart as they pass, and both still arrive.
TEST(PathAgent, AgentsPassingHeadOnKeepApart) {
    HeadlessWorld world(Options());
    NavTestGround ground;
    ground.Field(16, 6);
    ASSERT_TRUE(MakeBuilder()->BuildNavMesh());
    PathAgent* east = MakeAgent(ground.At(2.0f, 3.0f));
    PathAgent* west = MakeAgent(ground.At(14.0f, 3.02f));
    ASSERT_TRUE(east->SetDestination(ground.At(14.0f, 3.0f)));
    ASSERT_TRUE(west->SetDestination(ground.At(2.0f, 3.0f)));
    float closest = 100.0f;
    const bool done = world.StepUntil(
        [&] {
            closest = std::min(closest, Horizontal(east->Object()->Position(), west->Object()->Position()));
            return !east->HasPath() && !west->HasPath();
        },
        20.0);
    EXPECT_TRUE(done);
    EXPECT_GT(closest, 0.4f) << "their radii add up to 0.5";
    EXPECT_LT(Horizontal(east->Object()->Position(), ground.At(14.0f, 3.0f)), 0.3f);
    EXPECT_LT(Horizontal(west->Object()->Position(), ground.At(2.0f, 3.0f)), 0.3f);
}

// The game moves a body itself now and then (a new round, a re-parented character): the agent takes up
// from where its object now stands instead of pulling it back.
TEST(PathAgent, FollowsItsObjectWhenTheGameMovesIt) {
    HeadlessWorld world(Options());
    NavTestGround ground;
    ground.Field(10, 10);
    ASSERT_TRUE(MakeBuilder()->BuildNavMesh());
    PathAgent* agent = MakeAgent(ground.At(1.5f, 1.5f));
    world.Frames(2);
    agent->Object()->SetPosition(ground.At(8.5f, 8.5f, 0.0f));
    world.Frames(1);
    EXPECT_LT(Horizontal(agent->Object()->Position(), ground.At(8.5f, 8.5f)), 1e-3f);
    EXPECT_NEAR(agent->Object()->Position().y, 1.0f, 0.06f);
    ASSERT_TRUE(agent->SetDestination(ground.At(8.5f, 2.5f)));
    ASSERT_TRUE(world.StepUntil([&] { return !agent->HasPath(); }, 5.0));
    EXPECT_LT(Horizontal(agent->Object()->Position(), ground.At(8.5f, 2.5f)), 0.05f);
}

// The game's animals walk a body under their own root object, which may stand turned and may be moved
// as a whole: the body is still written where the agent walks in the world, turned to face its way.
TEST(PathAgent, ABodyUnderATurnedParentMovedMidWayStillWalksAndFacesItsWay) {
    HeadlessWorld world(Options());
    NavTestGround ground;
    ground.Field(16, 16);
    ASSERT_TRUE(MakeBuilder()->BuildNavMesh());
    SceneObject* root = SceneObject::Create("Animal");
    root->SetPosition(ground.At(2.0f, 2.0f));
    root->SetEulerAngles(Vec3(0.0f, 90.0f, 0.0f));
    PathAgent* agent = MakeAgent(ground.At(2.0f, 2.0f));
    SceneObject* body = agent->Object();
    body->SetParent(root, true);
    world.Frames(1);
    const Vec3 goal = ground.At(12.0f, 4.0f);
    ASSERT_TRUE(agent->SetDestination(goal));
    world.GameSeconds(0.5);
    // The whole animal is shifted: its body is taken up from there and still heads for the goal.
    root->SetPosition(root->Position() + Vec3(0.0f, 0.0f, 3.0f));
    const Vec3 shifted = body->Position();
    world.Frames(1);
    EXPECT_LT(Horizontal(body->Position(), shifted), 0.1f);
    int frames = 0;
    const bool arrived = world.StepUntil(
        [&] {
            // Every frame the body faces the way it moves (it turns at 360 degrees a second, so once
            // turned from where its parent faced it keeps up with the path).
            const Vec3 moving = agent->Velocity();
            if (glm::length(moving) > 0.5f && ++frames > 30) {
                EXPECT_GT(glm::dot(body->Forward(), glm::normalize(moving)), 0.95f);
            }
            return !agent->HasPath();
        },
        10.0);
    ASSERT_TRUE(arrived);
    EXPECT_LT(Horizontal(body->Position(), goal), 0.05f);
    EXPECT_NEAR(body->Position().y, 1.0f, 0.06f);
}

// A wall raised across the way while the agent walks (constructions placed after it set off), and
// another one far off its way: it goes round the first through the gap left, never through it, and
// still arrives.
TEST(PathAgent, GoesRoundAWallRaisedAcrossItsWayWhileWalking) {
    HeadlessWorld world(Options());
    NavTestGround ground(45.0f);
    ground.Field(14, 14);
    NavMeshBuilder* builder = MakeBuilder();
    ASSERT_TRUE(builder->BuildNavMesh());
    PathAgent* agent = MakeAgent(ground.At(2.5f, 5.5f), 2.0f);
    const Vec3 goal = ground.At(11.5f, 5.5f);
    ASSERT_TRUE(agent->SetDestination(goal));
    world.Frames(20);
    ASSERT_LT(ground.Local(agent->Object()->Position()).x, 5.0f) << "still short of the wall";
    for (int j = 2; j < 14; ++j) {
        ground.Construction(7, j); // the gap is at z < 2
    }
    ground.Construction(2, 12); // off the way: changes tiles the path does not cross
    ASSERT_TRUE(builder->UpdateNavMesh());

    float nearestWall = 100.0f;
    const bool arrived = world.StepUntil(
        [&] {
            nearestWall = std::min(
                nearestWall, ToRectangle(ground.Local(agent->Object()->Position()), 7.0f, 8.0f, 2.0f, 14.0f));
            return !agent->HasPath();
        },
        20.0);
    ASSERT_TRUE(arrived);
    EXPECT_GT(nearestWall, 0.2f);
    EXPECT_LT(Horizontal(agent->Object()->Position(), goal), 0.05f);
}

#ifndef __EMSCRIPTEN__
namespace {

// A crowded few seconds: a bunch walking to one point (more neighbours than an agent keeps), two agents
// placed on the same spot, one driven into a raised wall and along it, one standing in the bunch's way,
// and a wall raised across the field half-way through. Every agent's place and velocity, every frame,
// bit for bit.
std::vector<std::uint32_t> CrowdedTrace(bool byCrowdAlways) {
    nav::AgentCrowd::MoveByCrowdAlways(byCrowdAlways);
    std::vector<std::uint32_t> trace;
    {
        HeadlessWorld world(Options());
        NavTestGround ground(30.0f);
        ground.Field(14, 10);
        for (int j = 0; j < 4; ++j) {
            ground.Tile(10, j, 1);
        }
        NavMeshBuilder* builder = MakeBuilder();
        EXPECT_TRUE(builder->BuildNavMesh());
        std::vector<PathAgent*> agents;
        for (int i = 0; i < 9; ++i) {
            PathAgent* agent = MakeAgent(
                ground.At(2.0f + 0.3f * static_cast<float>(i % 3), 4.0f + 0.3f * static_cast<float>(i / 3)),
                2.5f, 6.0f);
            agent->SetDestination(ground.At(9.0f, 5.0f));
            agents.push_back(agent);
        }
        agents.push_back(MakeAgent(ground.At(6.0f, 4.7f)));
        PathAgent* driven = MakeAgent(ground.At(8.0f, 1.5f), 3.0f, 8.0f);
        agents.push_back(driven);
        const auto record = [&] {
            for (const PathAgent* agent : agents) {
                const Vec3 at = agent->Object()->Position();
                const Vec3 velocity = agent->Velocity();
                for (float value : {at.x, at.y, at.z, velocity.x, velocity.z}) {
                    trace.push_back(std::bit_cast<std::uint32_t>(value));
                }
            }
        };
        for (int frame = 0; frame < 240; ++frame) {
            driven->SetVelocity(ground.Direction(Vec3(2.0f, 0.0f, frame < 120 ? 0.4f : -0.4f)));
            if (frame == 10) {
                // Placed once the crowd is under way, on one spot: pushed apart across their way.
                for (int i = 0; i < 2; ++i) {
                    agents.push_back(MakeAgent(ground.At(4.0f, 8.0f)));
                    agents.back()->SetDestination(ground.At(12.0f, 8.5f));
                }
            }
            if (frame == 100) {
                for (int j = 3; j < 10; ++j) {
                    ground.Construction(7, j);
                }
                EXPECT_TRUE(builder->UpdateNavMesh());
            }
            world.Frames(1);
            record();
        }
    }
    nav::AgentCrowd::MoveByCrowdAlways(false);
    return trace;
}

} // namespace

// The crowd's frame as worked out here skips only work whose result cannot change: agents bunching,
// standing on one another, sliding along walls and meeting a changed mesh move exactly as the crowd's
// own update moves them.
TEST(PathAgent, CrowdFrameMovesAgentsExactlyAsTheCrowdsOwnUpdate) {
    const std::vector<std::uint32_t> own = CrowdedTrace(false);
    const std::vector<std::uint32_t> crowds = CrowdedTrace(true);
    ASSERT_EQ(own.size(), crowds.size());
    const auto differs = std::mismatch(own.begin(), own.end(), crowds.begin());
    EXPECT_TRUE(differs.first == own.end())
        << "first difference at value " << (differs.first - own.begin()) << " of " << own.size();
}
#endif
