/*
 * Ends the program when a sequence throws, and stamps a suspending sequence with its wait kind,
 * frame and phase, so that whatever resumes it can tell when the wait began.
 */
#include "platform/scene/Sequence.h"

#include "platform/scene/Engine.h"
#include "platform/scene/Log.h"
#include "platform/scene/Time.h"

#include <exception>

void Sequence::promise_type::unhandled_exception() {
    Log::Error("a sequence threw an exception; the game cannot go on");
    std::terminate();
}

void MarkWait(Sequence::Handle handle, WaitKind kind) {
    auto& promise = handle.promise();
    promise.wait = kind;
    promise.frame = Time::FrameCount();
    // Without a current engine the phase stamp is 0.
    promise.stamp = Engine::Current() != nullptr ? Engine::Current()->Stamp() : 0;
}

void WaitForSeconds::await_suspend(Sequence::Handle h) const noexcept {
    h.promise().resumeAtTime = Time::GameTime() + static_cast<double>(seconds);
    MarkWait(h, WaitKind::Seconds);
}
