/*
 * Turns each frame's touches and mouse state into gestures, and gestures into calls on controls,
 * dropdowns and drag handlers. BeginFrame feeds Press, Move and Release, which share the gestures
 * list, keyed by pointer id. Press fixes what the gesture belongs to: an open dropdown list first,
 * then the topmost element HitTest finds, with screen canvases before world canvases before the
 * scene. Move either feeds the control that holds the pointer or, past a threshold, offers the
 * gesture as a drag to the pressed object and its parents. Release ends the drag or decides
 * whether the control was clicked, then removes the gesture.
 */
#include "platform/ui/UserInterface.h"

#include "platform/physics/Physics.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Input.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiControl.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiScript.h"

#include <algorithm>

namespace {

// One enabled Image or Text with raycastTarget is enough. An element without either lets the press
// through to whatever is drawn below it.
bool TakesTaps(const UiNode& node) {
    if (const Image* image = node.object->GetComponent<Image>(); image != nullptr && image->IsEnabled()) {
        if (image->raycastTarget) {
            return true;
        }
    }
    if (const Text* text = node.object->GetComponent<Text>(); text != nullptr && text->IsEnabled()) {
        if (text->raycastTarget) {
            return true;
        }
    }
    return false;
}

// Edges count as inside, so a point on the border shared by two elements is in both, and TopmostAt
// picks the one drawn later.
bool Contains(const Vec2& min, const Vec2& max, const Vec2& point) {
    return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y;
}

// The topmost element of a laid-out canvas under a canvas point.
SceneObject* TopmostAt(const CanvasLayout& layout, const Vec2& canvasPoint) {
    // Nodes are in drawing order, so walking backwards meets the topmost first.
    for (auto node = layout.nodes.rbegin(); node != layout.nodes.rend(); ++node) {
        if (!TakesTaps(*node)) {
            continue;
        }
        // Clip rectangles are in canvas units, so they are tested with the canvas point itself,
        // before it is taken into the element's own space. The part of an element that is clipped
        // away cannot be pressed.
        if (node->clip >= 0) {
            const UiClip& clip = layout.clips[static_cast<std::size_t>(node->clip)];
            if (!Contains(clip.min, clip.max, canvasPoint)) {
                continue;
            }
        }
        // The point is carried into local space rather than the rectangle out to the canvas, so
        // turned and scaled elements need only a plain box test. An element whose placement has no
        // inverse is passed over.
        Affine2 inverse;
        if (node->toCanvas.Invert(inverse) &&
            Contains(node->localMin, node->localMax, inverse.Apply(canvasPoint))) {
            return node->object;
        }
    }
    return nullptr;
}

// Screen canvases from the topmost down.
std::vector<Canvas*> ScreenCanvasesTopFirst(const Scene& scene) {
    std::vector<Canvas*> canvases;
    for (Canvas* canvas : UiLayout::RootCanvases(scene)) {
        if (!canvas->IsWorld()) {
            canvases.push_back(canvas);
        }
    }
    // The stable sort keeps scene order among equals and the reversal then puts the later one
    // first. With A at order 0, B at 5 and C at 0, the sort gives A, C, B and the result is B, C,
    // A.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    std::reverse(canvases.begin(), canvases.end());
    return canvases;
}

// A copy of the list, so handlers may add or remove components while the caller walks it. Callers
// test each Ref before use, as an earlier handler may have destroyed the component.
std::vector<Ref<Component>> ComponentsOf(const SceneObject& object) {
    std::vector<Ref<Component>> components;
    for (int i = 0; i < object.ComponentCount(); ++i) {
        components.emplace_back(object.ComponentAt(i));
    }
    return components;
}

} // namespace

// Entries whose canvas is gone are erased first, because the loop below uses each canvas without
// testing it.
std::vector<Canvas*> UserInterface::EnabledCanvases() {
    std::erase_if(canvases, [](const CanvasEntry& entry) { return !entry.canvas; });
    std::vector<Canvas*> live;
    for (const CanvasEntry& entry : canvases) {
        if (entry.enabled && entry.canvas->IsActiveAndEnabled()) {
            live.push_back(entry.canvas.Get());
        }
    }
    return live;
}

