// Linked into the game's test binaries (as objects, so nothing drops it): their headless worlds
// register the game's content.
#include "content/Content.h"
#include "support/HeadlessWorld.h"

namespace {

[[maybe_unused]] const bool contentGiven = (HeadlessWorld::SetContent(&content::RegisterAll), true);

} // namespace
