// The scene "AnimalGallery": every animal stood in rows on the map's own land tiles, lit by the
// game's sun and seen from an angle like the game camera's, to look at them side by side.
//
//   "AnimalGallery"                  the wild animals, then the tame ones
//   "AnimalGallery/Wild"             one row per size (small at the front), one column per land
//   "AnimalGallery/Birds"            chicken, duck, turkey, ostrich: each breed in its three stages
//   "AnimalGallery/Beasts"           rabbit, sheep, pig, buffalo, cow, bison, the same way
//   "AnimalGallery/Sand"             one land's four animals, small to huge, close up
//   "AnimalGallery/Cow"              one kind's two breeds in their three stages, close up
//   ".../IsWalking", ".../IsDying"   any of them with every animal showing that flag ("IsWalking",
//                                    "IsRunning", "IsAttacking", "IsDying", "IsWinning")
//
// With a script of a few frames and --screenshot, it gives a picture of every body and pose.
#include "content/animals/AnimalContent.h"
#include "content/map/MapContent.h"
#include "core/AnimationFlags.h"
#include "platform/animation/Animator.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace content::animals {

namespace {

struct Exhibit {
    std::string character;
    std::string controller;
    std::string land; // the tile it stands on
    std::string icon; // its map marker, shown over it as the game tints it
    int level = 1;
};
using Row = std::vector<Exhibit>;

std::vector<Row> WildRows() {
    std::vector<Row> rows;
    for (const std::string& size : WildSizes()) {
        Row row;
        for (const std::string& land : Lands()) {
            const std::string path = "Animal/Wild/" + size + "/" + land + "Wild";
            row.push_back({path, path + "Animation", land, path + "Icon", static_cast<int>(rows.size()) + 1});
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<Row> TameRows(const std::vector<std::string>& kinds) {
    std::vector<Row> rows;
    for (const std::string& kind : kinds) {
        Row row;
        for (const std::string& breed : BreedsOf(kind)) {
            for (int stage = 1; stage <= 3; ++stage) {
                const std::string folder = "Animal/Tame/" + kind + "/";
                row.push_back({folder + breed + std::to_string(stage),
                               folder + kind + std::to_string(stage) + "Animation", "Grass",
                               folder + kind + "Icon", 0});
            }
        }
        rows.push_back(row);
    }
    return rows;
}

const std::vector<std::string> Birds = {"Chicken", "Duck", "Turkey", "Ostrich"};
const std::vector<std::string> Beasts = {"Rabbit", "Sheep", "Pig", "Buffalo", "Cow", "Bison"};

bool IsIn(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<Row> RowsOf(const std::string& group) {
    if (group == "Wild") {
        return WildRows();
    }
    if (IsIn(Lands(), group)) {
        // One land's four animals side by side, small to huge.
        Row row;
        for (const std::string& size : WildSizes()) {
            const std::string path = "Animal/Wild/" + size + "/" + group + "Wild";
            row.push_back({path, path + "Animation", group, path + "Icon", static_cast<int>(row.size()) + 1});
        }
        return {row};
    }
    if (IsIn(TameKinds(), group)) {
        return TameRows({group});
    }
    if (group == "Birds") {
        return TameRows(Birds);
    }
    if (group == "Beasts") {
        return TameRows(Beasts);
    }
    std::vector<Row> rows = WildRows();
    for (Row& row : TameRows(TameKinds())) {
        rows.push_back(std::move(row));
    }
    return rows;
}

// Wild animals each stand on their own 2 x 2 tiles; the smaller farm animals closer together.
float SpacingOf(const std::string& group) {
    if (group == "Birds" || IsIn(Birds, group)) {
        return 1.0f;
    }
    return group == "Beasts" || IsIn(Beasts, group) ? 1.5f : 2.0f;
}

void BuildGallery(const std::string& group, const std::string& flag) {
    const std::vector<Row> rows = RowsOf(group);
    const float spacing = SpacingOf(group);
    std::size_t columns = 0;
    for (const Row& row : rows) {
        columns = std::max(columns, row.size());
    }
    const float width = static_cast<float>(columns) * spacing;
    const float depth = static_cast<float>(rows.size()) * spacing;

    SceneObject* gallery = SceneObject::Create("AnimalGallery");
    // The ground: unit land tiles, each of the land its nearest animal comes from.
    const int tilesAcross = static_cast<int>(std::ceil(width));
    const int tilesDeep = static_cast<int>(std::ceil(depth));
    for (int x = 0; x < tilesAcross; ++x) {
        for (int z = 0; z < tilesDeep; ++z) {
            const auto c =
                std::min(columns - 1, static_cast<std::size_t>((static_cast<float>(x) + 0.5f) / spacing));
            const auto r =
                std::min(rows.size() - 1, static_cast<std::size_t>((static_cast<float>(z) + 0.5f) / spacing));
            const std::string land = c < rows[r].size() ? rows[r][c].land : "Grass";
            if (const SceneObject* tile = Resources::LoadTemplate("StaticObjects/Lands/" + land)) {
                Instantiate(
                    tile,
                    Vec3(static_cast<float>(x) + 0.5f - width * 0.5f, 0.0f, static_cast<float>(z) + 0.5f),
                    Maths::Identity, gallery);
            }
        }
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const Exhibit& exhibit = rows[r][c];
            const Vec3 at((static_cast<float>(c) + 0.5f) * spacing - width * 0.5f, 0.0f,
                          (static_cast<float>(r) + 0.5f) * spacing);
            const SceneObject* character = Resources::LoadTemplate(exhibit.character);
            if (character == nullptr) {
                continue;
            }
            // Turned a little towards the camera so the head and a flank both show.
            SceneObject* body = Instantiate(character, at + Vec3(0.0f, 1.0f, 0.0f),
                                            Maths::Euler(0.0f, 200.0f, 0.0f), gallery);
            if (auto* animator = body->GetComponent<Animator>()) {
                animator->SetController(exhibit.controller);
                if (!flag.empty()) {
                    animator->SetBool(flag, true);
                }
            }
            // The marker floats over the body, red over wild animals and amber over tame ones.
            SceneObject* marker = SceneObject::Create("AnimalIcon", body);
            const Mesh* mesh = Resources::Load<Mesh>(exhibit.character + "Mesh");
            const float top = mesh != nullptr ? mesh->boundsMax.y : 0.5f;
            const bool wild = exhibit.level > 0;
            const float scale = 0.25f * static_cast<float>((wild ? exhibit.level : 1) + 1);
            marker->SetLocalPosition(Vec3(0.0f, top + scale * 0.6f, 0.0f));
            marker->SetLocalScale(Vec3(scale));
            auto* icon = marker->AddComponent<SpriteRenderer>();
            icon->sprite = Resources::Load<Sprite>(exhibit.icon);
            icon->color = wild ? Color::FromBytes(239, 82, 81) : Color::FromBytes(251, 193, 44);
        }
    }

    // The camera looks down from in front of the rows, a little flatter than the game's, to show flanks.
    const float pitch = 50.0f;
    const float distance =
        rows.size() == 1 ? width * 0.5f + 0.4f : std::max(width * 0.85f, depth * 1.1f) + 1.5f;
    const Vec3 centre(0.0f, 1.0f, depth * 0.45f);
    SceneObject* cameraObject = SceneObject::Create("Camera");
    const float p = pitch * Maths::Deg2Rad;
    cameraObject->SetLocalPosition(centre + Vec3(0.0f, std::sin(p), -std::cos(p)) * distance);
    cameraObject->SetLocalEulerAngles(Vec3(pitch, 0.0f, 0.0f));
    Camera* camera = cameraObject->AddComponent<Camera>();
    camera->fieldOfView = 40.0f;

    SceneObject* sun = SceneObject::Create("Sun");
    sun->SetLocalEulerAngles(Vec3(50.0f, -35.0f, 0.0f));
    Light* light = sun->AddComponent<Light>();
    light->color = Color::FromHex(0xFFE7C2);
    light->shadows = true;
}

} // namespace

void RegisterAnimalGallery() {
    std::vector<std::string> groups = {"", "Wild", "Birds", "Beasts"};
    groups.insert(groups.end(), Lands().begin(), Lands().end());
    groups.insert(groups.end(), TameKinds().begin(), TameKinds().end());
    for (const std::string& group : groups) {
        const std::string name = group.empty() ? "AnimalGallery" : "AnimalGallery/" + group;
        SceneManager::Register(name, [group](Scene&) { BuildGallery(group, ""); });
        for (const std::string_view flag :
             {AnimationFlags::IsWalking, AnimationFlags::IsRunning, AnimationFlags::IsAttacking,
              AnimationFlags::IsDying, AnimationFlags::IsWinning}) {
            const std::string flagName(flag);
            SceneManager::Register(name + "/" + flagName,
                                   [group, flagName](Scene&) { BuildGallery(group, flagName); });
        }
    }
}

} // namespace content::animals
