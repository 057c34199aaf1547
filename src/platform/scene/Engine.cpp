/*
 * Drives the game one frame at a time: input, fixed steps, starts and updates, sequences, late
 * updates, rendering, then destruction and a pending scene load. Callbacks may create, stop or
 * destroy things while a list is being walked, so passes fix their count beforehand, look
 * sequences up again by id, and leave destroyed objects in a graveyard until the frame ends. Time,
 * input and the current engine are global state that the constructor resets, which is why only one
 * engine may exist at a time.
 */
#include "platform/scene/Engine.h"

#include "platform/scene/Input.h"
#include "platform/scene/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Time.h"

#include <algorithm>
#include <cassert>
#include <functional>

namespace {
Engine* currentEngine = nullptr;
} // namespace

namespace detail {
namespace {
CloneFixups* activeFixups = nullptr;
} // namespace

CloneFixups* CloneFixups::Active() {
    return activeFixups;
}
void CloneFixups::Activate(CloneFixups* fixups) {
    activeFixups = fixups;
}

// Must run after the last entry is added and before Find, whose binary search needs the entries
// sorted. std::less gives a total order even for pointers to unrelated objects, which a plain <
// does not promise.
void CloneMap::Seal() {
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::less<const EngineObject*>()(a.original, b.original);
    });
}

EngineObject* CloneMap::Find(const EngineObject* original) const {
    const auto at = std::lower_bound(entries.begin(), entries.end(), original,
                                     [](const Entry& entry, const EngineObject* key) {
                                         return std::less<const EngineObject*>()(entry.original, key);
                                     });
    // lower_bound gives the first entry not below the key, so equality still has to be checked. An
    // original outside the cloned template yields nullptr.
    return at != entries.end() && at->original == original ? at->copy : nullptr;
}

void CloneFixups::Apply(const CloneMap& map) {
    for (auto& [ref, fixer] : refs) {
        fixer(ref, map);
    }
    // The recorded references are dropped once fixed, so a second Apply does not touch them again.
    refs.clear();
}

} // namespace detail

Engine::Engine(std::unique_ptr<Backend> engineBackend) : backend(std::move(engineBackend)) {
    assert(currentEngine == nullptr && "one engine at a time");
    currentEngine = this;
    Time::Current() = Time::State{};
    Application::Reset();
    Input::State() = InputState{};
}

Engine::~Engine() {
    // Every object goes, survivors included, with their callbacks, before the modules they use.
    while (scene.RootCount() > 0) {
        // The root count is read afresh each round, so roots that destruction callbacks add are
        // destroyed as well.
        DestroyImmediate(scene.Root(scene.RootCount() - 1));
    }
    // The entries hold raw coroutine handles that free nothing themselves, so suspended frames
    // must be destroyed here before the list is cleared.
    for (auto& entry : sequences) {
        if (entry.root) {
            entry.root.destroy();
        }
    }
    sequences.clear();
    ClearGraveyard();
    Resources::ReleaseAll();
    foundModules.clear();
    modules.clear();
    // A module's destructor may look up another module and so fill the cache again; this second
    // clearing drops such pointers.
    foundModules.clear();
    currentEngine = nullptr;
}

Engine* Engine::Current() {
    return currentEngine;
}

bool Engine::LoadSceneNow(const std::string& name) {
    const SceneManager::Builder* builder = SceneManager::Find(name);
    // An unknown name is refused before anything is unloaded, so the current scene stays as it
    // was.
    if (builder == nullptr) {
        Log::Error("no scene is named \"" + name + "\"");
        return false;
    }
    UnloadSceneForLoad();
    scene.name = name;
    (*builder)(scene);
    return true;
}

void Engine::UnloadSceneForLoad() {
    // The roots are collected first because destroying one changes the list this loop walks by
    // index.
    std::vector<SceneObject*> doomed;
    for (int i = 0; i < scene.RootCount(); ++i) {
        if (!scene.Root(i)->survivesSceneLoads) {
            doomed.push_back(scene.Root(i));
        }
    }
    for (SceneObject* object : doomed) {
        DestroyImmediate(object);
    }
    ForEachModule([](EngineModule& module) { module.SceneUnloaded(); });
}

