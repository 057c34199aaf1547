#include "platform/scene/PointerEvent.h"

#include "platform/scene/Component.h"

// Components that do not override the begin-drag handler land here. Marking the event lets the
// interface pass the drag up to the nearest ancestor that does take drags, so a drag that starts on
// an icon inside a draggable item still moves the item.
void Component::OnBeginDrag(PointerEvent& event) {
    event.beginDragUnhandled = true;
}
