// The procedural map, built the way a round start builds it.
#include "app/MapTool.h"
#include "core/Random.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Rendering.h"
#include "platform/scene/SceneObject.h"
#include "round/Gameplay.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Cell = std::pair<float, float>;

// What stands on one x/z cell. treeFloor stays -1 without a tree, and with several trees the last
// one read wins, so it is meaningful only when trees is 1.
struct Column {
    std::vector<int> floors; // in placement order
    int trees = 0;
    int treeFloor = -1;
};

// Groups tiles and trees by their exact x/z position. A tree over a cell without a tile still
// creates a column, one with empty floors, and the assertion on empty floors in the column test
// catches that.
std::map<Cell, Column> Columns(const nlohmann::ordered_json& map) {
    std::map<Cell, Column> columns;
    for (const auto& tile : map["tiles"]) {
        columns[{tile["x"].get<float>(), tile["z"].get<float>()}].floors.push_back(tile["floor"].get<int>());
    }
    for (const auto& tree : map["trees"]) {
        Column& column = columns[{tree["x"].get<float>(), tree["z"].get<float>()}];
        column.trees += 1;
        column.treeFloor = tree["floor"].get<int>();
    }
    return columns;
}

// Both coordinates must lie within 4 of the origin, edges included: (4, -4) is protected, (5, 0)
// is not.
bool Protected(const Cell& cell) {
    return std::abs(cell.first) <= 4.0f && std::abs(cell.second) <= 4.0f;
}

// The water cells grouped into 4-connected patches.
std::vector<int> WaterPatchSizes(const nlohmann::ordered_json& map) {
    // Neighbours are found by adding or subtracting 1 and looking the result up by exact float
    // equality. This relies on cells spaced by exactly 1, at coordinates that a float holds
    // without rounding.
    std::set<Cell> water;
    for (const auto& cell : map["water"]) {
        water.insert({cell["x"].get<float>(), cell["z"].get<float>()});
    }
    std::vector<int> sizes;
    std::set<Cell> seen;
    for (const Cell& start : water) {
        // The cell was already counted in the patch of an earlier start.
        if (seen.contains(start)) {
            continue;
        }
        int size = 0;
        std::vector<Cell> open{start};
        // Cells are marked when they are pushed, not when they are popped. Otherwise two
        // neighbours could both push the same cell and size would count it twice.
        seen.insert(start);
        while (!open.empty()) {
            const Cell cell = open.back();
            open.pop_back();
            ++size;
            const Cell next[4] = {{cell.first + 1, cell.second},
                                  {cell.first - 1, cell.second},
                                  {cell.first, cell.second + 1},
                                  {cell.first, cell.second - 1}};
            for (const Cell& n : next) {
                if (water.contains(n) && !seen.contains(n)) {
                    seen.insert(n);
                    open.push_back(n);
                }
            }
        }
        sizes.push_back(size);
    }
    return sizes;
}

// No test uses world by name. As a fixture member it is built before each test body and destroyed
// after it, so every test runs inside a world of its own.
class MapTest : public ::testing::Test {
protected:
    HeadlessWorld world;
};

