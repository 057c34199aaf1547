/*
 * Drives small probe components through a headless world, frame by frame, and checks what they
 * recorded against the engine's rules for callback order, time, sequences, destruction, templates,
 * hierarchy and scene loads. Probes either write into a journal shared by pointer or keep counters
 * that the test reads between frames. Each test builds its own world, sets up objects, advances a
 * chosen number of frames and then compares, so expected frame numbers depend on how many frames
 * ran before. Storage that destruction callbacks write to has to outlive the component that holds
 * the pointer.
 */
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes every callback it receives, with the frame it came in, into a shared journal.
struct Journal {
    // Entries read label.callback@frame, such as "a.start@1", in the order the callbacks arrived.
    std::vector<std::string> entries;
    void Add(const std::string& who, const std::string& what) {
        entries.push_back(who + "." + what + "@" + std::to_string(Time::FrameCount()));
    }
};

// Turns each engine callback into a journal entry. Label and journal are set after AddComponent
// returns, so callbacks that run inside AddComponent find no journal and leave no trace.
class Recorder : public Component {
public:
    std::string label = "r";
    Journal* journal = nullptr;

private:
    void OnCreate() override { Write("create"); }
    void OnEnable() override { Write("enable"); }
    void OnDisable() override { Write("disable"); }
    void Start() override { Write("start"); }
    void Update() override { Write("update"); }
    void LateUpdate() override { Write("late"); }
    void FixedUpdate() override { Write("fixed"); }
    void OnDestroy() override { Write("destroy"); }
    void Write(const char* what) {
        if (journal != nullptr) {
            journal->Add(label, what);
        }
    }
};

bool Contains(const std::vector<std::string>& list, const std::string& entry) {
    return std::find(list.begin(), list.end(), entry) != list.end();
}

// Gives the list's size when the entry is absent, so an absent entry ranks after those present. If
// the entry appears twice, the first position counts.
std::size_t IndexOf(const std::vector<std::string>& list, const std::string& entry) {
    return static_cast<std::size_t>(std::find(list.begin(), list.end(), entry) - list.begin());
}

} // namespace

TEST(FrameOrder, CallbacksRunInTheirPhasesAndStartComesTheFrameAfterCreation) {
    Journal journal; // outlives the world, whose teardown still reports
    HeadlessWorld world({.registerContent = false, .frameSeconds = 0.02});
    auto* first = SceneObject::Create("First")->AddComponent<Recorder>();
    first->label = "a";
    first->journal = &journal;
    journal.entries.clear(); // creation ran before the journal was attached

    // A component created during an update starts in the next frame, not this one.
    class Spawner : public Component {
    public:
        Journal* journal = nullptr;
        // Update runs again in the second frame. Without this flag it would create another object
        // with the same label there.
        bool spawned = false;

    private:
        void Update() override {
            if (!spawned) {
                spawned = true;
                auto* late = SceneObject::Create("Late")->AddComponent<Recorder>();
                late->label = "b";
                late->journal = journal;
            }
        }
    };
    // Attached before the first frame, so its Update falls in frame 1 and the late recorder is
    // created in the middle of that frame.
    SceneObject::Create("Spawner")->AddComponent<Spawner>()->journal = &journal;

    world.Frames(1); // frame 1: one 0.02 s fixed step
    const auto& e = journal.entries;
    EXPECT_LT(IndexOf(e, "a.start@1"), IndexOf(e, "a.fixed@1"));
    EXPECT_LT(IndexOf(e, "a.fixed@1"), IndexOf(e, "a.update@1"));
    EXPECT_LT(IndexOf(e, "a.update@1"), IndexOf(e, "a.late@1"));
    EXPECT_FALSE(Contains(e, "b.start@1"));
    EXPECT_FALSE(Contains(e, "b.update@1"));

    world.Frames(1);
    EXPECT_TRUE(Contains(e, "b.start@2"));
    EXPECT_LT(IndexOf(e, "b.start@2"), IndexOf(e, "b.update@2"));
    // Start belongs to a component's first frame only, so the older recorder must not start again
    // in frame 2.
    EXPECT_EQ(std::count(e.begin(), e.end(), "a.start@2"), 0);
}

