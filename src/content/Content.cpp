#include "content/Content.h"

#include <functional>
#include <vector>

#include "content/audio/AudioContent.h"
#include "content/map/MapContent.h"
#include "content/ui/UiSource.h"

namespace content {

// Each area of content adds its registration here as it is written.
void RegisterAll() {
    const std::vector<std::function<void()>> areas = {
        ui::RegisterUISource,
        RegisterAudio,
        RegisterMap,
    };
    for (const auto& area : areas) {
        area();
    }
}

} // namespace content
