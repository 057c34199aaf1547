#include "content/Content.h"

#include <functional>
#include <vector>

namespace content {

// Each area of content adds its registration here as it is written.
void RegisterAll() {
    const std::vector<std::function<void()>> areas = {};
    for (const auto& area : areas) {
        area();
    }
}

} // namespace content
