// The procedural map: a rectangle of unit cells round the origin, split recursively into blocks.
// Some blocks become water, the rest are split down to single cells that get a land tile each;
// some cells rise into cliffs and mountains and some carry a tree. A zone round the origin, where
// the farmer starts, stays flat, dry and free of trees.
#include "core/Random.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "round/Gameplay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// A land tile is a unit block one floor high standing on its origin. Tiles are scenery on the
// default layer.
void AddScenery(SceneObject* object, const Vec3& size, const Vec3& centre) {
    auto* collider = object->AddComponent<BoxCollider>();
    collider->SetSize(size);
    collider->SetCenter(centre);
}

int FloorSquareRoot(long long value) {
    if (value <= 0) {
        return 0;
    }
    auto root = static_cast<long long>(std::sqrt(static_cast<double>(value)));
    while (root * root > value) {
        --root;
    }
    while ((root + 1) * (root + 1) <= value) {
        ++root;
    }
    return static_cast<int>(root);
}

} // namespace

// Detached copies of the land tiles, trees and tree markers, with no callbacks: an object cloned from
// one comes to life exactly as one cloned from the template and given its box (and shading)
// afterwards. They are found by land kind, so no cell pays for building a resource path and looking
// it up; the map's tile container is looked up once per map.
struct Gameplay::LandTemplates {
    enum class Variant { RaisedLand, FlatLand, Tree, Marker };
    struct Ready {
        std::string kind; // the land kind; empty for the marker
        Variant variant = Variant::RaisedLand;
        const SceneObject* object = nullptr;
    };
    std::unique_ptr<SceneObject> holder = SceneObject::CreateDetached("LandTemplates");
    std::vector<Ready> ready;
    Ref<SceneObject> mapSeen; // the map whose "StaticObjects/Lands" is `landContainer`
    Ref<SceneObject> landContainer;
    // The block splitter's lists of side divisors and splits, reused from block to block.
    struct Split {
        int a;
        int b;
    };
    std::vector<int> widths;
    std::vector<int> lengths;
    std::vector<Split> splits;

    const SceneObject* Find(std::string_view kind, Variant variant) const {
        for (const Ready& entry : ready) {
            if (entry.variant == variant && entry.kind == kind) {
                return entry.object;
            }
        }
        return nullptr;
    }
    // A copy of the template at `path` under the holder, or none when there is no such template.
    SceneObject* Add(const std::string& path, std::string_view kind, Variant variant) {
        const SceneObject* source = Resources::LoadTemplate(path);
        if (source == nullptr) {
            return nullptr;
        }
        SceneObject* copy = Instantiate(source, holder.get());
        ready.push_back({std::string(kind), variant, copy});
        return copy;
    }
};

Gameplay::LandTemplates& Gameplay::Templates() {
    if (!landTemplates) {
        landTemplates = std::make_shared<LandTemplates>();
    }
    return *landTemplates;
}

const SceneObject* Gameplay::ReadyLand(const std::string& kind, bool flat) {
    LandTemplates& templates = Templates();
    const auto variant = flat ? LandTemplates::Variant::FlatLand : LandTemplates::Variant::RaisedLand;
    if (const SceneObject* found = templates.Find(kind, variant)) {
        return found;
    }
    SceneObject* tile = templates.Add(LandPrefix + kind, kind, variant);
    if (tile == nullptr) {
        return nullptr;
    }
    AddScenery(tile, Vec3(1.0f), Vec3(0.0f, 0.5f, 0.0f));
    if (flat) {
        // Flat ground has nothing below it to shade: it only receives shadows.
        for (MeshRenderer* renderer : tile->GetComponentsInChildren<MeshRenderer>(true)) {
            renderer->castShadows = false;
        }
    }
    return tile;
}

const SceneObject* Gameplay::ReadyTree(const std::string& kind) {
    LandTemplates& templates = Templates();
    if (const SceneObject* found = templates.Find(kind, LandTemplates::Variant::Tree)) {
        return found;
    }
    // The box fitted to the model in its own space, as a live tree's box would be when it is added.
    SceneObject* tree = templates.Add(TreePrefix + kind + "Tree", kind, LandTemplates::Variant::Tree);
    if (tree != nullptr) {
        tree->AddComponent<BoxCollider>()->FitToMesh();
    }
    return tree;
}