TEST_F(MapTest, DivisorListsKeepTheirOrderAndPairs) {
    // 1 comes first without its partner 12; then each divisor up to the root is followed by its
    // partner, 2 with 6 and 3 with 4. A square root pairs with itself, so 4 gives 2 twice, and a
    // prime leaves just 1.
    EXPECT_EQ(Gameplay::FindDivisor(12), (std::vector<int>{1, 2, 6, 3, 4}));
    EXPECT_EQ(Gameplay::FindDivisor(4), (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(Gameplay::FindDivisor(7), (std::vector<int>{1}));
    EXPECT_EQ(Gameplay::FindDivisor(1), (std::vector<int>{1}));
    EXPECT_EQ(Gameplay::FindDivisor(50), (std::vector<int>{1, 2, 25, 5, 10}));
}

TEST_F(MapTest, WidthsComeFromTheDivisorsNearTheSquareRoot) {
    struct Case {
        int area;
        std::set<int> widths;
    };
    // For 300 the square root is about 17.3: the divisors 10, 12 and 15 may be drawn, while 6 is
    // too small and 20 is above the root. For 100 the root itself, 10, is allowed.
    const Case cases[] = {
        {50, {5}},
        {100, {5, 10}},
        {200, {8, 10}},
        {300, {10, 12, 15}},
        // Round 157: nothing between the roots, so the largest divisor below the square root.
        {7850, {50}},
    };
    Gameplay gameplay;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        std::set<int> drawn;
        // The drawn widths must match the set exactly, so a width outside it fails and so does one
        // that never turns up. Fixed seeds make the result repeatable.
        for (unsigned seed = 0; seed < 60; ++seed) {
            Random::Seed(seed);
            drawn.insert(gameplay.GenerateWidth(c.area));
        }
        EXPECT_EQ(drawn, c.widths);
    }
}

TEST_F(MapTest, EveryRoundGetsAWidthThatDividesItsArea) {
    Gameplay gameplay;
    for (int round = 1; round <= 600; ++round) {
        const int area = round * 50;
        const int width = gameplay.GenerateWidth(area);
        // A fatal check, because a width of zero would make the remainder below divide by zero.
        ASSERT_GT(width, 0) << round;
        ASSERT_EQ(area % width, 0) << round;
        // The width is never the longer side: for area 50 a width of 5 passes, since 25 is at most
        // 50, but 10 would not.
        ASSERT_LE(width * width, area) << round;
    }
}

TEST_F(MapTest, TheZoneRoundTheOriginStaysFlatDryAndFree) {
    for (int round : {1, 2, 5, 12}) {
        for (unsigned seed = 0; seed < 12; ++seed) {
            SCOPED_TRACE(testing::Message() << "round " << round << " seed " << seed);
            const nlohmann::ordered_json map = BuildMapDescription(round, seed);
            const auto columns = Columns(map);
            // These are indices into map["tiles"], not positions, so the cell of a land has to be
            // looked up through its tile.
            std::set<int> lands(map["lands"].begin(), map["lands"].end());
            int protectedCells = 0;
            for (const auto& [cell, column] : columns) {
                if (Protected(cell)) {
                    ++protectedCells;
                    EXPECT_EQ(column.floors, std::vector<int>{0});
                    EXPECT_EQ(column.trees, 0);
                }
            }
            // The loop over columns cannot see a cell that has neither tile nor tree, so water
            // inside the zone needs this check of its own.
            for (const auto& cell : map["water"]) {
                EXPECT_FALSE(Protected({cell["x"].get<float>(), cell["z"].get<float>()}));
            }
            // Every protected ground tile is free land.
            const auto& tiles = map["tiles"];
            int protectedLands = 0;
            for (int index : lands) {
                if (Protected({tiles[index]["x"].get<float>(), tiles[index]["z"].get<float>()})) {
                    ++protectedLands;
                }
            }
            // Each protected column is expected to hold a single tile and lands is a set without
            // repeats, so equal counts mean that every protected tile is free land.
            EXPECT_EQ(protectedLands, protectedCells);
            // Without this, a map with no cell near the origin would pass all the checks above
            // without testing anything.
            EXPECT_GT(protectedCells, 0);
        }
    }
}

TEST_F(MapTest, BudgetsAreNeverExceededAndAccountForWhatWasBuilt) {
    for (int round : {1, 3, 10, 30}) {
        for (unsigned seed = 0; seed < 8; ++seed) {
            SCOPED_TRACE(testing::Message() << "round " << round << " seed " << seed);
            const nlohmann::ordered_json map = BuildMapDescription(round, seed);
            const int area = round * 50;
            EXPECT_EQ(map["width"].get<int>() * map["length"].get<int>(), area);
            EXPECT_GE(map["waterValue"].get<int>(), 0);
            EXPECT_GE(map["cliffValue"].get<int>(), 0);
            EXPECT_GE(map["treeValue"].get<int>(), 0);
            int cliffs = 0;
            for (const auto& tile : map["tiles"]) {
                // Counting floor 1 alone counts each raised column once, so a cliff costs one unit
                // of the budget however high it rises.
                cliffs += tile["floor"].get<int>() == 1 ? 1 : 0;
            }
            // What each build spent is exactly what its budget lost.
            EXPECT_EQ(static_cast<int>(map["trees"].size()), area / 4 - map["treeValue"].get<int>());
            // The integer divisions round down and have to match the way the budgets are set.
            // Round 3 has 150 cells, which gives 37 trees, 15 cliffs and 22 water cells to spend.
            EXPECT_EQ(cliffs, area / 10 - map["cliffValue"].get<int>());
            EXPECT_EQ(static_cast<int>(map["water"].size()), area * 15 / 100 - map["waterValue"].get<int>());
        }
    }
}

TEST_F(MapTest, ColumnsRiseToFloorFourAtMostAndTreesCrownThem) {
    for (int round : {1, 4, 10, 30}) {
        for (unsigned seed = 0; seed < 8; ++seed) {
            SCOPED_TRACE(testing::Message() << "round " << round << " seed " << seed);
            const nlohmann::ordered_json map = BuildMapDescription(round, seed);
            const auto columns = Columns(map);
            std::set<Cell> water;
            for (const auto& cell : map["water"]) {
                water.insert({cell["x"].get<float>(), cell["z"].get<float>()});
            }
            for (const auto& [cell, column] : columns) {
                // Fatal, because back() is called on this list further down.
                ASSERT_FALSE(column.floors.empty());
                EXPECT_FALSE(water.contains(cell));
                // A ground tile, then one tile a floor, placed from the bottom up.
                for (std::size_t f = 0; f < column.floors.size(); ++f) {
                    EXPECT_EQ(column.floors[f], static_cast<int>(f));
                }
                // Five tiles are the ground at floor 0 and the floors 1 to 4.
                EXPECT_LE(column.floors.size(), 5u);
                EXPECT_LE(column.trees, 1);
                if (column.trees == 1) {
                    EXPECT_EQ(column.treeFloor, column.floors.back()); // on the top tile
                    // A column that reaches floor 4 therefore carries no tree.
                    EXPECT_LE(column.treeFloor, 3);
                }
            }
        }
    }
}

TEST_F(MapTest, FreeLandIsExactlyTheGroundThatCarriesNothing) {
    for (unsigned seed = 0; seed < 6; ++seed) {
        SCOPED_TRACE(seed);
        const nlohmann::ordered_json map = BuildMapDescription(10, seed);
        const auto columns = Columns(map);
        std::set<int> expected;
        const auto& tiles = map["tiles"];
        for (int i = 0; i < static_cast<int>(tiles.size()); ++i) {
            const Column& column = columns.at({tiles[i]["x"].get<float>(), tiles[i]["z"].get<float>()});
            // The ground tile under a cliff also has floor 0, so the height of its column has to
            // be checked as well: floors {0, 1} is not free land.
            if (tiles[i]["floor"].get<int>() == 0 && column.floors.size() == 1 && column.trees == 0) {
                expected.insert(i);
            }
        }
        std::vector<int> lands(map["lands"].begin(), map["lands"].end());
        // Checked on the vector, because the set built on the next line sorts its elements and
        // would hide a wrong order.
        EXPECT_TRUE(std::is_sorted(lands.begin(), lands.end())); // placement order
        EXPECT_EQ(std::set<int>(lands.begin(), lands.end()), expected);
    }
}

TEST_F(MapTest, WaterComesInPatchesOfAtLeastFourCells) {
    // Counted over all rounds and seeds, since a single map may have no water at all.
    int patches = 0;
    for (int round : {1, 2, 6, 10, 20}) {
        for (unsigned seed = 0; seed < 10; ++seed) {
            SCOPED_TRACE(testing::Message() << "round " << round << " seed " << seed);
            const nlohmann::ordered_json map = BuildMapDescription(round, seed);
            if (round == 1) {
                EXPECT_TRUE(map["water"].empty()); // the 5 x 10 map splits into pieces below 4 cells
            }
            for (int size : WaterPatchSizes(map)) {
                EXPECT_GE(size, 4);
                ++patches;
            }
        }
    }
    EXPECT_GT(patches, 0); // the maps above do have water
}

// The water rule on single blocks, away from the protected zone, with every eligible block made
// water: the number of water cells a block of width x length with `budget` gets.
int WaterCells(int width, int length, int budget) {
    // The component lives on a bare object and the block is generated directly, so width, length,
    // budget and probability are exactly the ones given here.
    SceneObject* holder = SceneObject::Create("Gameplay");
    Gameplay* gameplay = holder->AddComponent<Gameplay>();
    gameplay->CloneMap();
    gameplay->alphaLandName = gameplay->betaLandName = "Grass";
    gameplay->waterValue = budget;
    gameplay->waterProbability = 1.0f;
    gameplay->GenerateMap(width, length, Vec3(40.0f, 0.0f, 40.0f), 0);
    // Water cells are the cells left without a tile. This count works only while no cell holds
    // more than one tile; a raised column would hide a water cell.
    const int tiles = gameplay->map->Find("StaticObjects/Lands")->ChildCount();
    // Cross-checks the count against the budget: a 4 x 4 block with 12 tiles has 4 water cells, so
    // a budget of 4 must have dropped to 0.
    EXPECT_EQ(gameplay->waterValue, budget - (width * length - tiles));
    // The map is reached through the component, so it has to be destroyed before the holder that
    // owns the component.
    DestroyImmediate(gameplay->map.Get());
    DestroyImmediate(holder);
    return width * length - tiles;
}

TEST_F(MapTest, OnlyBlocksOfFourCellsWithinTheBudgetBecomeWater) {
    EXPECT_EQ(WaterCells(2, 2, 10), 4);
    EXPECT_EQ(WaterCells(2, 2, 3), 0) << "over the budget";
    EXPECT_EQ(WaterCells(1, 3, 10), 0) << "three cells are too few";
    EXPECT_EQ(WaterCells(3, 1, 10), 0);
    // A 4 x 4 block over a budget of 4 cannot be water, but one of its 2 x 2 quarters can.
    std::set<int> seen;
    // Whether a quarter becomes water depends on the random draws, so the results of many seeds
    // are collected. Both outcomes have to occur, and 8 would overspend the budget.
    for (unsigned seed = 0; seed < 40; ++seed) {
        Random::Seed(seed);
        seen.insert(WaterCells(4, 4, 4));
    }
    EXPECT_EQ(seen, (std::set<int>{0, 4}));
}

TEST_F(MapTest, TheSameSeedBuildsTheSameMap) {
    EXPECT_EQ(BuildMapDescription(10, 3), BuildMapDescription(10, 3));
    // Comparing just the tiles keeps a difference in some other field of the description from
    // satisfying this check.
    EXPECT_NE(BuildMapDescription(10, 3)["tiles"], BuildMapDescription(10, 4)["tiles"]);
}

TEST_F(MapTest, LandsAndTreesTurnWithTheStaticObjects) {
    SceneObject* holder = SceneObject::Create("Gameplay");
    Gameplay* gameplay = holder->AddComponent<Gameplay>();
    // The round must be set before SetMapBudgets, which derives the area from it: round 2 gives
    // 100 cells.
    gameplay->round = 2;
    gameplay->CloneMap();
    gameplay->SetUpRound();
    gameplay->DrawLandNames();
    gameplay->SetMapBudgets();
    gameplay->BuildMap();
    const SceneObject* staticObjects = gameplay->map->Find("StaticObjects");
    const SceneObject* dynamicObjects = gameplay->map->Find("DynamicObjects");
    EXPECT_NEAR(staticObjects->LocalEulerAngles().y, 45.0f, 1e-3f);
    EXPECT_NEAR(dynamicObjects->LocalEulerAngles().y, 0.0f, 1e-3f);
    // A tile at cell (1, 0) of the grid lands on the diagonal once turned.
    for (const Ref<SceneObject>& tile : gameplay->lands) {
        const Vec3 local = tile->LocalPosition();
        const Vec3 placed = tile->Position();
        // The sine and cosine of 45 degrees are both about 0.707, so local (1, 0) lands at (0.707,
        // -0.707) and local (1, 1) at (1.414, 0).
        const float turned = std::sqrt(0.5f);
        EXPECT_NEAR(placed.x, turned * (local.x + local.z), 1e-4f);
        EXPECT_NEAR(placed.z, turned * (local.z - local.x), 1e-4f);
    }
}

// Tiles and trees are cloned from copies made ready once per kind: every one of them, in a first
// round's map and in the next round's, carries the box and shading a tile or tree made on its own gets.
TEST_F(MapTest, TilesAndTreesCarryTheirBoxesAndShadingRoundAfterRound) {
    SceneObject* holder = SceneObject::Create("Gameplay");
    Gameplay* gameplay = holder->AddComponent<Gameplay>();
    for (const int round : {10, 11}) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The first pass has no map yet. In the second, the map of round 10 is removed before
        // CloneMap makes the next one, while the same component carries on.
        if (gameplay->map) {
            DestroyImmediate(gameplay->map.Get());
        }
        gameplay->round = round;
        gameplay->CloneMap();
        gameplay->SetUpRound();
        gameplay->DrawLandNames();
        gameplay->SetMapBudgets();
        gameplay->BuildMap();

        const SceneObject* lands = gameplay->map->Find("StaticObjects/Lands");
        ASSERT_GT(lands->ChildCount(), 0);
        for (int i = 0; i < lands->ChildCount(); ++i) {
            const SceneObject* tile = lands->Child(i);
            const std::vector<BoxCollider*> boxes = tile->GetComponents<BoxCollider>();
            ASSERT_EQ(boxes.size(), 1u) << tile->Name();
            EXPECT_TRUE(boxes[0]->IsActiveAndEnabled());
            EXPECT_EQ(boxes[0]->Size(), Vec3(1.0f));
            // Half a unit up, a box of size 1 spans heights 0 to 1 above the tile's own origin.
            EXPECT_EQ(boxes[0]->Center(), Vec3(0.0f, 0.5f, 0.0f));
            // Ground tiles sit at height 0 and cast no shadow; tiles on the floors above do.
            const bool flat = tile->LocalPosition().y == 0.0f;
            for (const MeshRenderer* renderer : tile->GetComponentsInChildren<MeshRenderer>(true)) {
                EXPECT_EQ(renderer->castShadows, !flat)
                    << tile->Name() << " at floor " << tile->LocalPosition().y;
            }
        }
        int trees = 0;
        for (int i = 0; i < gameplay->trees->ChildCount(); ++i) {
            SceneObject* tree = gameplay->trees->Child(i);
            const std::vector<BoxCollider*> boxes = tree->GetComponents<BoxCollider>();
            if (boxes.empty()) {
                continue; // a spawn marker
            }
            ++trees;
            ASSERT_EQ(boxes.size(), 1u) << tree->Name();
            EXPECT_TRUE(boxes[0]->IsActiveAndEnabled());
            // As tall as a box fitted to the model afresh, square and centred across.
            auto* fitted = tree->AddComponent<BoxCollider>();
            EXPECT_NEAR(boxes[0]->Size().y, fitted->Size().y, 1e-5f);
            EXPECT_NEAR(boxes[0]->Center().y, fitted->Center().y, 1e-5f);
            EXPECT_EQ(boxes[0]->Center().x, 0.0f);
            EXPECT_EQ(boxes[0]->Size().x, boxes[0]->Size().z);
            // The measuring box is removed at once, so the tree is left with its single box again.
            DestroyImmediate(fitted);
        }
        // Spawn markers share this parent, so a child count alone would not show that a tree was
        // checked.
        EXPECT_GT(trees, 0);
    }
}

} // namespace