// Destroyed and closed dropdowns are forgotten here. One that is expanded but inactive is left out
// of the result yet stays registered, so it counts again once it is active. The result is a
// separate list, so callers can close dropdowns while walking it.
std::vector<Dropdown*> UserInterface::OpenDropdowns() {
    std::erase_if(openDropdowns, [](const Ref<Dropdown>& d) { return !d || !d->IsExpanded(); });
    std::vector<Dropdown*> open;
    for (const Ref<Dropdown>& dropdown : openDropdowns) {
        if (dropdown->IsActiveAndEnabled()) {
            open.push_back(dropdown.Get());
        }
    }
    return open;
}

// A known canvas only has its flag changed and keeps its place in the list; a canvas first heard
// of when it is disabled is not recorded.
void UserInterface::CanvasEnabled(Canvas& canvas, bool enabled) {
    for (CanvasEntry& entry : canvases) {
        if (entry.canvas.Get() == &canvas) {
            entry.enabled = enabled;
            return;
        }
    }
    if (enabled) {
        canvases.push_back(CanvasEntry{Ref<Canvas>(&canvas), true});
    }
}

void UserInterface::DropdownOpened(Dropdown& dropdown, bool open) {
    // Removing the dropdown before adding it keeps it from being listed twice when it is opened
    // again.
    std::erase_if(openDropdowns, [&dropdown](const Ref<Dropdown>& d) { return !d || d.Get() == &dropdown; });
    if (open) {
        openDropdowns.emplace_back(&dropdown);
    }
}

UserInterface* UserInterface::Current() {
    Engine* engine = Engine::Current();
    return engine != nullptr ? &engine->RequireModule<UserInterface>() : nullptr;
}

// On a miss the hit is left untouched and the result is false.
bool UserInterface::PhysicsRaycast(const Camera& camera, const Vec2& screenPoint, UiWorldHit& hit) {
    RaycastHit found;
    if (!Physics::RaycastFromScreen(camera, screenPoint, found) || found.object == nullptr) {
        return false;
    }
    hit.object = found.object;
    hit.point = found.point;
    hit.distance = found.distance;
    return true;
}

// Every canvas tested is laid out on the spot, so the answer follows the elements' present
// positions and not those last drawn. Without an engine the hit is returned as it was created,
// with no object.
UserInterface::Hit UserInterface::HitTest(const Vec2& screenPoint, bool includeWorld) const {
    Hit hit;
    Engine* engine = Engine::Current();
    if (engine == nullptr) {
        return hit;
    }
    const Scene& scene = engine->GetScene();
    const Vec2 screen = UiLayout::ScreenSize();

    for (Canvas* canvas : ScreenCanvasesTopFirst(scene)) {
        const CanvasLayout layout = UiLayout::LayOut(*canvas, screen);
        Vec2 canvasPoint;
        float distance = 0.0f;
        Vec3 world;
        if (!UiLayout::ScreenToCanvas(layout.frame, screenPoint, canvasPoint, distance, world)) {
            continue;
        }
        if (SceneObject* element = TopmostAt(layout, canvasPoint)) {
            hit.layer = Layer::Screen;
            hit.object = element;
            hit.canvas = canvas;
            // The canvases come topmost first, so the first element found is final and no world
            // canvas is looked at.
            return hit;
        }
    }

    // World canvases: the nearest along each canvas's own camera ray.
    for (Canvas* canvas : UiLayout::RootCanvases(scene)) {
        if (!canvas->IsWorld()) {
            continue;
        }
        const CanvasLayout layout = UiLayout::LayOut(*canvas, screen);
        Vec2 canvasPoint;
        float distance = 0.0f;
        Vec3 world;
        if (!UiLayout::ScreenToCanvas(layout.frame, screenPoint, canvasPoint, distance, world)) {
            continue;
        }
        // Only a strictly nearer canvas can replace the hit, so at equal distance the earlier one
        // in scene order stays. After a hit at 4, a canvas at 6 is skipped and one at 3 is tested.
        // A nearer canvas takes over only if it has an element under the point.
        if (hit.layer == Layer::WorldCanvas && distance >= hit.distance) {
            continue;
        }
        if (SceneObject* element = TopmostAt(layout, canvasPoint)) {
            hit.layer = Layer::WorldCanvas;
            hit.object = element;
            hit.canvas = canvas;
            hit.camera = canvas->EventCamera();
            hit.hasWorldPoint = true;
            hit.worldPoint = world;
            hit.distance = distance;
        }
    }
    // The scene is asked only when no canvas was hit, so an interface element wins over a scene
    // object even if that object is nearer to the camera.
    if (hit.layer != Layer::None || !includeWorld || !worldRaycaster) {
        return hit;
    }

    if (Camera* camera = Camera::Main()) {
        UiWorldHit found;
        if (worldRaycaster(*camera, screenPoint, found) && found.object != nullptr) {
            hit.layer = Layer::World;
            hit.object = found.object;
            hit.camera = camera;
            hit.hasWorldPoint = true;
            hit.worldPoint = found.point;
            hit.distance = found.distance;
        }
    }
    return hit;
}