const SceneObject* Gameplay::ReadyMarker() {
    LandTemplates& templates = Templates();
    if (const SceneObject* found = templates.Find("", LandTemplates::Variant::Marker)) {
        return found;
    }
    return templates.Add(TreeMarkerPath, "", LandTemplates::Variant::Marker);
}

SceneObject* Gameplay::LandContainer() {
    LandTemplates& templates = Templates();
    if (!map) {
        return nullptr;
    }
    if (templates.mapSeen.Get() != map.Get() || !templates.landContainer) {
        templates.mapSeen = map.Get();
        templates.landContainer = map->Find("StaticObjects/Lands");
    }
    return templates.landContainer.Get();
}

void Gameplay::BuildNavigation() {
    if (!navigationBuilder) {
        return;
    }
    // The map's grid is known here: the builder need not find its turn in the boxes again.
    navigationBuilder->detectGridRotation = false;
    navigationBuilder->gridYawDegrees = MapTurnDegrees;
    if (const core::Status built = navigationBuilder->BuildNavMesh(); !built) {
        Log::Error("Gameplay: the round's navigation mesh was not built: " + built.ErrorMessage());
    }
}

float Gameplay::Percentage() {
    return ::Percentage();
}

int Gameplay::GenerateWidth(int cells) {
    if (cells < 1) {
        return 1;
    }
    const int lower = FloorSquareRoot(cells / 3);
    const int upper = FloorSquareRoot(cells);
    std::vector<int> widths;
    for (int i = std::max(lower, 1); i <= upper; ++i) {
        if (cells % i == 0) {
            widths.push_back(i);
        }
    }
    if (widths.empty()) {
        // From round 157 on some areas have no divisor that close to the square root. The nearest
        // divisor below it keeps the map as square as the area allows.
        for (int i = upper; i >= 1; --i) {
            if (cells % i == 0) {
                return i;
            }
        }
    }
    return widths[static_cast<std::size_t>(Random::Range(0, static_cast<int>(widths.size())))];
}

std::vector<int> Gameplay::FindDivisor(int number) {
    std::vector<int> divisors;
    FindDivisor(number, divisors);
    return divisors;
}

void Gameplay::FindDivisor(int number, std::vector<int>& divisors) {
    divisors.assign(1, 1);
    const int root = FloorSquareRoot(number);
    for (int i = 2; i <= root; ++i) {
        if (number % i == 0) {
            divisors.push_back(i);
            divisors.push_back(number / i);
        }
    }
}

bool Gameplay::IsOverlapZeroLocation(Vec3 location, int width, int length) {
    return std::abs(location.x) <= static_cast<float>(width) + 3.0f &&
           std::abs(location.z) <= static_cast<float>(length) + 3.0f;
}

void Gameplay::GenerateMap(int width, int length, Vec3 location, int floor) {
    if (floor == 0) {
        const long long cells = static_cast<long long>(width) * length;
        if (waterValue >= cells && !IsOverlapZeroLocation(location, width, length)) {
            const float draw = Percentage();
            if (cells >= 4 && draw <= waterProbability) {
                // A water block: no tile for any of its cells; the map's own water shows through.
                waterValue -= static_cast<int>(cells);
                return;
            }
        }
    }
    GenerateMapContent(width, length, location, floor);
}

void Gameplay::GenerateMapContent(int width, int length, Vec3 location, int floor) {
    // The lists are needed only until the split is drawn, so every block reuses the same ones.
    LandTemplates& scratch = Templates();
    std::vector<int>& widths = scratch.widths;
    std::vector<int>& lengths = scratch.lengths;
    FindDivisor(width, widths);
    FindDivisor(length, lengths);
    std::vector<LandTemplates::Split>& splits = scratch.splits;
    splits.clear();
    for (int a : widths) {
        for (int b : lengths) {
            // Sub-blocks keep their sides within a factor of three of each other.
            if (!(a > 3 * b || b > 3 * a)) {
                splits.push_back({a, b});
            }
        }
    }
    const LandTemplates::Split split =
        splits[static_cast<std::size_t>(Random::Range(0, static_cast<int>(splits.size())))];
    const int columns = width / split.a;
    const int rows = length / split.b;
    if (columns * rows <= 1) {
        GenerateLand(width, length, location, floor, floor == 0);
        return;
    }
    const Vec3 first =
        location - Vec3(static_cast<float>(width) * 0.5f - static_cast<float>(split.a) * 0.5f, 0.0f,
                        static_cast<float>(length) * 0.5f - static_cast<float>(split.b) * 0.5f);
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            const Vec3 centre =
                first + Vec3(static_cast<float>(split.a * i), 0.0f, static_cast<float>(split.b * j));
            GenerateMap(split.a, split.b, centre, floor);
        }
    }
}