namespace {

TEST_F(MapTest, RoundsPastTheLargestMapKeepItsSizeUpToTheLargestRoundASaveHolds) {
    SceneObject* holder = SceneObject::Create("Gameplay");
    Gameplay* gameplay = holder->AddComponent<Gameplay>();
    // The last round is the largest int, and multiplying it by 50 would overflow, so the limit has
    // to apply before the area is computed. Every round past LargestMapRound gets the same area.
    const std::pair<int, int> cases[] = {{1, 50},
                                         {Gameplay::LargestMapRound, Gameplay::LargestMapRound * 50},
                                         {Gameplay::LargestMapRound + 1, Gameplay::LargestMapRound * 50},
                                         {2147483647, Gameplay::LargestMapRound * 50}};
    for (auto [round, area] : cases) {
        SCOPED_TRACE(round);
        gameplay->round = round;
        gameplay->SetMapBudgets();
        EXPECT_EQ(gameplay->area, area);
        EXPECT_GT(gameplay->treeProbability, 0.0f); // the map still grows trees, so wild animals come
    }
    // The largest map builds whole: every cell is a tile or water.
    gameplay->round = 2147483647;
    gameplay->CloneMap();
    gameplay->SetUpRound();
    gameplay->SetMapBudgets();
    const Gameplay::MapSize size = gameplay->BuildMap();
    // The width is drawn at random from the divisors of the area, so only the product of the two
    // sides is fixed.
    EXPECT_EQ(size.width * size.length, Gameplay::LargestMapRound * 50);
}

} // namespace
