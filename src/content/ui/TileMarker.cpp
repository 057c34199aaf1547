// The mark on the tile a dragged construction would land on: a thin see-through square, green where
// the drop builds and red where it is refused.
#include "content/ui/UiSource.h"
#include "platform/render/MeshKit.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Resources.h"

#include <memory>

namespace content::ui {

void RegisterTileMarker() {
    Resources::Register<Mesh>("Material/Meshes/TileMarker", [] {
        return std::make_unique<Mesh>(
            MeshBuilder()
                .Box({0.94f, 0.03f, 0.94f}, Colors::White, Place::At({0.0f, 0.015f, 0.0f}))
                .Build("TileMarker"));
    });
    const auto material = [](const char* path, const char* name, Color color) {
        Resources::Register<Material>(path, [name, color] {
            auto made = std::make_unique<Material>();
            made->name = name;
            made->color = color;
            made->transparent = true;
            made->unlit = true; // the same mark by day and by night
            return made;
        });
    };
    material("Material/FreeTileMaterial", "FreeTile", Color{0.38f, 0.83f, 0.09f, 0.55f});
    material("Material/RefusedTileMaterial", "RefusedTile", Color{0.94f, 0.32f, 0.32f, 0.55f});
}

} // namespace content::ui