TEST(FrameOrder, EveryFrameCallbacksRunAtTimeScaleZeroWithZeroFrameTime) {
    HeadlessWorld world({.registerContent = false});
    class Watcher : public Component {
    public:
        int updates = 0;
        int fixedSteps = 0;
        float lastDelta = -1.0f;

    private:
        void Update() override {
            ++updates;
            lastDelta = Time::DeltaTime();
        }
        void FixedUpdate() override { ++fixedSteps; }
    };
    auto* watcher = SceneObject::Create("Watcher")->AddComponent<Watcher>();
    world.Frames(1);
    Time::SetTimeScale(0.0f);
    // Frame 1 ran at normal speed and may have made fixed steps, so the paused frames are measured
    // against this count rather than against zero.
    const int fixedBefore = watcher->fixedSteps;
    const double timeBefore = Time::GameTime();
    world.Frames(30);
    // One frame before the pause and 30 during it: Update keeps running while game time stands
    // still.
    EXPECT_EQ(watcher->updates, 31);
    EXPECT_EQ(watcher->lastDelta, 0.0f);
    EXPECT_EQ(watcher->fixedSteps, fixedBefore);
    EXPECT_EQ(Time::GameTime(), timeBefore);
}

TEST(FrameTime, RealFrameTimeIsCappedAtAThirdOfASecond) {
    HeadlessWorld world({.registerContent = false});
    // The second argument is the real length of the frame, here 5 seconds, far above the cap.
    world.Frames(1, 5.0);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 1.0f / 3.0f);
    Time::SetTimeScale(0.5f);
    // The frame lies under the cap, so only the scale acts: 0.1 * 0.5 = 0.05.
    world.Frames(1, 0.1);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.05f);
}

namespace {

// Counts how far its sequence has come: steps is 1 while it waits and 2 once it has resumed, when
// resumedAt holds the game time.
class Waiter : public Component {
public:
    double resumedAt = -1.0;
    int steps = 0;

    void Begin(float seconds) { StartSequence(Wait(seconds)); }

private:
    Sequence Wait(float seconds) {
        ++steps;
        co_await WaitForSeconds(seconds);
        resumedAt = Time::GameTime();
        ++steps;
    }
};

} // namespace

TEST(Sequences, AWaitTakesItsSecondsOfGameTimeAndStandsStillWhilePaused) {
    HeadlessWorld world({.registerContent = false});
    auto* waiter = SceneObject::Create("Waiter")->AddComponent<Waiter>();
    world.Frames(1);
    // Game time has already advanced by one frame, so the wait is measured from here and not from
    // zero.
    const double started = Time::GameTime();
    waiter->Begin(3.0f);
    EXPECT_EQ(waiter->steps, 1); // ran at once up to its wait

    world.Frames(60); // 1 s
    Time::SetTimeScale(0.0f);
    world.Frames(600); // 10 s of real time, none of game time
    EXPECT_EQ(waiter->steps, 1);
    Time::SetTimeScale(1.0f);
    // At 60 frames a second the wait needs 180 unpaused frames. 60 ran before the pause and 119
    // run now, which leaves it one frame short.
    world.Frames(119);
    EXPECT_EQ(waiter->steps, 1);
    world.Frames(1);
    EXPECT_EQ(waiter->steps, 2);
    EXPECT_NEAR(waiter->resumedAt - started, 3.0, 1e-6);
}

TEST(Sequences, EndOfFrameWaitsResumeAfterLateCallbacksAndNestedSequencesRunFirst) {
    HeadlessWorld world({.registerContent = false});
    class Nested : public Component {
    public:
        std::vector<std::string> log;
        void Begin() { StartSequence(Outer()); }
        // Tells the sequence on which side of LateUpdate it resumed. The log strings are chosen by
        // it, so the order shows up in the compared text.
        bool lateRan = false;

    private:
        void LateUpdate() override { lateRan = true; }
        Sequence Inner() {
            log.push_back("inner-start");
            co_await WaitForNextFrame();
            log.push_back("inner-end");
        }
        Sequence Outer() {
            log.push_back("outer-start");
            // The inner sequence starts at once, and the outer one goes on only when the inner has
            // finished. That is why both start entries are logged before any frame passes.
            co_await Inner();
            log.push_back(lateRan ? "after-inner-late" : "after-inner");
            co_await WaitForEndOfFrame();
            log.push_back(lateRan ? "end-of-frame-after-late" : "end-of-frame-too-early");
        }
    };
    auto* nested = SceneObject::Create("N")->AddComponent<Nested>();
    world.Frames(1);
    // The first frame's LateUpdate has set the flag. Left set, it would make the next resume look
    // as if it came after the late callbacks.
    nested->lateRan = false;
    nested->Begin();
    EXPECT_EQ(nested->log, (std::vector<std::string>{"outer-start", "inner-start"}));
    nested->lateRan = false;
    world.Frames(1);
    // "after-inner" without the late suffix shows that the next-frame wait, and the outer sequence
    // behind it, resumed before LateUpdate of the same frame.
    EXPECT_EQ(nested->log, (std::vector<std::string>{"outer-start", "inner-start", "inner-end", "after-inner",
                                                     "end-of-frame-after-late"}));
}

