#pragma once

#include "core/Maths.h"
#include "core/Result.h"
#include "platform/navigation/NavMeshSettings.h"
#include "platform/scene/Backend.h"

#include <memory>
#include <vector>

class PathAgent;
class NavMeshObstacle;
class NavMeshBuilder;
namespace nav {
class AgentCrowd;
}

// The navigation facility: the scene's navigation mesh, the queries on it, the path agents and the
// carved obstacles. After the every-frame callbacks it cuts moved obstacles into the mesh, places new
// agents and moves every agent one frame along its path, writing its object's position and rotation.
//
// The mesh is built in the grid frame of the map (see NavMeshBuilder) and everything here speaks world
// space; the turn between the two is applied at this boundary.
class NavigationWorld final : public EngineModule {
public:
    NavigationWorld();
    ~NavigationWorld() override;
    NavigationWorld(const NavigationWorld&) = delete;
    NavigationWorld& operator=(const NavigationWorld&) = delete;

    int Order() const override { return 100; }

    // The facility of the running engine, made on first use; none without an engine.
    static NavigationWorld* Current();

    // Builds the whole mesh from solid boxes, in the frame of a grid turned `gridYawDegrees` about the
    // vertical axis. Every agent is placed again; obstacles are cut again.
    core::Status Build(const std::vector<NavBox>& boxes, float gridYawDegrees,
                       const NavMeshSettings& settings);
    // Brings the mesh up to the boxes now in the scene, comparing them with those of the last build and
    // updates by their source: a new box that only blocks is carved into the tiles under it, and a box
    // that went, moved or makes ground has those tiles made again. Builds from scratch without a mesh.
    core::Status Update(const std::vector<NavBox>& boxes);
    // Drops the mesh; agents stand still until the next build.
    void Clear();

    bool HasMesh() const;
    // A build has run since the scene loaded (its mesh may still be empty: no ground yet).
    bool IsBuilt() const;
    float GridYawDegrees() const;
    const NavMeshSettings& Settings() const;
    int TileCount() const;
    int PolygonCount() const;
    // The ground area the polygons cover, in square units.
    double WalkableArea() const;

    // The nearest point of the mesh to `point` within `halfExtents` (world axes turned with the grid).
    bool SamplePosition(const Vec3& point, const Vec3& halfExtents, Vec3& nearest) const;

    enum class PathStatus { Complete, Partial, Invalid };
    // The turning points of the shortest path from `from` to `to` (both taken to the nearest point of the
    // mesh). Partial: `to` cannot be reached and the path ends at the reachable point nearest it.
    PathStatus CalculatePath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) const;

    int AgentCount() const;

    // One frame of the facility, as the engine runs it after the every-frame callbacks: moved obstacles
    // are cut again and every agent moves `seconds` along its way (none while `seconds` is 0).
    void Step(float seconds);

private:
    friend class PathAgent;
    friend class NavMeshObstacle;
    friend class NavMeshBuilder;

    void AfterUpdate() override;
    void SceneUnloaded() override;

    int AddAgent(PathAgent& agent);
    int AddObstacle(NavMeshObstacle& obstacle);
    void RemoveObstacle(int slot);
    // The builder whose scene rules made the mesh: asked to update it when carving obstacles come or go,
    // since they decide which construction boxes are solid.
    void WatchBuilder(NavMeshBuilder& builder);
    nav::AgentCrowd& Agents();

    struct Impl;
    std::unique_ptr<Impl> impl;
};