bool UserInterface::IsPointerOverInterface(const Vec2& screenPoint) const {
    return ElementAt(screenPoint) != nullptr;
}

SceneObject* UserInterface::ElementAt(const Vec2& screenPoint) const {
    const Hit hit = HitTest(screenPoint, false);
    return hit.layer == Layer::Screen || hit.layer == Layer::WorldCanvas ? hit.object.Get() : nullptr;
}

// Goes by where the pointer was pressed, not by where it is now: the layer is set in Press and
// kept when the pointer slides off. Blocked counts too, so a tap that closes a dropdown list is
// not taken for one on the scene. A pointer with no gesture gives false.
bool UserInterface::IsPointerOnInterface(int pointerId) const {
    for (const Gesture& gesture : gestures) {
        if (gesture.event.pointerId == pointerId) {
            return gesture.layer == Layer::Screen || gesture.layer == Layer::WorldCanvas ||
                   gesture.layer == Layer::Blocked;
        }
    }
    return false;
}

UserInterface::Gesture* UserInterface::Find(int pointerId) {
    for (Gesture& gesture : gestures) {
        if (gesture.event.pointerId == pointerId) {
            return &gesture;
        }
    }
    return nullptr;
}

void UserInterface::BeginFrame() {
    const InputState& input = Input::State();

    // Each finger is a gesture of its own.
    std::vector<int> fingers;
    for (const Touch& touch : input.touches) {
        fingers.push_back(touch.fingerId);
        switch (touch.phase) {
        case TouchPhase::Began:
            Press(touch.fingerId, touch.position);
            break;
        case TouchPhase::Moved:
            Move(touch.fingerId, touch.position);
            break;
        case TouchPhase::Stationary:
            break;
        case TouchPhase::Ended:
            // The last stretch of movement is delivered before the release, so a control or drag
            // sees the final position even if the finger moved and lifted in one frame.
            Move(touch.fingerId, touch.position);
            Release(touch.fingerId, touch.position, false);
            break;
        case TouchPhase::Canceled:
            Release(touch.fingerId, touch.position, true);
            break;
        }
    }
    // A finger that vanished without an end (the app lost focus) ends its gesture without a click.
    std::vector<std::pair<int, Vec2>> lost;
    // Ids are collected first because Release erases from the list being walked. The mouse is left
    // out, as it has no entry among the touches.
    for (const Gesture& gesture : gestures) {
        const int id = gesture.event.pointerId;
        if (id != PointerEvent::MousePointerId &&
            std::find(fingers.begin(), fingers.end(), id) == fingers.end()) {
            lost.emplace_back(id, gesture.event.position);
        }
    }
    for (const auto& [id, position] : lost) {
        Release(id, position, true);
    }

    // The mouse. Phones report a touch as a mouse press as well: while fingers are down the mouse
    // starts nothing, so no button is pressed twice.
    const int mouse = PointerEvent::MousePointerId;
    // A button that is simply no longer held also counts as lifted, so a gesture ends even if the
    // frame that reported the release was missed.
    const bool lifted = input.mouseReleasedThisFrame || !input.mouseHeld;
    if (Find(mouse) != nullptr && !input.mousePressedThisFrame) {
        Move(mouse, input.mousePosition);
        if (lifted) {
            Release(mouse, input.mousePosition, false);
        }
    }
    // Press and release may fall in the same frame; both are then sent here, so a very quick click
    // is not lost.
    if (input.mousePressedThisFrame && input.touches.empty()) {
        Press(mouse, input.mousePosition);
        if (lifted) {
            Release(mouse, input.mousePosition, false);
        }
    }
    if (Input::GetKeyDown("Gamepad A")) {
        PressDefaultButton();
    }
}