TEST(Destruction, AtOnceAndAtTheEndOfTheFrameWithReferencesTestingFalse) {
    Journal journal;
    HeadlessWorld world({.registerContent = false});
    SceneObject* parent = SceneObject::Create("Parent");
    SceneObject* child = SceneObject::Create("Child", parent);
    auto* recorder = child->AddComponent<Recorder>();
    recorder->journal = &journal;
    // Refs are held to the parent, the child and the child's component. Only the parent is
    // destroyed directly, so the other two show that destruction reaches down the tree.
    Ref<SceneObject> parentRef(parent);
    Ref<SceneObject> childRef(child);
    Ref<Recorder> recorderRef(recorder);
    world.Frames(1);

    // At the end of the frame: still there for the rest of the frame.
    class Doomer : public Component {
    public:
        Ref<SceneObject> target;
        bool stillThereAfterDestroy = false;

    private:
        void Update() override {
            if (target) {
                Destroy(target.Get());
                // Read straight after the call, within the same Update, because by the time the
                // test looks again the object is gone.
                stillThereAfterDestroy = static_cast<bool>(target);
            }
        }
    };
    auto* doomer = SceneObject::Create("Doomer")->AddComponent<Doomer>();
    doomer->target = parentRef;
    world.Frames(2); // starts in the first, destroys in the second
    EXPECT_TRUE(doomer->stillThereAfterDestroy);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(recorderRef);
    EXPECT_TRUE(Contains(journal.entries, "r.destroy@2"));
    EXPECT_EQ(world.GetScene().Find("Child"), nullptr);

    // At once.
    SceneObject* other = SceneObject::Create("Other");
    Ref<SceneObject> otherRef(other);
    // No frame runs between this call and the checks, so the reference and the lookup by name must
    // fail immediately.
    DestroyImmediate(other);
    EXPECT_FALSE(otherRef);
    EXPECT_EQ(world.GetScene().Find("Other"), nullptr);
}

TEST(Destruction, ASequenceOfADestroyedComponentNeverResumes) {
    HeadlessWorld world({.registerContent = false});
    auto* waiter = SceneObject::Create("Waiter")->AddComponent<Waiter>();
    world.Frames(1);
    waiter->Begin(0.5f);
    Ref<Waiter> ref(waiter);
    DestroyImmediate(waiter->Object());
    // 120 frames are 2 seconds, well past the 0.5 second wait, so a sequence still alive would
    // have resumed by now.
    world.Frames(120);
    EXPECT_FALSE(ref);
    // The count shows that the engine dropped the sequence instead of keeping it suspended
    // forever.
    EXPECT_EQ(world.GetEngine().RunningSequenceCount(), 0u);

    // A sequence that destroys its own object goes no further.
    class SelfDestroyer : public Component {
    public:
        // Points at a variable of the test, since the component no longer exists when the result
        // is checked.
        int* after = nullptr;
        void Begin() { StartSequence(Run()); }

    private:
        Sequence Run() {
            co_await WaitForNextFrame();
            // Destroys the component whose member function is still running. The body gets as far
            // as the next wait, and touching a member after that point would reach into a
            // destroyed object.
            DestroyImmediate(Object());
            co_await WaitForNextFrame();
            ++*after;
        }
    };
    int after = 0;
    auto* self = SceneObject::Create("Self")->AddComponent<SelfDestroyer>();
    self->after = &after;
    self->Begin();
    world.Frames(5);
    EXPECT_EQ(after, 0);
}

