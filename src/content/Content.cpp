#include "content/Content.h"

#include <functional>
#include <vector>

#include "content/ui/UiSource.h"

namespace content {

// Each area of content adds its registration here as it is written.
void RegisterAll() {
    const std::vector<std::function<void()>> areas = {
        ui::RegisterUISource,
    };
    for (const auto& area : areas) {
        area();
    }
}

} // namespace content