void Gameplay::GenerateLand(int width, int length, Vec3 location, int floor, bool isBase) {
    const std::string kind = ChooseLand();
    SceneObject* container = LandContainer();
    const SceneObject* ready = container != nullptr ? ReadyLand(kind, floor == 0) : nullptr;
    if (ready == nullptr) {
        Log::Error("the map has no land container or no land tile \"" + kind + "\"");
        return;
    }
    SceneObject* tile = Instantiate(ready, container);
    tile->SetLocalPosition(location);
    tile->SetLocalRotation(Maths::Identity);
    tile->SetLocalScale(Vec3(static_cast<float>(width), 1.0f, static_cast<float>(length)));

    // A tile at floor 4, the fifth level, ends its column.
    if (floor > 3) {
        return;
    }
    if (IsOverlapZeroLocation(location, width, length)) {
        lands.emplace_back(tile);
        return;
    }
    const int next = floor + 1;
    const int cells = width * length;
    const Vec3 above(location.x, static_cast<float>(next), location.z);
    if (isBase) {
        if (cliffValue >= cells && Percentage() <= cliffProbability) {
            cliffValue -= cells;
            GenerateMap(width, length, above, next);
            return;
        }
        if (std::min(treeValue, 1) >= cells && Percentage() <= treeProbability) {
            GenerateTree(kind, location);
            return;
        }
        lands.emplace_back(tile);
        return;
    }
    // A raised cell climbs one more floor free of any budget, or may carry a tree; it never counts
    // as free ground.
    if (Percentage() <= mountainProbability) {
        GenerateMap(width, length, above, next);
        return;
    }
    if (std::min(treeValue, 1) >= cells && Percentage() <= treeProbability) {
        GenerateTree(kind, location);
    }
}

void Gameplay::GenerateTree(const std::string& type, Vec3 location) {
    treeValue -= 1;
    const Vec3 point(location.x, location.y + 1.0f, location.z);
    const SceneObject* readyTree = trees ? ReadyTree(type) : nullptr;
    const SceneObject* readyMarker = trees ? ReadyMarker() : nullptr;
    if (readyTree == nullptr || readyMarker == nullptr) {
        Log::Error("the map has no tree container or no tree \"" + type + "Tree\"");
        return;
    }
    SceneObject* tree = Instantiate(readyTree, trees.Get());
    tree->SetLocalPosition(point);
    tree->SetLocalRotation(Maths::Identity);
    const float scale = Random::Range(1.0f, 2.0f);
    tree->SetLocalScale(tree->LocalScale() * scale);
    const int turn = Random::Range(0, 360);
    tree->Rotate(Vec3(0.0f, static_cast<float>(turn), 0.0f));
    // Its box is as tall as the tree's model, so it hides what stands behind it, but only 0.7 units
    // across, so that whatever its turn it stays in its own cell and leaves the cells round it free.
    auto* collider = tree->GetComponents<BoxCollider>().back();
    collider->SetSize(Vec3(0.7f / scale, collider->Size().y, 0.7f / scale));
    collider->SetCenter(Vec3(0.0f, collider->Center().y, 0.0f));

    SceneObject* marker = Instantiate(readyMarker, trees.Get());
    marker->SetLocalPosition(point);
    marker->SetLocalRotation(Maths::Identity);
}

std::string Gameplay::ChooseLand() {
    if (Percentage() <= alphaLandProbability) {
        return alphaLandName;
    }
    if (Percentage() > betaLandProbability) {
        return landName[static_cast<std::size_t>(Random::Range(0, static_cast<int>(landName.size())))];
    }
    return betaLandName;
}