namespace {

// Holds one reference of each kind that cloning has to treat differently, plus a plain value and a
// list.
class Pointer : public Component {
public:
    int value = 0;
    Ref<SceneObject> target;  // into the template: re-pointed at the clone
    Ref<SceneObject> outside; // outside the template: kept
    Ref<Pointer> sibling;
    // Mixes an inner and an outer target, so each element has to be decided on its own.
    std::vector<Ref<SceneObject>> list;
    // Separates template from clone: 0 as long as the component sits in the template, 1 once it
    // has been cloned into the scene.
    int createCalls = 0;

private:
    void OnCreate() override { ++createCalls; }
};

} // namespace

TEST(Templates, ACloneStartsWithTheConfiguredValuesAndItsOwnInternalReferences) {
    HeadlessWorld world({.registerContent = false});
    SceneObject* outside = SceneObject::Create("Outside");
    // The factory hands its root over to the caller. The root is created detached and the others
    // are created beneath it, which keeps the whole tree out of the scene.
    Resources::RegisterTemplate("Test/Thing", [] {
        auto root = SceneObject::CreateDetached("Thing");
        SceneObject* body = SceneObject::Create("Body", root.get());
        SceneObject::Create("Hand", body);
        root->AddComponent<Pointer>();
        body->AddComponent<Pointer>();
        return root;
    });
    SceneObject* templ = Resources::LoadTemplate("Test/Thing");
    ASSERT_NE(templ, nullptr);
    // An unknown name yields null, not an empty object.
    EXPECT_EQ(Resources::LoadTemplate("Test/Missing"), nullptr);

    // Configure the template, then clone.
    auto* config = templ->GetComponent<Pointer>();
    // These values are set on the loaded template, not in the factory, so the clone must copy its
    // present state and not a freshly built one.
    config->value = 7;
    config->target = templ->Find("Body/Hand");
    config->outside = outside;
    config->sibling = templ->Find("Body")->GetComponent<Pointer>();
    config->list = {templ->Find("Body"), outside};
    EXPECT_EQ(config->createCalls, 0); // templates live outside the scene

    SceneObject* clone = Instantiate(templ, Vec3(1, 2, 3), Maths::Euler(0, 90, 0));
    auto* cloned = clone->GetComponent<Pointer>();
    EXPECT_EQ(cloned->value, 7);
    EXPECT_EQ(cloned->createCalls, 1);
    // Compared with the clone's own Hand: the template's Hand has the same path but is a different
    // object.
    EXPECT_EQ(cloned->target.Get(), clone->Find("Body/Hand"));
    EXPECT_EQ(cloned->outside.Get(), outside);
    EXPECT_EQ(cloned->sibling.Get(), clone->Find("Body")->GetComponent<Pointer>());
    EXPECT_EQ(cloned->list[0].Get(), clone->Find("Body"));
    EXPECT_EQ(cloned->list[1].Get(), outside);
    // Body and Hand have no offset of their own, so Hand stands at the clone's position with y 2.
    EXPECT_NEAR(clone->Find("Body/Hand")->Position().y, 2.0f, 1e-5f);
    // A quarter turn about y leaves the clone facing along positive x.
    EXPECT_NEAR(clone->Forward().x, 1.0f, 1e-5f);

    // The template itself is untouched by its clone's life.
    DestroyImmediate(clone);
    // Had the clone shared its inner objects with the template, destroying it would have emptied
    // this reference.
    EXPECT_EQ(config->target.Get(), templ->Find("Body/Hand"));
}

