/*
 * Generates the map of one round from a seed and describes it as JSON, with a picture on request.
 * RunMapTool checks the options, starts an engine on the headless backend and registers the
 * content; BuildMapDescription then runs Gameplay's own map steps and reads the result out of the
 * scene objects. WriteMapPicture works from that JSON alone, not from the scene. The JSON is
 * printed last, so a picture that fails leaves the output stream empty.
 */
#include "app/MapTool.h"

#include "core/Decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "content/Content.h"
#include "content/map/MapContent.h"
#include "core/Random.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "round/Gameplay.h"

#include <stb/stb_image_write.h>

namespace {

const char* const Usage = "usage: wildacre map --round R --seed S [--png FILE]\n";

// Keeps six significant digits: enough for a designer, and free of float noise in the JSON.
double Tidy(float value) {
    return core::ShortestDecimal(value, 6);
}

// "OakTree" becomes "Oak". The strict comparison leaves a name that is just "Tree" whole instead
// of making it empty.
std::string KindOfTree(const std::string& name) {
    const std::string suffix = "Tree";
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return name.substr(0, name.size() - suffix.size());
    }
    return name;
}

bool ParseWhole(const std::string& text, long long& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

// Builds the map in a temporary Gameplay and removes it again before returning. The steps depend
// on their order: the round number is set before the set-up calls, and the map is built after the
// names and budgets.
nlohmann::ordered_json BuildMapDescription(int round, unsigned seed) {
    SceneObject* holder = SceneObject::Create("Gameplay");
    Gameplay* gameplay = holder->AddComponent<Gameplay>();
    gameplay->round = round;
    gameplay->CloneMap();
    gameplay->SetUpRound();
    // Seeding comes right before the draws, so random numbers used during set-up cannot shift
    // them, and the same round and seed give the same map.
    Random::Seed(seed);
    gameplay->DrawLandNames();
    gameplay->SetMapBudgets();
    const Gameplay::MapSize size = gameplay->BuildMap();

    nlohmann::ordered_json description = nlohmann::ordered_json::object();
    description["round"] = round;
    description["seed"] = seed;
    description["width"] = size.width;
    description["length"] = size.length;
    description["alphaLandName"] = gameplay->alphaLandName;
    description["betaLandName"] = gameplay->betaLandName;

    nlohmann::ordered_json tiles = nlohmann::ordered_json::array();
    // Maps each tile object to its position in the `tiles` array. The two agree because every
    // child of the container is pushed, in child order.
    std::map<const SceneObject*, int> tileIndex;
    // Every cell that is not water has exactly one tile on the ground.
    std::map<std::pair<float, float>, bool> ground;
    // Without a map or a lands container the tile list stays empty, and every cell is then listed
    // as water.
    const SceneObject* lands = gameplay->map ? gameplay->map->Find("StaticObjects/Lands") : nullptr;
    for (int i = 0; lands != nullptr && i < lands->ChildCount(); ++i) {
        const SceneObject* tile = lands->Child(i);
        const Vec3 at = tile->LocalPosition();
        const int floor = static_cast<int>(std::lround(at.y));
        tiles.push_back({{"kind", tile->Name()}, {"floor", floor}, {"x", at.x}, {"z", at.z}});
        tileIndex[tile] = i;
        if (floor == 0) {
            ground[{at.x, at.z}] = true;
        }
    }
    nlohmann::ordered_json trees = nlohmann::ordered_json::array();
    const SceneObject* treeContainer = gameplay->trees;
    // Each tree is followed by its spawn marker.
    for (int i = 0; treeContainer != nullptr && i + 1 < treeContainer->ChildCount(); i += 2) {
        // The loop's bound of i + 1 means that a last object with no partner after it is left out.
        const SceneObject* tree = treeContainer->Child(i);
        const Vec3 at = tree->LocalPosition();
        // The remainder comes after the rounding, so 359.7 degrees becomes 360 and then 0.
        const int turn = static_cast<int>(std::lround(Maths::EulerAngles(tree->LocalRotation()).y)) % 360;
        // A tree's height is one more than the floor it is listed on: a tree at y = 1 gets floor
        // 0, as does a tile at y = 0.
        trees.push_back({{"kind", KindOfTree(tree->Name())},
                         {"floor", static_cast<int>(std::lround(at.y)) - 1},
                         {"x", at.x},
                         {"z", at.z},
                         {"scale", Tidy(tree->LocalScale().x)},
                         {"turn", turn}});
    }
    nlohmann::ordered_json water = nlohmann::ordered_json::array();
    for (int i = 0; i < size.width; ++i) {
        for (int j = 0; j < size.length; ++j) {
            // Cell centres of a map centred on the origin: a width of 10 gives -4.5 to 4.5, a
            // width of 11 gives -5 to 5. The lookup compares floats exactly, which works because
            // whole and half numbers of this size have no rounding error; tiles must lie on the
            // same centres.
            const float x = -static_cast<float>(size.width) * 0.5f + 0.5f + static_cast<float>(i);
            const float z = -static_cast<float>(size.length) * 0.5f + 0.5f + static_cast<float>(j);
            if (!ground.contains({x, z})) {
                water.push_back({{"x", x}, {"z", z}});
            }
        }
    }
    nlohmann::ordered_json free = nlohmann::ordered_json::array();
    // Lists the tiles still held in `gameplay->lands` as indexes into `tiles`, so a reader finds
    // kind and position there. An entry that is not among the container's children is skipped.
    for (const Ref<SceneObject>& tile : gameplay->lands) {
        if (auto found = tileIndex.find(tile.Get()); found != tileIndex.end()) {
            free.push_back(found->second);
        }
    }
    description["tiles"] = std::move(tiles);
    description["trees"] = std::move(trees);
    description["water"] = std::move(water);
    description["lands"] = std::move(free);
    description["waterValue"] = gameplay->waterValue;
    description["cliffValue"] = gameplay->cliffValue;
    description["treeValue"] = gameplay->treeValue;
    // Destroyed at once and only here, after the last read: the values above come from `gameplay`,
    // and the keys of `tileIndex` point into the map.
    DestroyImmediate(gameplay->map.Get());
    DestroyImmediate(holder);
    return description;
}

// Paints in layers, each over the one before: ground, outline of the start zone, trees. On failure
// it returns false and puts the cause in `reason`, which is otherwise left alone.
bool WriteMapPicture(const nlohmann::ordered_json& description, const std::string& path,
                     std::string& reason) {
    const int width = description.at("width").get<int>();
    const int length = description.at("length").get<int>();
    if (width <= 0 || length <= 0) {
        reason = "the map has no cells";
        return false;
    }
    // Cells big enough to see trees on, the whole picture at most about 2,000 pixels a side.
    const int cell = std::clamp(2000 / std::max(width, length), 3, 28);
    const int pictureWidth = width * cell;
    const int pictureHeight = length * cell;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(pictureWidth) * pictureHeight * 3, 0);
    auto put = [&](int px, int py, const Color& c) {
        // Pixels outside the picture are dropped, so a tree's disc at the border may run over the
        // edge.
        if (px < 0 || py < 0 || px >= pictureWidth || py >= pictureHeight) {
            return;
        }
        // z grows up the picture, as on a map.
        const std::size_t at = (static_cast<std::size_t>(pictureHeight - 1 - py) * pictureWidth + px) * 3;
        // Adding a half rounds to the nearest step instead of always down: 0.5 becomes 128.
        pixels[at] = static_cast<unsigned char>(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
        pixels[at + 1] = static_cast<unsigned char>(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
        pixels[at + 2] = static_cast<unsigned char>(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    // The reverse of the cell-centre formula: with a width of 10, x = -4.5 gives column 0 and x =
    // 4.5 gives column 9.
    auto cellOf = [&](float x, float z) {
        return std::pair<int, int>{
            static_cast<int>(std::lround(x + static_cast<float>(width) * 0.5f - 0.5f)),
            static_cast<int>(std::lround(z + static_cast<float>(length) * 0.5f - 0.5f))};
    };
    auto scaled = [](Color c, float f) { return Color{c.r * f, c.g * f, c.b * f, 1.0f}; };

    // The top tile of each column decides its colour; higher floors are lighter.
    struct Top {
        // Below every real floor, so a ground tile at floor 0 still replaces it. A column left at
        // -1 is painted as water.
        int floor = -1;
        std::string kind;
    };
    std::vector<Top> tops(static_cast<std::size_t>(width) * length);
    for (const auto& tile : description.at("tiles")) {
        auto [i, j] = cellOf(tile.at("x").get<float>(), tile.at("z").get<float>());
        if (i < 0 || j < 0 || i >= width || j >= length) {
            continue;
        }
        Top& top = tops[static_cast<std::size_t>(j) * width + i];
        const int floor = tile.at("floor").get<int>();
        // Keeps the highest tile whatever order they come in; of two on the same floor the first
        // stays.
        if (floor > top.floor) {
            top.floor = floor;
            top.kind = tile.at("kind").get<std::string>();
        }
    }
    for (int j = 0; j < length; ++j) {
        for (int i = 0; i < width; ++i) {
            const Top& top = tops[static_cast<std::size_t>(j) * width + i];
            // Floor 0 is drawn at 0.72 of the land's colour and each floor adds 0.07, which
            // reaches full colour at floor 4. Higher floors go past 1, and `put` clamps each
            // channel.
            const Color face = top.floor < 0 ? content::WaterColor()
                                             : scaled(content::LandColor(top.kind),
                                                      0.72f + 0.07f * static_cast<float>(top.floor));
            for (int py = 0; py < cell; ++py) {
                for (int px = 0; px < cell; ++px) {
                    // A darker line on the left and lower side of each cell forms the grid. Cells
                    // under 6 pixels go without, as the lines would cover much of them: 5 of 9
                    // pixels at size 3.
                    const bool edge = cell >= 6 && (px == 0 || py == 0);
                    put(i * cell + px, j * cell + py, edge ? scaled(face, 0.85f) : face);
                }
            }
        }
    }
    // The farmer's protected start zone, outlined in white.
    for (int j = 0; j < length; ++j) {
        for (int i = 0; i < width; ++i) {
            const Vec3 centre(-static_cast<float>(width) * 0.5f + 0.5f + static_cast<float>(i), 0.0f,
                              -static_cast<float>(length) * 0.5f + 0.5f + static_cast<float>(j));
            if (!Gameplay::IsOverlapZeroLocation(centre, 1, 1)) {
                continue;
            }
            // A side is drawn only where the neighbouring cell is outside the zone, so adjoining
            // cells share one outline instead of each getting a box.
            auto inside = [&](int di, int dj) {
                const Vec3 next = centre + Vec3(static_cast<float>(di), 0.0f, static_cast<float>(dj));
                return Gameplay::IsOverlapZeroLocation(next, 1, 1);
            };
            for (int k = 0; k < cell; ++k) {
                if (!inside(-1, 0)) {
                    put(i * cell, j * cell + k, Colors::White);
                }
                if (!inside(1, 0)) {
                    put(i * cell + cell - 1, j * cell + k, Colors::White);
                }
                if (!inside(0, -1)) {
                    put(i * cell + k, j * cell, Colors::White);
                }
                if (!inside(0, 1)) {
                    put(i * cell + k, j * cell + cell - 1, Colors::White);
                }
            }
        }
    }
    // Trees: a disc of the crown's colour, as large as the tree, with a dark rim.
    for (const auto& tree : description.at("trees")) {
        auto [i, j] = cellOf(tree.at("x").get<float>(), tree.at("z").get<float>());
        // At scale 1 in a cell of 28 pixels the radius is about 6.2, so the disc is a little under
        // half a cell wide.
        const float radius = static_cast<float>(cell) * 0.22f * tree.at("scale").get<float>();
        const float cx = (static_cast<float>(i) + 0.5f) * static_cast<float>(cell);
        const float cy = (static_cast<float>(j) + 0.5f) * static_cast<float>(cell);
        const Color crown = content::TreeColor(tree.at("kind").get<std::string>());
        const int reach = static_cast<int>(std::ceil(radius)) + 1;
        for (int dy = -reach; dy <= reach; ++dy) {
            for (int dx = -reach; dx <= reach; ++dx) {
                // The half measures from pixel centres, which keeps the disc symmetrical about the
                // corner where four pixels meet.
                const float d = std::hypot(static_cast<float>(dx) + 0.5f, static_cast<float>(dy) + 0.5f);
                if (d <= radius) {
                    put(static_cast<int>(cx) + dx, static_cast<int>(cy) + dy,
                        d > radius - 1.2f ? scaled(crown, 0.45f) : crown);
                }
            }
        }
    }
    // Rows are packed without padding, so the stride is three bytes a pixel times the width.
    if (stbi_write_png(path.c_str(), pictureWidth, pictureHeight, 3, pixels.data(), pictureWidth * 3) == 0) {
        reason = "cannot write " + path;
        return false;
    }
    return true;
}

int RunMapTool(int argc, char** argv) {
    return RunMapTool(argc, argv, std::cout, std::cerr);
}

// Returns 0 on success, 1 when the picture cannot be made and 2 for a bad command line. Round 0
// and seed -1 mean "not given", which works because neither is accepted as a typed value.
int RunMapTool(int argc, char** argv, std::ostream& out, std::ostream& err) {
    long long round = 0;
    long long seed = -1;
    std::string png;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option != "--round" && option != "--seed" && option != "--png") {
            err << "wildacre map: unknown option \"" << option << "\"\n" << Usage;
            return 2;
        }
        // The name is checked first, so an unknown option in last place is reported as unknown and
        // not as lacking a value.
        if (i + 1 >= argc) {
            err << "wildacre map: " << option << " needs a value\n" << Usage;
            return 2;
        }
        const std::string value = argv[++i];
        if (option == "--png") {
            png = value;
        } else if (option == "--round") {
            // Rounds past about 40,000 would have maps of millions of cells.
            if (!ParseWhole(value, round) || round < 1 || round > 40000) {
                err << "wildacre map: --round needs a round number from 1 to 40000, not \"" << value
                    << "\"\n";
                return 2;
            }
        } else if (!ParseWhole(value, seed) || seed < 0 || seed > 0xFFFFFFFFll) {
            err << "wildacre map: --seed needs a whole number from 0 to 4294967295, not \"" << value
                << "\"\n";
            return 2;
        }
    }
    if (round == 0 || seed < 0) {
        err << "wildacre map: both --round and --seed are needed\n" << Usage;
        return 2;
    }
    // Created only once the options are accepted, and before any scene object. It lives to the end
    // of the function, so it outlasts the objects BuildMapDescription makes and destroys.
    Engine engine(std::make_unique<HeadlessBackend>());
    content::RegisterAll();
    const nlohmann::ordered_json description =
        BuildMapDescription(static_cast<int>(round), static_cast<unsigned>(seed));
    if (!png.empty()) {
        std::string reason;
        if (!WriteMapPicture(description, png, reason)) {
            err << "wildacre map: " << reason << "\n";
            return 1;
        }
    }
    // Printed without indentation, so the whole description is one line.
    out << description.dump() << "\n";
    return 0;
}
