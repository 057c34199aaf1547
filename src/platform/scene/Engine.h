#pragma once

#include "platform/scene/Backend.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Sequence.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The engine: one scene, the frame loop and the sequences. One engine exists at a time; game code
// reaches it through the facilities (Time, SceneManager, Resources, ...), tests through the headless
// fixture.
//
// A frame, in order:
//   1. input is read;
//   2. as many 0.02 s fixed steps as scaled game time allows, each running the fixed-step callbacks
//      and then the modules (path agents' bodies move, trigger notifications are delivered);
//   3. start callbacks due, then every-frame callbacks, in creation order;
//   4. sequences waiting on game seconds, the next frame or a condition resume;
//   5. late callbacks; 6. rendering;
//   7. sequences waiting for the end of the frame resume;
//   8. end-of-frame destruction, then a pending scene load.
class Engine {
public:
    explicit Engine(std::unique_ptr<Backend> backend);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    static Engine* Current();

    Scene& GetScene() { return scene; }
    Backend& GetBackend() { return *backend; }

    // Builds a scene by name now (the first scene of a run); false when no builder has that name.
    bool LoadSceneNow(const std::string& name);

    // One frame with the back end's frame time, or with the given real frame time.
    void Frame();
    void Frame(double realSeconds);
    // Frames until the application quits or the back end closes.
    void Run();

    // The module of a kind, made on first use; modules run in their Order() within each phase.
    template <class T> T& RequireModule() {
        if (T* existing = GetModule<T>()) {
            return *existing;
        }
        auto made = std::make_unique<T>();
        T* raw = made.get();
        InsertModule(std::move(made));
        return *raw;
    }
    void InsertModule(std::unique_ptr<EngineModule> module);
    template <class T> T* GetModule() const {
        // Asked for many times a frame (every path agent's every call): each kind found is kept.
        static const char kind = 0;
        for (const FoundModule& found : foundModules) {
            if (found.kind == &kind) {
                return static_cast<T*>(found.module);
            }
        }
        for (const auto& module : modules) {
            if (auto* typed = dynamic_cast<T*>(module.get())) {
                foundModules.push_back({&kind, static_cast<void*>(typed)});
                return typed;
            }
        }
        return nullptr;
    }

    // Sequences.
    SequenceId StartSequence(Component& owner, Sequence sequence);
    void StopSequence(SequenceId id);
    void StopSequencesOf(const Component& owner);
    std::size_t RunningSequenceCount() const;

    std::uint64_t Stamp() const { return stamp; }
    bool IsInFrame() const { return inFrame; }

    // Objects destroyed at once are detached and kept here until no frame code can still be
    // running on them.
    void Bury(std::unique_ptr<SceneObject> object);
    void Bury(std::unique_ptr<Component> component);
    void DestroyAtEndOfFrame(SceneObject* object);
    void DestroyAtEndOfFrame(Component* component);

private:
    struct RunningSequence {
        SequenceId id = 0;
        Sequence::Handle root;
        Ref<Component> owner;
        const Component* ownerAddress = nullptr;
        bool stopped = false;
        bool running = false;
    };
    enum class ResumePhase { AfterUpdate, EndOfFrame };

    // Component::IsActiveAndEnabled, asked of every listed component every frame, here in line.
    static bool Runs(const Component& component);
    void RunStarts();
    // Calls one callback on every started, active and enabled component of its list, in creation order.
    void RunCallbacks(Component::CallbackListKind kind, void (Component::*callback)());
    void RunFixedSteps();
    void ResumeSequences(ResumePhase phase);
    bool Resume(RunningSequence& entry);
    void ProcessEndOfFrameDestruction();
    void ClearGraveyard();
    void UnloadSceneForLoad();
    template <class F> void ForEachModule(F&& call);

    std::unique_ptr<Backend> backend;
    Scene scene;
    std::vector<std::unique_ptr<EngineModule>> modules;
    struct FoundModule {
        const char* kind = nullptr; // one per module type asked for
        void* module = nullptr;     // as the type asked for: it may be an interface beside EngineModule
    };
    mutable std::vector<FoundModule> foundModules; // emptied whenever the modules change
    std::vector<RunningSequence> sequences;
    SequenceId nextSequenceId = 1;
    std::uint64_t stamp = 1;
    double fixedAccumulator = 0.0;
    bool inFrame = false;
    std::vector<Ref<SceneObject>> pendingObjectDestroys;
    std::vector<Ref<Component>> pendingComponentDestroys;
    std::vector<std::unique_ptr<SceneObject>> buriedObjects;
    std::vector<std::unique_ptr<Component>> buriedComponents;
    std::string pendingScene;

    friend class SceneManager;
};

template <class F> void Engine::ForEachModule(F&& call) {
    // A module made during the phase joins from the next phase on.
    std::vector<EngineModule*> snapshot;
    snapshot.reserve(modules.size());
    for (auto& module : modules) {
        snapshot.push_back(module.get());
    }
    for (EngineModule* module : snapshot) {
        call(*module);
    }
}
