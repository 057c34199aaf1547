/*
 * Moves scripted fingers and the mouse across canvas elements and world objects, and checks who
 * receives the begin, drag and end events and in what order. A press picks the target, the first
 * move past a threshold offers it the drag, and later moves and the lift go to whoever took it,
 * wherever the pointer is by then. Recorders append entries such as "Item:begin" to a log owned by
 * the test. Recorders that share a log also show how the events of different elements interleave.
 */
#include "UiTestKit.h"
#include "platform/physics/BoxCollider.h"

#include <gtest/gtest.h>

namespace {

using Log = std::vector<std::string>;

class DragTest : public UiTest {
protected:
    // The centre is measured from the parent's bottom-left corner: {400, 400} with size {200, 200}
    // covers 300 to 500 both ways. The recorder keeps the log pointer, so the log must outlive the
    // gestures.
    DragRecorder* MakeDraggable(const std::string& name, SceneObject* parent, Vec2 centre, Vec2 size,
                                Log* log) {
        SceneObject* object = MakeElement(name, parent, Vec2(0.0f), centre, size);
        object->GetComponent<RectTransform>()->pivot = Vec2(0.5f); // centred on `centre`
        DragRecorder* recorder = object->AddComponent<DragRecorder>();
        recorder->log = log;
        recorder->name = name;
        return recorder;
    }
};

TEST_F(DragTest, OneFingerGetsBeginDragAndEndInOrderAndASecondFingerLeavesItAlone) {
    SceneObject* canvas = MakeCanvas("Interface");
    Log log;
    DragRecorder* item = MakeDraggable("Item", canvas, {400, 400}, {200, 200}, &log);
    DragRecorder* other = MakeDraggable("Other", canvas, {1400, 400}, {200, 200}, &log);

    driver.TouchDown(3, {400, 400});
    EXPECT_TRUE(log.empty()); // a press alone is no drag
    driver.TouchMove(3, {405, 400});
    EXPECT_TRUE(log.empty()); // nor is a wobble below the threshold
    // About 54 units from the press, well past the threshold, so this single move yields both the
    // begin and the first drag.
    driver.TouchMove(3, {450, 420});
    EXPECT_EQ(log, (Log{"Item:begin", "Item:drag"}));

    // A second finger goes down on the other element and moves; the first stands still.
    driver.TouchDown(7, {1400, 400});
    driver.TouchMove(7, {1500, 500});
    driver.TouchMove(3, {600, 450});
    driver.TouchUp(7, {1500, 500});
    driver.TouchMove(3, {900, 500}); // far outside its own rectangle: the drag stays with it
    driver.TouchUp(3, {900, 500});

    EXPECT_EQ(log, (Log{"Item:begin", "Item:drag", "Other:begin", "Other:drag", "Item:drag", "Other:end",
                        "Item:drag", "Item:end"}));
    // One entry per event received: a begin, three drags and an end, all from finger 3 although
    // finger 7 was active in between.
    EXPECT_EQ(item->pointers, (std::vector<int>{3, 3, 3, 3, 3}));
    EXPECT_EQ(other->pointers, (std::vector<int>{7, 7, 7}));
    EXPECT_EQ(UserInterface::Current()->ActiveGestureCount(), 0);
}

TEST_F(DragTest, RefusedDragGetsNoFurtherEvents) {
    SceneObject* canvas = MakeCanvas("Interface");
    Log log;
    DragRecorder* item = MakeDraggable("Item", canvas, {400, 400}, {200, 200}, &log);
    item->refuse = true;

    // Two more moves and the lift follow the refused begin, and none of them may add to the log.
    driver.DragThrough({{400, 400}, {450, 400}, {500, 400}, {600, 400}});
    EXPECT_EQ(log, (Log{"Item:begin"}));

    // The next gesture is offered the drag again.
    item->refuse = false;
    driver.DragThrough({{400, 400}, {450, 400}});
    // The log was not cleared, so its first entry is still the refused begin.
    EXPECT_EQ(log, (Log{"Item:begin", "Item:begin", "Item:drag", "Item:end"}));
}

TEST_F(DragTest, DragOnAnIconGoesToTheNearestAncestorThatTakesDrags) {
    SceneObject* canvas = MakeCanvas("WorldInterface");
    Log log;
    DragRecorder* item = MakeDraggable("Item", canvas, {400, 400}, {200, 200}, &log);
    // An icon covering the item, with no drag handler of its own.
    MakeElement("Icon", item->Object(), Vec2(0.5f), Vec2(0.0f), {150, 150});

    // The icon spans 325 to 475, so both points lie on it and the item is reached only through its
    // child.
    driver.DragThrough({{400, 400}, {460, 400}});
    EXPECT_EQ(log, (Log{"Item:begin", "Item:drag", "Item:end"}));
}

TEST_F(DragTest, DragTakenFromAButtonCancelsItsPress) {
    SceneObject* canvas = MakeCanvas("Interface");
    Log log;
    DragRecorder* list = MakeDraggable("List", canvas, {960, 540}, {800, 800}, &log);
    int clicks = 0;
    // In the middle of the list, 400 units from its bottom-left corner.
    Button* card = MakeButton("Card", list->Object(), {400, 400}, {200, 100}, &clicks);

    // The path leaves the card, which spans 490 to 590 in y, and returns to its centre. Lifting
    // there would click the card had the list not taken the drag.
    driver.DragThrough({{960, 540}, {960, 600}, {960, 540}});
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(card->IsPressed());
    EXPECT_EQ(log, (Log{"List:begin", "List:drag", "List:drag", "List:end"}));
}

TEST_F(DragTest, DraggedItemKeepsItsEventsAfterLeavingItsCanvas) {
    // A build-menu item leaves its slot when its drag begins and follows the finger in the world.
    class LeavesSlot final : public Component {
    public:
        int drags = 0;
        bool ended = false;
        // Reparenting inside the begin handler takes the item off the canvas in mid-gesture, so
        // the remaining events cannot depend on finding it under the pointer again.
        void OnBeginDrag(PointerEvent& /*event*/) override { Object()->SetParent(nullptr); }
        void OnDrag(PointerEvent& /*event*/) override { ++drags; }
        void OnEndDrag(PointerEvent& /*event*/) override { ended = true; }
    };
    SceneObject* canvas = MakeCanvas("WorldInterface");
    SceneObject* slot = MakeElement("Slot", canvas, Vec2(0.0f), {400, 400}, {200, 200});
    SceneObject* item = MakeElement("Item", slot, Vec2(0.5f), Vec2(0.0f), {200, 200});
    LeavesSlot* handler = item->AddComponent<LeavesSlot>();

    // The slot's pivot is not moved to its middle as MakeDraggable does, so {400, 400} is not its
    // centre and the press goes to {500, 500}.
    driver.DragThrough({{500, 500}, {600, 500}, {700, 700}});
    EXPECT_EQ(item->Parent(), nullptr);
    EXPECT_EQ(handler->drags, 2);
    EXPECT_TRUE(handler->ended);
}

TEST_F(DragTest, MouseDragsLikeAFingerAndIsIgnoredWhileFingersAreDown) {
    SceneObject* canvas = MakeCanvas("Interface");
    Log log;
    MakeDraggable("Item", canvas, {400, 400}, {200, 200}, &log);

    driver.MouseDragThrough({{400, 400}, {450, 400}, {500, 400}});
    EXPECT_EQ(log, (Log{"Item:begin", "Item:drag", "Item:drag", "Item:end"}));
    log.clear();

    // A phone reports the finger as a mouse press too: only the finger's gesture counts.
    world.Backend().QueueInput([](InputState& input) {
        Touch touch;
        touch.fingerId = 0;
        touch.position = {400, 400};
        input.touches.push_back(touch);
        input.mousePosition = {400, 400};
        input.mouseHeld = true;
        input.mousePressedThisFrame = true;
    });
    // Finger and mouse go down in the same frame at the same point, so a count of 1 means that one
    // of the two was dropped; the pointer ids below tell which.
    world.Frames(1);
    EXPECT_EQ(UserInterface::Current()->ActiveGestureCount(), 1);
    EXPECT_TRUE(UserInterface::Current()->IsPointerOnInterface(0));
    EXPECT_FALSE(UserInterface::Current()->IsPointerOnInterface(PointerEvent::MousePointerId));
}

TEST_F(DragTest, WorldObjectsTakeDragsWhenNoInterfaceIsInTheWay) {
    MakeCamera();
    Log log;
    SceneObject* cow = SceneObject::Create("Cow");
    SceneObject* body = SceneObject::Create("Body", cow); // the collider sits on a child of the owner
    DragRecorder* recorder = cow->AddComponent<DragRecorder>();
    recorder->log = &log;
    recorder->name = "Cow";
    UserInterface::Current()->SetWorldRaycaster([body](const Camera&, const Vec2& point, UiWorldHit& hit) {
        // Stands in for a real ray: points right of x = 960 miss, the rest hit the body.
        if (point.x > 960) {
            return false;
        }
        hit.object = body;
        hit.point = {1, 0, 2};
        hit.distance = 12.0f;
        return true;
    });

    driver.DragThrough({{1200, 540}, {1300, 540}}); // misses the cow
    EXPECT_TRUE(log.empty());
    driver.DragThrough({{500, 540}, {600, 540}});
    // The hit names the body, yet the events reach the recorder on its parent.
    EXPECT_EQ(log, (Log{"Cow:begin", "Cow:drag", "Cow:end"}));
}

TEST_F(DragTest, PhysicsRayFindsWorldObjectsBehindTheInterface) {
    MakeCamera({0.0f, 0.0f, -10.0f});
    Log log;
    SceneObject* barn = SceneObject::Create("Barn");
    DragRecorder* recorder = barn->AddComponent<DragRecorder>();
    recorder->log = &log;
    recorder->name = "Barn";
    SceneObject* structure = SceneObject::Create("Structure", barn);
    // No raycaster is set in this test, so the hit has to come from this collider, again on a
    // child of the object that takes the drag.
    structure->AddComponent<BoxCollider>()->SetSize({2.0f, 2.0f, 2.0f});
    world.Frames(1);

    driver.DragThrough({{960, 540}, {1000, 540}});
    EXPECT_EQ(log, (Log{"Barn:begin", "Barn:drag", "Barn:end"}));

    // A panel over it keeps the same gesture from the world.
    SceneObject* canvas = MakeCanvas("Interface");
    // Covers x 810 to 1110 around the screen centre, so both points of the drag fall on it. It has
    // no drag handler, yet it still blocks the barn.
    MakeElement("Panel", canvas, Vec2(0.5f), Vec2(0.0f), {300, 300});
    log.clear();
    driver.DragThrough({{960, 540}, {1000, 540}});
    EXPECT_TRUE(log.empty());
}

TEST_F(DragTest, DestroyedTargetEndsTheGestureQuietly) {
    SceneObject* canvas = MakeCanvas("Interface");
    Log log;
    DragRecorder* item = MakeDraggable("Item", canvas, {400, 400}, {200, 200}, &log);

    driver.TouchDown(0, {400, 400});
    driver.TouchMove(0, {450, 400});
    // The item pointer is dangling from here on; the checks below read only the log and the
    // gesture count.
    DestroyImmediate(item->Object());
    driver.TouchMove(0, {500, 400});
    driver.TouchUp(0, {500, 400});
    // No end is logged, as its receiver is gone, but the lift still has to close the gesture.
    EXPECT_EQ(log, (Log{"Item:begin", "Item:drag"}));
    EXPECT_EQ(UserInterface::Current()->ActiveGestureCount(), 0);
}

} // namespace