void Engine::InsertModule(std::unique_ptr<EngineModule> module) {
    const int order = module->Order();
    // Inserts before the first module with a higher order, so equal orders keep the order they
    // were added in. Adding 200 to 100 and 300 gives 100, 200, 300.
    auto at = std::find_if(modules.begin(), modules.end(),
                           [order](const std::unique_ptr<EngineModule>& m) { return m->Order() > order; });
    modules.insert(at, std::move(module));
    // Cached lookups are found again on demand after the set of modules changes.
    foundModules.clear();
}

void Engine::Frame() {
    Frame(backend->FrameSeconds());
}

void Engine::Frame(double realSeconds) {
    inFrame = true;
    Time::State& time = Time::Current();
    ++time.frameCount;
    // A negative frame time becomes zero and a long stall is cut to the maximum, which also limits
    // how many fixed steps one frame can run.
    double unscaled = std::clamp(realSeconds, 0.0, static_cast<double>(Time::MaximumDeltaTime));
    if (backend->IsSuspended()) {
        unscaled = 0.0;
    }
    time.unscaledDeltaTime = static_cast<float>(unscaled);
    time.deltaTime = static_cast<float>(unscaled * time.timeScale);
    time.unscaledTime += unscaled;

    // 1. input
    ++stamp;
    Input::State().BeginFrame();
    if (!backend->PumpEvents(Input::State())) {
        Application::Quit();
    }
    ForEachModule([](EngineModule& module) { module.BeginFrame(); });

    // 2. fixed steps
    RunStarts();
    // Starts run first because RunCallbacks skips components that have not started, and
    // FixedUpdate would otherwise miss them.
    RunFixedSteps();

    // 3. starts, then every-frame callbacks
    time.gameTime += time.deltaTime;
    ++stamp;
    // Catches components that became ready during the fixed steps, for example by being activated
    // there.
    RunStarts();
    RunCallbacks(Component::UpdateList, &Component::Update);
    ForEachModule([](EngineModule& module) { module.AfterUpdate(); });

    // 4. sequences on game time
    ++stamp;
    ResumeSequences(ResumePhase::AfterUpdate);

    // 5. late callbacks
    RunCallbacks(Component::LateUpdateList, &Component::LateUpdate);
    ForEachModule([](EngineModule& module) { module.AfterLateUpdate(); });

    // 6. rendering
    backend->Render(scene);

    // 7. end of frame
    ++stamp;
    ResumeSequences(ResumePhase::EndOfFrame);

    // 8. destruction, then a scene load
    ProcessEndOfFrameDestruction();
    if (!pendingScene.empty()) {
        // The name is taken out before loading, so a scene requested while this one is built stays
        // pending until the end of the next frame.
        const std::string name = std::move(pendingScene);
        pendingScene.clear();
        LoadSceneNow(name);
    }
    scene.Compact();
    // Comes last because callbacks and lists earlier in the frame may still hold pointers to
    // buried objects.
    ClearGraveyard();
    inFrame = false;
}

void Engine::Run() {
    while (!Application::QuitRequested()) {
        Frame();
    }
}

bool Engine::Runs(const Component& component) {
    return component.enabled && !component.destroyed && component.object != nullptr &&
           component.object->ActiveInHierarchy();
}

void Engine::RunStarts() {
    const std::int64_t frame = Time::FrameCount();
    const auto& due = scene.callbackLists[Component::StartList].entries;
    const std::size_t count = due.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* component = due[i];
        // A component created in frame 10 starts in frame 11 at the earliest. One that is disabled
        // or inactive stays listed and is tried again on later passes.
        if (component != nullptr && !component->started && component->created &&
            component->createdFrame < frame && Runs(*component)) {
            component->started = true;
            scene.Drop(component, Component::StartList);
            component->Start();
        }
    }
}

void Engine::RunCallbacks(Component::CallbackListKind kind, void (Component::*callback)()) {
    // Components made during the pass join from the next pass on; a destroyed one leaves a hole. The
    // pointers stay valid until the end of the frame, when destroyed components are freed.
    const auto& listed = scene.callbackLists[kind].entries;
    const std::size_t count = listed.size();
    const unsigned bit = 1u << kind;
    for (std::size_t i = 0; i < count; ++i) {
        Component* component = listed[i];
        if (component != nullptr && component->started && Runs(*component)) {
            (component->*callback)();
            // The default callback sets its own bit when called, so a component that does not
            // override it costs one call and then leaves the list. An override must not call the
            // base version, or it would be dropped too.
            if ((component->emptyCallbacks & bit) != 0) {
                scene.Drop(component, kind);
            }
        }
    }
}

