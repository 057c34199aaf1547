// Every resource the game's code loads by path is registered by content as the kind the code loads
// it as, so a renamed template or sound fails here rather than in a player's round.
#include "constructions/Gate.h"
#include "constructions/Wall.h"
#include "platform/ads/HouseAds.h"
#include "platform/audio/Audio.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "player/Player.h"
#include "round/Gameplay.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Loader {
    const char* name;
    std::vector<ResourceUse> uses;
};

// Every class that loads resources by path, with the uses it lists. Code that loads by path lists
// its uses beside its paths and joins here.
std::vector<Loader> Loaders(const Gameplay& gameplay) {
    return {
        {"Gameplay", gameplay.ResourceUses()},
        {"Player", Player::ResourceUses()},
        {"Gate", Gate::ResourceUses()}, // with what every defence and construction loads
        {"Wall", Wall::ResourceUses()},
        {"HouseAds", {ResourceUse::Template(std::string(HouseAds::ReelTemplatePath))}},
    };
}

TEST(ResourceUses, EveryPathTheGameLoadsIsRegisteredAsTheKindItIsLoadedAs) {
    HeadlessWorld world;
    world.LoadScene("Game");
    const Gameplay* gameplay = world.GetScene().FindComponent<Gameplay>();
    ASSERT_NE(gameplay, nullptr);

    for (const Loader& loader : Loaders(*gameplay)) {
        EXPECT_FALSE(loader.uses.empty()) << loader.name;
        for (const ResourceUse& use : loader.uses) {
            EXPECT_TRUE(use.resolves(use.path)) << loader.name << " loads the " << use.kind << " \""
                                                << use.path << "\", which content does not register as one";
        }
    }

    // The check tells kinds apart and misspellings from paths: the map is a template, not a sound.
    const ResourceUse asSound = ResourceUse::Of<AudioClip>(Gameplay::MapPath, "sound clip");
    EXPECT_FALSE(asSound.resolves(asSound.path));
    EXPECT_FALSE(ResourceUse::Template("Mapp").resolves("Mapp"));
}

} // namespace
