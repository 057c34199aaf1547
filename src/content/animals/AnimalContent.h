#pragma once

#include <string>
#include <vector>

// What the animals look and sound like: the wild characters of four sizes on the six lands and the
// tame characters of the ten kinds in their default and shop breeds, three growth stages each, with
// their animation controllers, cries and map icons.
//
// A character template (what "Animal/Wild/Large/SandWild" or "Animal/Tame/Chicken/Chicken2" loads):
//
//   <Name>                     root, layer 0, an Animator without a controller (the animal gives
//   │                          it its controller); stands at its origin facing +z, feet at y = 0
//   ├─ Body                    the skeleton's root bone; under it Neck ── Head, Tail,
//   │  └─ ...                  FrontLeftLeg, FrontRightLeg, BackLeftLeg, BackRightLeg, LeftWing,
//   │                          RightWing (AnimalBones; birds stand on the back legs, crabs and
//   │                          scorpions hold their claws on the wings)
//   └─ <type>                  the SkinnedMeshRenderer of the whole body, bound to those bones; its
//                              name is the animal's `type`: the kind for tame bodies ("Chicken"),
//                              the size class for wild ones ("Large")
//
// Every body has all ten bones, so a mesh of any stage or kind can replace another's and every
// controller's clips find their bones. The three stages and two breeds of a farm kind stand on one
// skeleton, the grown animal's, so growth can swap the child's mesh alone; bodies of different kinds
// differ in proportions (fitting the skeleton when swapping across kinds). The body's size is in its
// mesh, at scale one: wild animals from about 0.3 to 0.45 units tall when small up to 0.9 to 1.6 when
// huge (the farmer is 1.06); a farm animal at stage 1 is about half its grown size.
//
// Controllers have the flags "IsWalking", "IsRunning", "IsAttacking", "IsDying" and "IsWinning"
// (all off: idle). Cries are short one-shot clips; icons are white markers that the game tints.
namespace content::animals {

// The six lands as the map names them, and the four wild sizes by level.
const std::vector<std::string>& Lands();
const std::vector<std::string>& WildSizes();
// The ten tame kinds in catalogue order, and each kind's two breeds (its default and its shop
// breed, "Chicken" and "VillageChicken").
const std::vector<std::string>& TameKinds();
std::vector<std::string> BreedsOf(const std::string& kind);

// Every character template path: 24 wild ("Animal/Wild/<Size>/<Land>Wild") and 60 tame
// ("Animal/Tame/<Kind>/<Breed><stage>").
std::vector<std::string> WildCharacterPaths();
std::vector<std::string> TameCharacterPaths();
// The controller, cry and icon paths that go with them.
std::vector<std::string> AnimalControllerPaths();
std::vector<std::string> AnimalAudioPaths();
std::vector<std::string> AnimalIconPaths();

void RegisterAnimalContent();

// Parts, each registering its own resources.
void RegisterWildAnimals();
void RegisterTameAnimals();
void RegisterAnimalAudio();
void RegisterAnimalIcons();
// The scene "AnimalGallery": every animal stood in rows, to look at them.
void RegisterAnimalGallery();

} // namespace content::animals
