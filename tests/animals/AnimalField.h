#pragma once

#include "animals/Animal.h"
#include "animals/BehaviorZone.h"
#include "constructions/Construction.h"
#include "core/AnimationFlags.h"
#include "core/Layers.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/audio/Audio.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/navigation/PathAgent.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"
#include "player/Player.h"
#include "profile/SaveSystem.h"
#include "round/Gameplay.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

// The game scene with a round's map that is one flat grass field, 30 x 30 around the origin (its
// top at height 1), the farmer's body standing at the origin, and the day clock not running, so
// that nothing but the test makes animals or speeds them up. Animals are made as a wave or a barn
// makes them: the template "Animal/Animal" configured, cloned and put into the round's container.
//
// Bodies whose content is not in the game yet are stood in by plain ones of the same shape (a root
// with an Animator, a body bone and the skinned mesh on a child named after the type), each stage
// with a mesh of its own, so growth can be told apart.
class AnimalField {
public:
    static constexpr std::array<const char*, 4> Sizes = {"Small", "Medium", "Large", "Huge"};
    static constexpr float FieldHalfSide = 15.0f;

    explicit AnimalField(unsigned seed = 1) : world(Options(seed)) {
        previousSink = Log::SetSink([this](Log::Level level, std::string_view line) {
            if (level == Log::Level::Error) {
                errors.emplace_back(line);
            }
        });
        StandInMissingBodies();
        UserData profile;
        profile.isFirstTime = false;
        EXPECT_TRUE(SaveSystem::Save(profile).Ok());
        world.LoadScene("Game");
        world.Frames(3);
        gameplay = world.GetScene().FindComponent<Gameplay>();
        if (gameplay == nullptr || !gameplay->player) {
            ADD_FAILURE() << "the game scene has no round controller with a farmer";
            return;
        }
        farmer = gameplay->player->GetComponent<Player>();
        gameplay->CloneMap();
        gameplay->SetUpRound();
        gameplay->alphaLandName = gameplay->betaLandName = "Grass";
        SceneObject* lands = gameplay->map->Find("StaticObjects/Lands");
        SceneObject* field = Instantiate(Resources::LoadTemplate("StaticObjects/Lands/Grass"), lands);
        field->SetLocalScale(Vec3(2.0f * FieldHalfSide, 1.0f, 2.0f * FieldHalfSide));
        auto* box = field->AddComponent<BoxCollider>();
        box->SetSize(Vec3(1.0f));
        box->SetCenter(Vec3(0.0f, 0.5f, 0.0f));
        world.Frames(1);
        EXPECT_TRUE(gameplay->navigationBuilder && gameplay->navigationBuilder->BuildNavMesh().Ok());
        farmer->Spawn();
        EXPECT_TRUE(world.StepUntil([this] { return !farmer->isStopped; }, 3.0)) << "the farmer has no body";
    }

    ~AnimalField() { Log::SetSink(previousSink); }

    // A wild animal of the size class made at the ground point (x, z), its body ready.
    Animal* Wild(const std::string& size, float x, float z, bool waitForBody = true) {
        int level = 0;
        for (std::size_t i = 0; i < Sizes.size(); ++i) {
            level = size == Sizes[i] ? static_cast<int>(i) + 1 : level;
        }
        return Make(true, size, level, x, z, waitForBody);
    }
    Animal* Tame(const std::string& kind, int level, float x, float z, bool waitForBody = true) {
        return Make(false, kind, level, x, z, waitForBody);
    }

    Animal* Make(bool wild, const std::string& type, int level, float x, float z, bool waitForBody) {
        SceneObject* animalTemplate = Resources::LoadTemplate("Animal/Animal");
        animalTemplate->SetPosition(Vec3(x, 1.0f, z));
        animalTemplate->GetComponent<Animal>()->Initialization(wild, type, level);
        SceneObject* root = Instantiate(animalTemplate);
        root->SetParent(wild ? gameplay->wilds.Get() : gameplay->tames.Get(), true);
        Animal* animal = root->GetComponent<Animal>();
        if (waitForBody) {
            const Ref<Animal> made(animal);
            EXPECT_TRUE(world.StepUntil([&made] { return made && made->pathAgent && !made->isStopped; }, 1.0))
                << type;
        }
        return animal;
    }

    // Holds an animal where it stands, facing `facing`: its own frame step no longer steers it, but
    // its perception zone still decides and calls it.
    static void Freeze(Animal& animal, const Vec3& facing = Maths::Forward) {
        animal.isStopped = true;
        animal.pathAgent->SetVelocity(Maths::Zero);
        animal.animalCharacter->SetRotation(Maths::LookRotation(facing));
    }
    // Takes an animal's perception zone away. A zone decides on one collider inside it at a time, by
    // a timer shared by all of them, so a still scene with three colliders in a zone can see the same
    // one picked every time; a candidate without a zone of its own leaves the watcher two.
    static void Blind(Animal& animal) { animal.behaviorZone->SetActive(false); }
    // Puts an animal's body at a ground point at once.
    static void Place(Animal& animal, float x, float z) {
        animal.pathAgent->Warp(Vec3(x, 1.0f, z));
        animal.animalCharacter->SetPosition(Vec3(x, 1.0f, z));
    }

