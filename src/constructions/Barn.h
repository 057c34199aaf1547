#pragma once

#include "animals/Animal.h"
#include "constructions/Construction.h"

#include <string>
#include <vector>

// The farmer's income. A built barn breeds tame animals of one kind, one every 2 s up to 3 at a
// time; they graze, grow, and when grown walk home, where the barn sells each for `earnGold`. A
// farmer owns at most 5 barns: a sixth drop shows the full-barn icon and costs nothing.
class Barn final : public Construction {
public:
    static constexpr const char* TemplatePath = "Construction/Barn/Barn";
    static constexpr const char* StructurePrefix = "Construction/Barn/";
    static constexpr const char* AnimalPath = "Animal/Animal";
    static constexpr const char* GoldEarnPath = "Construction/Barn/GoldEarn";
    static constexpr const char* FullBarnPath = "Construction/Barn/FullBarn";
    static constexpr int MaximumAnimals = 3;
    static constexpr float GenerateSeconds = 2.0f;
    static constexpr float TeardownSeconds = 3.0f;

    // --- data model, in declaration order ------------------------------------------------------
    int earnGold = 0; // paid for each animal sold: a tenth of the cost, rounded down
    std::string type; // the kind it breeds, "Chicken" .. "Bison"
    int level = 0;    // the level of every animal it breeds
private:
    float generateTime = GenerateSeconds; // to the next animal
public:
    std::vector<Ref<Animal>> animals; // the living animals, in order of birth

    // Makes the barn a placed construction with these values.
    void Initialization(int newEarnGold, std::string newType, int newLevel, float newFullHealth, int newCost,
                        float newHeight);
    // Breeds one animal one unit in front of the structure.
    void GenerateAnimal();
    // Sells one of the barn's animals (it has come home): pays `earnGold` and shows the gold icon.
    void Sell(Animal* animal);
    // Turns the barn by 90 degrees and keeps its panel up (bound to the rotate button).
    void RotateButton();

    void Spawn() override;
    void Destroy() override;
    const char* Kind() const override { return "Barn"; }
    nlohmann::json DumpState() const override;

    float GenerateTime() const { return generateTime; }
    // The resources a barn loads: its template, every breed's structure, the animal, the icons.
    static std::vector<ResourceUse> ResourceUses();
    // The breed the owner wears for this barn's kind, or the kind's own breed when the profile names
    // none (a hand-edited file) or one the game has no barn for.
    std::string Breed() const;
    // The structure template of a breed.
    static std::string StructurePath(const std::string& breed) { return StructurePrefix + breed + "Barn"; }

protected:
    void Start() override;
    void Update() override;
    void OnEndDrag(PointerEvent& eventData) override;

private:
    Sequence StructureSequence();
    Sequence TeardownSequence();
};