// Clicks the first default button that a pointer could press as well, so one that is covered, off
// the screen or not interactable is skipped. No gesture is made.
void UserInterface::PressDefaultButton() {
    Engine* engine = Engine::Current();
    if (engine == nullptr) {
        return;
    }
    for (Button* button : engine->GetScene().FindComponents<Button>()) {
        if (button->isDefault && UiScript::WhyNotPressable(*button).empty()) {
            button->Click();
            return;
        }
    }
}

void UserInterface::AfterLateUpdate() {
    // Drawing lays every canvas out; doing it here as well keeps elements' local positions in step
    // with their anchors (after a resize, say) in headless runs too, so game code reads the same
    // positions with or without a window.
    Engine* engine = Engine::Current();
    if (engine == nullptr) {
        return;
    }
    const Vec2 screen = UiLayout::ScreenSize();
    for (Canvas* canvas : UiLayout::RootCanvases(engine->GetScene())) {
        UiLayout::SyncRects(*canvas, screen);
    }
}

// Gestures are dropped without Release, so no control of the old scene gets a pointer-up or an end
// of drag. The canvas and dropdown lists need no clearing here, as they shed dead entries when
// next read.
void UserInterface::SceneUnloaded() {
    gestures.clear();
}

bool UserInterface::ControlLocal(const UiControl& control, const Vec2& screenPoint, Vec2& local) const {
    const RectTransform* rect = control.Object()->GetComponent<RectTransform>();
    return rect != nullptr && rect->ScreenPointToLocal(screenPoint, local);
}

bool UserInterface::IsUnderPointer(const SceneObject* object, const Vec2& screenPoint) const {
    const Hit hit = HitTest(screenPoint, false);
    const SceneObject* found = hit.object.Get();
    return found != nullptr && (found == object || found->IsChildOf(object));
}

// Gives open lists the first claim on a press. True means the press is used up and Press must not
// hit-test it; false lets it go the usual way.
bool UserInterface::PressOpenDropdown(Gesture& gesture) {
    Engine* engine = Engine::Current();
    if (engine == nullptr) {
        return false;
    }
    const std::vector<Dropdown*> open = OpenDropdowns();
    if (open.empty()) {
        return false;
    }
    const Vec2 position = gesture.event.position;
    for (Dropdown* dropdown : open) {
        Vec2 local;
        if (!ControlLocal(*dropdown, position, local)) {
            continue;
        }
        // The row is only remembered here; Release chooses it if the pointer is still on it. Rows
        // are tested before the dropdown's own rectangle, so a row wins where they overlap.
        if (const int row = dropdown->RowAt(local); row >= 0) {
            gesture.layer = Layer::Blocked;
            gesture.dropdown = dropdown;
            gesture.dropdownRow = row;
            return true;
        }
        // A tap on the dropdown itself goes the usual way, and closes it.
        const RectTransform* rect = dropdown->Object()->GetComponent<RectTransform>();
        if (rect != nullptr && Contains(rect->LocalMin(), rect->LocalMax(), local)) {
            return false;
        }
    }
    // Anywhere else: the list closes and the tap goes no further, as a tap beside a menu would.
    for (Dropdown* dropdown : open) {
        dropdown->Hide();
    }
    gesture.layer = Layer::Blocked;
    return true;
}

