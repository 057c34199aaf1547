/*
 * Holds the catalogue of animal names and derives resource paths from it. The fixed tables of
 * lands, sizes, kinds and breeds are combined by nested loops into character paths, and the
 * controller, cry and icon lists add suffixes to those paths or to the kind names. A name added to
 * a table therefore flows into the lists built on it, and the resources must be registered under
 * the same spelling.
 */
#include "content/animals/AnimalContent.h"

#include <string>
#include <vector>

namespace content::animals {

const std::vector<std::string>& Lands() {
    static const std::vector<std::string> lands = {"Desert", "Grass", "Rock", "Sand", "Savannah", "Snow"};
    return lands;
}

// The order matters: a size's index is its level minus one, so level 3 is "Large".
const std::vector<std::string>& WildSizes() {
    static const std::vector<std::string> sizes = {"Small", "Medium", "Large", "Huge"};
    return sizes;
}

const std::vector<std::string>& TameKinds() {
    static const std::vector<std::string> kinds = {"Chicken", "Duck",    "Turkey",  "Rabbit", "Sheep",
                                                   "Pig",     "Ostrich", "Buffalo", "Cow",    "Bison"};
    return kinds;
}

// Gives the default breed first, then the shop breed: "Cow" yields "Cow" and "DairyCow". A kind
// without a row yields an empty list, and so no character paths.
std::vector<std::string> BreedsOf(const std::string& kind) {
    static const std::vector<std::pair<std::string, std::string>> shopBreeds = {
        {"Chicken", "VillageChicken"}, {"Duck", "MallardDuck"},      {"Turkey", "RoyalPalmTurkey"},
        {"Rabbit", "PolishRabbit"},    {"Sheep", "BlackSheep"},      {"Pig", "WildPig"},
        {"Ostrich", "MasaiOstrich"},   {"Buffalo", "AlbinoBuffalo"}, {"Cow", "DairyCow"},
        {"Bison", "OrangeBison"},
    };
    for (const auto& [k, breed] : shopBreeds) {
        if (k == kind) {
            return {kind, breed};
        }
    }
    return {};
}

std::vector<std::string> WildCharacterPaths() {
    std::vector<std::string> paths;
    for (const std::string& size : WildSizes()) {
        for (const std::string& land : Lands()) {
            paths.push_back("Animal/Wild/" + size + "/" + land + "Wild");
        }
    }
    return paths;
}

std::vector<std::string> TameCharacterPaths() {
    std::vector<std::string> paths;
    for (const std::string& kind : TameKinds()) {
        for (const std::string& breed : BreedsOf(kind)) {
            for (int stage = 1; stage <= 3; ++stage) {
                paths.push_back("Animal/Tame/" + kind + "/" + breed + std::to_string(stage));
            }
        }
    }
    return paths;
}

std::vector<std::string> AnimalControllerPaths() {
    std::vector<std::string> paths;
    for (const std::string& wild : WildCharacterPaths()) {
        paths.push_back(wild + "Animation");
    }
    // Controllers go by kind and stage, not by breed, so "MallardDuck2" shares "Duck2Animation"
    // with "Duck2". That makes 24 wild and 30 tame paths.
    for (const std::string& kind : TameKinds()) {
        for (int stage = 1; stage <= 3; ++stage) {
            paths.push_back("Animal/Tame/" + kind + "/" + kind + std::to_string(stage) + "Animation");
        }
    }
    return paths;
}

namespace {

std::vector<std::string> WithSuffix(const std::string& suffix) {
    std::vector<std::string> paths;
    for (const std::string& wild : WildCharacterPaths()) {
        paths.push_back(wild + suffix);
    }
    // One path per kind, whatever the breed or stage: "Animal/Tame/Pig/PigAudio".
    for (const std::string& kind : TameKinds()) {
        paths.push_back("Animal/Tame/" + kind + "/" + kind + suffix);
    }
    return paths;
}

} // namespace

std::vector<std::string> AnimalAudioPaths() {
    return WithSuffix("Audio");
}

std::vector<std::string> AnimalIconPaths() {
    return WithSuffix("Icon");
}

void RegisterAnimalContent() {
    RegisterWildAnimals();
    RegisterTameAnimals();
    RegisterAnimalAudio();
    RegisterAnimalIcons();
    RegisterAnimalGallery();
}

} // namespace content::animals