    SceneObject* FarmerBody() const { return farmer->playerCharacter.Get(); }
    void PlaceFarmer(float x, float z) {
        farmer->pathAgent->Warp(Vec3(x, 1.0f, z));
        FarmerBody()->SetPosition(Vec3(x, 1.0f, z));
    }
    std::string WildCount() const { return farmer->wildText ? farmer->wildText->text : "(none)"; }

    // A construction standing on the field as the game's do: its component on the root, its box
    // (`width` across) on a child on the constructions' layer.
    SceneObject* Construction(float x, float z, float width) {
        SceneObject* root = SceneObject::Create("Construction", gameplay->constructions.Get());
        root->SetPosition(Vec3(x, 1.0f, z));
        auto* construction = root->AddComponent<::Construction>();
        construction->isItem = false;
        construction->fullHealth = construction->currentHealth = 100.0f;
        SceneObject* structure = SceneObject::Create("Structure", root);
        structure->layer = Layers::Construction;
        auto* box = structure->AddComponent<BoxCollider>();
        box->SetSize(Vec3(width));
        box->SetCenter(Vec3(0.0f, width / 2.0f, 0.0f));
        construction->constructionCollider = box;
        return structure;
    }

    HeadlessWorld world;
    Gameplay* gameplay = nullptr;
    Player* farmer = nullptr;
    std::vector<std::string> errors;

private:
    static HeadlessWorld::Options Options(unsigned seed) {
        HeadlessWorld::Options options;
        options.seed = seed;
        return options;
    }

    static void StandInMissingBodies() {
        static const std::array<const char*, 6> lands = {"Desert", "Grass",    "Rock",
                                                         "Sand",   "Savannah", "Snow"};
        static const std::array<const char*, 10> kinds = {"Chicken", "Duck",    "Turkey",  "Rabbit", "Sheep",
                                                          "Pig",     "Ostrich", "Buffalo", "Cow",    "Bison"};
        for (const char* size : Sizes) {
            for (const char* land : lands) {
                const std::string path = std::string("Animal/Wild/") + size + "/" + land + "Wild";
                StandIn(path, size, path + "Animation", path + "Audio", path + "Icon");
            }
        }
        for (const char* kind : kinds) {
            const std::string prefix = std::string("Animal/Tame/") + kind + "/";
            for (int stage = 1; stage <= 3; ++stage) {
                const std::string controller = prefix + kind + std::to_string(stage) + "Animation";
                StandIn(prefix + kind + std::to_string(stage), kind, controller, prefix + kind + "Audio",
                        prefix + kind + "Icon");
            }
        }
        for (int stage = 1; stage <= 3; ++stage) {
            StandIn("Animal/Tame/Chicken/VillageChicken" + std::to_string(stage), "Chicken",
                    "Animal/Tame/Chicken/Chicken" + std::to_string(stage) + "Animation",
                    "Animal/Tame/Chicken/ChickenAudio", "Animal/Tame/Chicken/ChickenIcon");
        }
    }

    static void StandIn(const std::string& path, const std::string& meshChild, const std::string& controller,
                        const std::string& audio, const std::string& icon) {
        if (Resources::TemplateExists(path)) {
            return;
        }
        Resources::Register<Mesh>(path + "/StandInMesh", [path] {
            auto mesh = std::make_unique<Mesh>();
            mesh->name = path;
            return mesh;
        });
        Resources::RegisterTemplate(path, [path, meshChild] {
            auto root = SceneObject::CreateDetached(path);
            root->AddComponent<Animator>();
            SceneObject::Create("Body", root.get());
            SceneObject* skin = SceneObject::Create(meshChild, root.get());
            skin->AddComponent<SkinnedMeshRenderer>()->mesh = Resources::Load<Mesh>(path + "/StandInMesh");
            return root;
        });
        if (!Resources::Exists<AnimatorController>(controller)) {
            Resources::Register<AnimatorController>(controller, [] {
                auto made = std::make_unique<AnimatorController>("StandIn");
                made->AddState("Idle", nullptr).SetDefaultState("Idle");
                for (std::string_view flag :
                     {"IsWalking", "IsRunning", "IsAttacking", "IsDying", "IsWinning"}) {
                    made->AddParameter(std::string(flag)).AddState(std::string(flag), nullptr);
                    made->When(std::string(flag), std::string(flag));
                }
                return made;
            });
        }
        if (!Resources::Exists<AudioClip>(audio)) {
            Resources::Register<AudioClip>(audio, [] {
                auto clip = std::make_unique<AudioClip>();
                clip->samples.assign(22050, 0.0f); // half a second
                return clip;
            });
        }
        if (!Resources::Exists<Sprite>(icon)) {
            Resources::Register<Sprite>(icon, [icon] {
                auto sprite = std::make_unique<Sprite>();
                sprite->name = icon;
                return sprite;
            });
        }
    }

    Log::Sink previousSink;
};