void UserInterface::Press(int pointerId, const Vec2& position) {
    // A pointer has at most one gesture. If the last one never ended, it is cancelled where it
    // was, without a click, before the new one starts.
    if (Gesture* previous = Find(pointerId)) {
        Release(pointerId, previous->event.position, true);
    }
    gestures.emplace_back();
    Gesture& gesture = gestures.back();
    gesture.event.pointerId = pointerId;
    gesture.event.position = position;
    gesture.event.pressPosition = position;
    if (PressOpenDropdown(gesture)) {
        return;
    }

    const Hit hit = HitTest(position, true);
    gesture.layer = hit.layer;
    gesture.canvas = hit.canvas;
    gesture.event.pressObject = hit.object;
    gesture.event.pressCamera = hit.camera;
    gesture.event.hasWorldPoint = hit.hasWorldPoint;
    gesture.event.worldPoint = hit.worldPoint;
    gesture.event.worldDistance = hit.distance;
    // A press on the scene or on nothing has no control, but its gesture is kept:
    // IsPointerOnInterface can answer for it, and a pressed scene object can still be dragged.
    if (hit.layer != Layer::Screen && hit.layer != Layer::WorldCanvas) {
        return;
    }

    // The nearest control at or above the element pressed, within its canvas.
    const SceneObject* top = hit.canvas ? hit.canvas->Object() : nullptr;
    UiControl* control = nullptr;
    // Pressing a label inside a button finds nothing on the label and goes on to its parent.
    // Disabled controls are skipped and the search continues above them. It stops after the
    // canvas's own object, so controls outside the canvas are not reached.
    for (SceneObject* node = hit.object.Get(); node != nullptr && control == nullptr; node = node->Parent()) {
        for (UiControl* candidate : node->GetComponents<UiControl>()) {
            if (candidate->IsActiveAndEnabled()) {
                control = candidate;
                break;
            }
        }
        if (node == top) {
            break;
        }
    }
    if (control == nullptr) {
        return;
    }
    gesture.control = control;
    // Starts at zero because the result of ControlLocal is not checked: a control without a
    // RectTransform is still told of the press, at (0, 0).
    Vec2 local{0.0f};
    ControlLocal(*control, position, local);
    control->OnPointerDown(gesture.event, local);
}

void UserInterface::Move(int pointerId, const Vec2& position) {
    Gesture* gesture = Find(pointerId);
    if (gesture == nullptr || position == gesture->event.position) {
        return;
    }
    gesture->event.delta = position - gesture->event.position;
    gesture->event.position = position;
    if (gesture->layer == Layer::Blocked) {
        return;
    }
    // A control that holds the pointer keeps the whole gesture, so no drag is looked for while it
    // does.
    if (UiControl* control = gesture->control.Get(); control != nullptr && control->HoldsPointer()) {
        Vec2 local{0.0f};
        if (ControlLocal(*control, position, local)) {
            control->OnPointerMove(gesture->event, local);
        }
        return;
    }
    if (!gesture->dragChecked) {
        const Vec2 screen = UiLayout::ScreenSize();
        // The threshold shrinks with the screen, by the tighter axis, but not below one pixel. If
        // DragThreshold were 10, a 960 x 540 screen would give a scale of 0.5 and a threshold of 5
        // pixels. Distance is measured from the press, so slow movement adds up over frames.
        const float scale = std::min(screen.x / Canvas::ReferenceWidth, screen.y / Canvas::ReferenceHeight);
        const float threshold = std::max(1.0f, DragThreshold * scale);
        if (glm::length(position - gesture->event.pressPosition) < threshold) {
            return;
        }
        // Set before asking, so a gesture is offered as a drag once; if nobody takes it, further
        // movement does not ask again.
        gesture->dragChecked = true;
        TryBeginDrag(*gesture);
    }
    if (gesture->dragging) {
        SendDrag(*gesture, false);
    }
}

