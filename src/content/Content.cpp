/*
 * Calls the registration function of each content area in turn, on the calling thread, so one that
 * throws keeps those after it from running.
 */
#include "content/Content.h"

#include "content/ads/AdsContent.h"
#include "content/animals/AnimalContent.h"
#include "content/animals/AnimalTemplates.h"
#include "content/audio/AudioContent.h"
#include "content/constructions/ConstructionContent.h"
#include "content/map/MapContent.h"
#include "content/player/PlayerContent.h"
#include "content/scenes/GameScene.h"
#include "content/ui/UiSource.h"

#include <functional>
#include <vector>

namespace content {

// Each area of content adds its registration here as it is written.
void RegisterAll() {
    // The list order is the calling order: an area that needs another's resources while
    // registering must stand below it.
    const std::vector<std::function<void()>> areas = {
        ui::RegisterUISource,
        RegisterAudio,
        RegisterMap,
        RegisterScenes,
        player::RegisterPlayerContent,
        RegisterConstructions,
        RegisterAds,
        animals::RegisterAnimalContent,
        animals::RegisterAnimalTemplates,
    };
    for (const auto& area : areas) {
        area();
    }
}

} // namespace content