TEST(Hierarchy, NodePathsFindActiveAndInactiveObjectsAndActivationFollowsAncestors) {
    Journal journal;
    HeadlessWorld world({.registerContent = false});
    SceneObject* ui = SceneObject::Create("UserInterface");
    SceneObject* panel = SceneObject::Create("MenuPanel", ui);
    SceneObject* button = SceneObject::Create("StartButton", panel);
    auto* recorder = button->AddComponent<Recorder>();
    recorder->journal = &journal;

    // A path given to an object starts at its children, while one given to the scene starts with
    // the root's name, as Path() also writes it.
    EXPECT_EQ(ui->Find("MenuPanel/StartButton"), button);
    EXPECT_EQ(world.GetScene().Find("UserInterface/MenuPanel/StartButton"), button);
    EXPECT_EQ(ui->Find("MenuPanel/Nothing"), nullptr);
    EXPECT_EQ(button->Path(), "UserInterface/MenuPanel/StartButton");

    panel->SetActive(false);
    EXPECT_FALSE(button->ActiveInHierarchy());
    // Switching off the panel leaves the button's own flag alone. Only the state derived from its
    // ancestors changes.
    EXPECT_TRUE(button->ActiveSelf());
    EXPECT_EQ(ui->Find("MenuPanel/StartButton"), button);     // paths see inactive objects
    EXPECT_EQ(world.GetScene().Find("StartButton"), nullptr); // names see active ones only
    // No frame has run yet, hence @0: OnDisable is called within SetActive and does not wait for a
    // frame.
    EXPECT_EQ(journal.entries.back(), "r.disable@0");
    panel->SetActive(true);
    EXPECT_EQ(journal.entries.back(), "r.enable@0");

    // Child order and re-parenting keep the world placement unless asked not to.
    SceneObject* a = SceneObject::Create("A");
    a->SetPosition(Vec3(5, 0, 0));
    SceneObject* b = SceneObject::Create("B");
    b->SetPosition(Vec3(6, 1, 0));
    // The world position is kept by default, so the local one is recomputed: 6 - 5 = 1 in x.
    b->SetParent(a);
    EXPECT_EQ(a->ChildCount(), 1);
    EXPECT_EQ(a->Child(0), b);
    EXPECT_NEAR(b->LocalPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(b->Position().x, 6.0f, 1e-5f);
    SceneObject* c = SceneObject::Create("C", a);
    c->SetSiblingIndex(0);
    EXPECT_EQ(a->Child(0), c);
    // With false the local offset is kept instead. C sat at A's origin, world x 5, and now sits at
    // B's, world x 6; keeping the world position would have left it at 5.
    c->SetParent(b, false);
    EXPECT_NEAR(c->Position().x, 6.0f, 1e-5f);
}

TEST(Scenes, AReloadStartsEveryComponentAfreshAndKeepsSurvivors) {
    HeadlessWorld world({.registerContent = false});
    // Static because the registered scene function uses it without capturing it, and because that
    // function and the world's teardown may outlast the locals of this test.
    static Journal journal;
    // A static journal keeps its entries if the test is run again in the same process.
    journal.entries.clear();
    // Runs on each load of the scene, so the reload creates a new Thing with a new recorder.
    SceneManager::Register("Test", [](Scene&) {
        auto* recorder = SceneObject::Create("Thing")->AddComponent<Recorder>();
        recorder->label = "thing";
        recorder->journal = &journal;
    });
    world.LoadScene("Test");
    SceneObject* survivor = SceneObject::Create("Survivor");
    survivor->survivesSceneLoads = true;
    Ref<SceneObject> survivorRef(survivor);
    world.Frames(2);
    // A reference, not a raw pointer, because the test later asks whether this particular object
    // still exists. The name alone would find its successor.
    Ref<SceneObject> first(world.GetScene().Find("Thing"));
    ASSERT_TRUE(first);

    SceneManager::LoadScene("Test");
    EXPECT_TRUE(first); // the load waits for the end of the frame
    // Drops the first Thing's start entry, so what follows comes from the reload.
    journal.entries.clear();
    world.Frames(1);
    EXPECT_FALSE(first);
    EXPECT_TRUE(survivorRef);
    ASSERT_NE(world.GetScene().Find("Thing"), nullptr);
    // Two frames ran before the request, so the old Thing goes at the end of frame 3 and its
    // successor starts in frame 4.
    EXPECT_TRUE(Contains(journal.entries, "thing.destroy@3"));
    world.Frames(1);
    EXPECT_TRUE(Contains(journal.entries, "thing.start@4"));
}

TEST(FrameOrder, CallbacksFollowCreationOrderWhateverWasSwitchedOnOrOffOnTheWay) {
    Journal journal;
    HeadlessWorld world({.registerContent = false, .frameSeconds = 0.02});
    class Quiet : public Component {}; // no callbacks of its own
    SceneObject* asleep = SceneObject::Create("Asleep");
    asleep->SetActive(false);
    // The label serves as object name and as journal prefix, which lets the test find "d" by name
    // later. A null parent puts the object at the scene's root.
    auto make = [&](const char* label, SceneObject* parent) {
        auto* recorder = SceneObject::Create(label, parent)->AddComponent<Recorder>();
        recorder->label = label;
        recorder->journal = &journal;
        return recorder;
    };
    make("a", nullptr);
    SceneObject::Create("Q")->AddComponent<Quiet>();
    make("b", asleep); // created inactive: it starts once woken, yet keeps its place after a
    Recorder* c = make("c", nullptr);
    // Disables the component and leaves the object active, unlike b, which is held back by its
    // parent.
    make("d", nullptr)->SetEnabled(false);
    world.Frames(2);
    asleep->SetActive(true);
    // The lookup by name works because only the component was disabled. Scene names do not find
    // inactive objects.
    world.GetScene().Find("d")->GetComponent<Recorder>()->SetEnabled(true);
    Destroy(c->Object());
    journal.entries.clear();
    world.Frames(1);
    std::vector<std::string> updates;
    for (const std::string& entry : journal.entries) {
        // Start and enable entries are left out because b and d wake at this point, and only the
        // order of the repeated callbacks is compared.
        if (entry.find(".update@") != std::string::npos || entry.find(".fixed@") != std::string::npos) {
            updates.push_back(entry);
        }
    }
    // The phase comes first and creation order second: all fixed steps, then all updates. c is
    // missing although Destroy was called only just before this frame.
    EXPECT_EQ(updates, (std::vector<std::string>{"a.fixed@3", "b.fixed@3", "d.fixed@3", "a.update@3",
                                                 "b.update@3", "d.update@3"}));
}

TEST(Hierarchy, ActiveInHierarchyFollowsEveryFlagParentCloneAndDestruction) {
    HeadlessWorld world({.registerContent = false});
    SceneObject* off = SceneObject::Create("Off");
    off->SetActive(false);
    SceneObject* on = SceneObject::Create("On");
    SceneObject* child = SceneObject::Create("Child", on);
    SceneObject* grandchild = SceneObject::Create("Grandchild", child);
    EXPECT_TRUE(grandchild->ActiveInHierarchy());
    // Only child is moved, yet grandchild below it must turn inactive too.
    child->SetParent(off);
    EXPECT_FALSE(grandchild->ActiveInHierarchy());
    EXPECT_FALSE(SceneObject::Create("New", grandchild)->ActiveInHierarchy());
    off->SetActive(true);
    EXPECT_TRUE(grandchild->FindDeep("New")->ActiveInHierarchy());
    // Off is then toggled around this flag, to show that waking an ancestor does not overwrite a
    // flag set lower down.
    grandchild->SetActive(false);
    off->SetActive(false);
    off->SetActive(true);
    EXPECT_TRUE(child->ActiveInHierarchy());
    EXPECT_FALSE(grandchild->FindDeep("New")->ActiveInHierarchy()) << "its parent's own flag is still off";

    // A clone takes its flags from the original and its state from where it is put.
    SceneObject* clone = Instantiate(child, on);
    EXPECT_TRUE(clone->ActiveInHierarchy());
    EXPECT_FALSE(clone->Find("Grandchild")->ActiveInHierarchy());
    // Child itself has moved away from On, so the "Child" found below is the clone just placed
    // there, copied once more under its original's name.
    SceneObject* hidden = Instantiate(on, off);
    off->SetActive(false);
    EXPECT_FALSE(hidden->Find("Child")->ActiveInHierarchy());
    off->SetActive(true);
    EXPECT_TRUE(hidden->Find("Child")->ActiveInHierarchy());

    // While a tree is destroyed, what lies below already counts as inactive.
    class Witness : public Component {
    public:
        // Points outside the component, which is gone by the time the test reads the answer.
        bool* sawActive = nullptr;
        SceneObject* below = nullptr;

    private:
        void OnDisable() override { *sawActive = below->ActiveInHierarchy(); }
    };
    // Begins as true, so false at the end proves that OnDisable ran and wrote it.
    bool sawActive = true;
    auto* witness = clone->AddComponent<Witness>();
    witness->sawActive = &sawActive;
    // Leaf hangs below the object being destroyed and must still exist when OnDisable asks about
    // it.
    witness->below = SceneObject::Create("Leaf", clone);
    DestroyImmediate(clone);
    EXPECT_FALSE(sawActive);
}
