#pragma once

#include "constructions/Defense.h"

#include <array>

// A wall piece. Each one looks at its four grid neighbours and shows a straight segment running
// along them, or a post.
class Wall final : public Defense {
public:
    static constexpr const char* TemplatePath = "Construction/Defense/Wall/Wall";
    static constexpr const char* SegmentPrefix = "Construction/Defense/Wall/Wall";
    static constexpr const char* PostPrefix = "Construction/Defense/Wall/BaseWall";

    // Every resource path a wall loads, with its kind: a defence's, the wall and each level's
    // segment and post.
    static std::vector<ResourceUse> ResourceUses();

    // The four grid neighbours of a tile of the map, which is turned 45 degrees about y.
    static const std::array<Vec3, 4> NeighbourOffsets;

    // The joining; `isBase` when this wall is the one being completed.
    void UpdateWall(bool isBase);
    // Picks the straight segment or the post for these neighbour slots, and sets `rotationFix`.
    SceneObject* ChooseWall(const std::array<Wall*, 4>& wall);
    static bool Compare(const Vec3& a, const Vec3& b);

    void Spawn() override;
    void Destroy() override;
    void Upgrade() override;

    bool RotationFix() const { return rotationFix; }

protected:
    void OnEndDrag(PointerEvent& eventData) override;
    void UpgradeModel() override { UpdateWall(false); }

private:
    Sequence StructureSequence();
    std::array<Wall*, 4> FindNeighbours() const;

    bool rotationFix = false;
};