// Turns variable frame time into whole steps and carries the rest over. From an empty accumulator,
// a deltaTime of 0.05 s runs two steps of 0.02 s and leaves about 0.01 s for the next frame.
void Engine::RunFixedSteps() {
    Time::State& time = Time::Current();
    fixedAccumulator += time.deltaTime;
    constexpr double step = Time::FixedDeltaTime;
    // The small tolerance lets a step run when rounding leaves the sum a hair short; the remainder
    // may then be slightly negative.
    while (fixedAccumulator >= step - 1e-9) {
        fixedAccumulator -= step;
        time.inFixedStep = true;
        RunCallbacks(Component::FixedUpdateList, &Component::FixedUpdate);
        ForEachModule([](EngineModule& module) { module.FixedStep(Time::FixedDeltaTime); });
        time.inFixedStep = false;
    }
}

// --- sequences ---------------------------------------------------------------------------------

namespace {

// Follows nested sequences down to the one actually waiting; its promise holds the wait, and it is
// the one to resume.
Sequence::Handle Innermost(Sequence::Handle handle) {
    while (handle.promise().child) {
        handle = handle.promise().child;
    }
    return handle;
}

} // namespace

// Takes over the coroutine frame from `sequence`. An empty sequence returns 0, an id no entry
// gets, since ids count up from 1.
SequenceId Engine::StartSequence(Component& owner, Sequence sequence) {
    Sequence::Handle handle = sequence.Release();
    if (!handle) {
        return 0;
    }
    RunningSequence entry;
    entry.id = nextSequenceId++;
    entry.root = handle;
    entry.owner = Ref<Component>(&owner);
    entry.ownerAddress = &owner;
    sequences.push_back(entry);
    const SequenceId id = entry.id;
    // Runs at once up to its first wait. The vector may grow while it runs: find the entry again.
    auto index = sequences.size() - 1;
    sequences[index].running = true;
    handle.resume();
    for (auto& running : sequences) {
        if (running.id == id) {
            running.running = false;
            // A stop asked for while the coroutine was executing only set the flag, because
            // destroying a running coroutine is undefined. The frame is freed here, once control
            // is back.
            if (running.stopped || handle.done()) {
                running.root.destroy();
                running.root = {};
                // A finished entry counts as stopped, and ResumeSequences erases it at the end of
                // a pass.
                running.stopped = true;
            }
            break;
        }
    }
    return id;
}

void Engine::StopSequence(SequenceId id) {
    for (auto& entry : sequences) {
        if (entry.id == id && !entry.stopped) {
            entry.stopped = true;
            // A running sequence may be stopping itself, so its frame is left to StartSequence or
            // Resume to destroy.
            if (!entry.running && entry.root) {
                entry.root.destroy();
                entry.root = {};
            }
        }
    }
}

void Engine::StopSequencesOf(const Component& owner) {
    for (auto& entry : sequences) {
        // Follows the same rule as StopSequence: running entries are only marked, suspended ones
        // are destroyed at once.
        if (entry.ownerAddress == &owner && !entry.stopped) {
            entry.stopped = true;
            if (!entry.running && entry.root) {
                entry.root.destroy();
                entry.root = {};
            }
        }
    }
}

std::size_t Engine::RunningSequenceCount() const {
    return static_cast<std::size_t>(std::count_if(
        sequences.begin(), sequences.end(), [](const RunningSequence& e) { return !e.stopped && e.root; }));
}

bool Engine::Resume(RunningSequence& entry) {
    // `entry` may move when the sequence starts others: keep the id and look it up afterwards.
    const SequenceId id = entry.id;
    Sequence::Handle root = entry.root;
    entry.running = true;
    // Only the innermost sequence is resumed, but the root decides below whether the whole chain
    // is done.
    Innermost(root).resume();
    for (auto& running : sequences) {
        if (running.id == id) {
            running.running = false;
            if (running.stopped || root.done()) {
                root.destroy();
                running.root = {};
                running.stopped = true;
            }
            return true;
        }
    }
    return false;
}