void UserInterface::TryBeginDrag(Gesture& gesture) {
    PointerEvent& event = gesture.event;
    const bool onInterface = gesture.layer == Layer::Screen || gesture.layer == Layer::WorldCanvas;
    const SceneObject* top = onInterface && gesture.canvas ? gesture.canvas->Object() : nullptr;
    for (SceneObject* node = event.pressObject.Get(); node != nullptr; node = node->Parent()) {
        bool claimed = false;
        // Set before the handlers run, since a handler that claims the drag can clear it to refuse
        // the gesture.
        event.dragTarget = node;
        for (const Ref<Component>& component : ComponentsOf(*node)) {
            if (!component || !component->IsActiveAndEnabled()) {
                continue;
            }
            // Reset for each component: one that leaves the flag false has claimed the drag, and
            // one that wants no part in it must set it to true. After a claim the object's other
            // components are still asked, but its parents are not.
            event.beginDragUnhandled = false;
            component->OnBeginDrag(event);
            if (!event.beginDragUnhandled) {
                claimed = true;
                if (!event.dragTarget) {
                    break; // refused: the gesture gets no drag events
                }
            }
        }
        if (claimed) {
            if (event.dragTarget) {
                gesture.dragging = true;
                // The drag takes the gesture: the control pressed is let go without a click.
                if (UiControl* control = gesture.control.Get()) {
                    // Cleared before the call so that Release finds no control and does not send a
                    // second pointer-up.
                    gesture.control = nullptr;
                    control->OnPointerUp(event, false);
                }
            }
            return;
        }
        // Drags that start on the interface stay within their canvas. For a scene object top is
        // null, so the search runs up to the root.
        if (node == top) {
            break;
        }
    }
    event.dragTarget = nullptr;
}

// Each active component on the target gets the event, not just the one that claimed the drag. If
// the target has been destroyed, the drag ends silently.
void UserInterface::SendDrag(Gesture& gesture, bool end) {
    SceneObject* target = gesture.event.dragTarget.Get();
    if (target == nullptr) {
        gesture.dragging = false;
        return;
    }
    for (const Ref<Component>& component : ComponentsOf(*target)) {
        if (!component || !component->IsActiveAndEnabled()) {
            continue;
        }
        if (end) {
            component->OnEndDrag(gesture.event);
        } else {
            component->OnDrag(gesture.event);
        }
    }
}

void UserInterface::Release(int pointerId, const Vec2& position, bool cancelled) {
    Gesture* gesture = Find(pointerId);
    if (gesture == nullptr) {
        return;
    }
    if (position != gesture->event.position) {
        gesture->event.delta = position - gesture->event.position;
        gesture->event.position = position;
    }
    if (gesture->dragging) {
        gesture->dragging = false;
        SendDrag(*gesture, true);
    }
    if (Dropdown* dropdown = gesture->dropdown.Get()) {
        Vec2 local{0.0f};
        if (!cancelled && ControlLocal(*dropdown, position, local) &&
            dropdown->RowAt(local) == gesture->dropdownRow) {
            dropdown->ChooseRow(gesture->dropdownRow);
        }
    } else if (UiControl* control = gesture->control.Get()) {
        // A click needs the control, or something inside it, to be topmost under the pointer at
        // release. Sliding off and back still clicks, unless a drag has taken the gesture
        // meanwhile.
        const bool isClick = !cancelled && IsUnderPointer(control->Object(), position);
        gesture->control = nullptr;
        control->OnPointerUp(gesture->event, isClick);
    }
    // The gesture goes last, because the handlers above are given a reference to its event.
    std::erase_if(gestures, [pointerId](const Gesture& g) { return g.event.pointerId == pointerId; });
}