void Engine::ResumeSequences(ResumePhase phase) {
    const std::int64_t frame = Time::FrameCount();
    const double now = Time::GameTime();
    const std::uint64_t phaseStamp = stamp;
    // Sequences started during this pass are appended beyond the count and wait for a later one.
    // Entries are erased only after the loop, so the indices hold.
    const std::size_t count = sequences.size();
    for (std::size_t i = 0; i < count; ++i) {
        RunningSequence& entry = sequences[i];
        if (entry.stopped || !entry.root || entry.running) {
            continue;
        }
        // The owner is gone, so the sequence must not run again; its frame is freed without being
        // resumed.
        if (!entry.owner) {
            entry.stopped = true;
            entry.root.destroy();
            entry.root = {};
            continue;
        }
        auto& promise = Innermost(entry.root).promise();
        bool ready = false;
        switch (promise.wait) {
        case WaitKind::Seconds:
            // The frame test makes even a wait of zero seconds last until a later frame. The
            // tolerance absorbs rounding in the summed game time.
            ready = phase == ResumePhase::AfterUpdate && promise.frame < frame &&
                    now >= promise.resumeAtTime - 1e-6;
            break;
        case WaitKind::NextFrame:
            ready = phase == ResumePhase::AfterUpdate && promise.frame < frame;
            break;
        case WaitKind::Until:
            // The condition is called only in this phase and once the frame test has passed, at
            // most once per pass for each sequence.
            ready = phase == ResumePhase::AfterUpdate && promise.frame < frame && promise.condition &&
                    promise.condition();
            break;
        case WaitKind::EndOfFrame:
            // A wait stamped in the current phase is not older than it, so it is left for a later
            // end of frame.
            ready = phase == ResumePhase::EndOfFrame && promise.stamp < phaseStamp;
            break;
        case WaitKind::None:
            ready = phase == ResumePhase::AfterUpdate;
            break;
        }
        if (ready) {
            // Indexed again because the condition just called may have started a sequence and
            // moved the vector, leaving `entry` dangling.
            Resume(sequences[i]);
        }
    }
    // Running entries are kept even when stopped, since the code that resumed them still looks
    // them up by id to free the frame.
    std::erase_if(sequences, [](const RunningSequence& e) { return e.stopped && !e.running && !e.root; });
}

// --- destruction -------------------------------------------------------------------------------

void Engine::Bury(std::unique_ptr<SceneObject> object) {
    buriedObjects.push_back(std::move(object));
}
void Engine::Bury(std::unique_ptr<Component> component) {
    buriedComponents.push_back(std::move(component));
}

void Engine::DestroyAtEndOfFrame(SceneObject* object) {
    pendingObjectDestroys.emplace_back(object);
}
void Engine::DestroyAtEndOfFrame(Component* component) {
    pendingComponentDestroys.emplace_back(component);
}

void Engine::ProcessEndOfFrameDestruction() {
    // Destruction callbacks may ask for more destruction; those go in the same pass.
    while (!pendingObjectDestroys.empty() || !pendingComponentDestroys.empty()) {
        // Moved into a local first, since destruction callbacks may append to the member and would
        // invalidate this iteration. Requests added that way are picked up by the outer loop.
        auto components = std::move(pendingComponentDestroys);
        pendingComponentDestroys.clear();
        for (auto& component : components) {
            DestroyImmediate(component.Get());
        }
        auto objects = std::move(pendingObjectDestroys);
        pendingObjectDestroys.clear();
        for (auto& object : objects) {
            DestroyImmediate(object.Get());
        }
    }
}

void Engine::ClearGraveyard() {
    // Freeing may run destructors that bury nothing new; loop anyway for safety.
    while (!buriedComponents.empty() || !buriedObjects.empty()) {
        // Emptying a local copy lets a destructor bury more without changing the vector being
        // cleared; the loop then frees those too.
        auto components = std::move(buriedComponents);
        buriedComponents.clear();
        components.clear();
        auto objects = std::move(buriedObjects);
        buriedObjects.clear();
        objects.clear();
    }
}
