#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

// A multi-step action written as a coroutine: it runs at once up to its first wait, then resumes
// between frames on the game clock. The component that started it owns it: destroying the
// component ends it, and it never resumes into a dead object.
//
//     Sequence Gate::Open() {
//         animator->SetBool("IsForwardOpening", true);
//         co_await WaitForSeconds(1.0f);
//         obstacle->SetActive(false);
//     }
//
// A sequence may also `co_await` another sequence, which then runs to its end first.

using SequenceId = std::uint64_t;

enum class WaitKind : std::uint8_t { None, Seconds, EndOfFrame, NextFrame, Until };

class Sequence {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double resumeAtTime = 0.0;       // game time, for WaitForSeconds
        std::function<bool()> condition; // for WaitUntil
        std::coroutine_handle<promise_type> parent;
        std::coroutine_handle<promise_type> child;
        std::uint64_t stamp = 0; // the frame phase it suspended in
        std::int64_t frame = 0;  // the frame it suspended in

        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> self) noexcept {
                auto parentHandle = self.promise().parent;
                if (parentHandle) {
                    parentHandle.promise().child = {};
                    return parentHandle;
                }
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle(h) {}
    Sequence(Sequence&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Sequence& operator=(Sequence&& other) noexcept {
        if (this != &other) {
            Reset();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { Reset(); }

    // Awaiting a sequence inside another one runs it to its end before the outer one goes on.
    bool await_ready() const noexcept { return !handle || handle.done(); }
    std::coroutine_handle<> await_suspend(Handle outer) noexcept {
        handle.promise().parent = outer;
        outer.promise().child = handle;
        outer.promise().wait = WaitKind::None;
        return handle;
    }
    void await_resume() const noexcept {}

    Handle Release() { return std::exchange(handle, {}); }

private:
    void Reset() {
        if (handle) {
            handle.destroy();
            handle = {};
        }
    }
    Handle handle;
};

// Records what a suspended sequence waits for, and when it began waiting (so a wait begun in one
// phase of a frame is never answered by that same phase).
void MarkWait(Sequence::Handle handle, WaitKind kind);

// Waits `seconds` of game time (standing still while the time scale is 0).
struct WaitForSeconds {
    explicit WaitForSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Waits until the end of the current frame, after rendering.
struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept { MarkWait(h, WaitKind::EndOfFrame); }
    void await_resume() const noexcept {}
};

// Waits one frame (resumes in the next frame, after the frame updates).
struct WaitForNextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept { MarkWait(h, WaitKind::NextFrame); }
    void await_resume() const noexcept {}
};

// Waits until `condition` holds, tested once a frame after the frame updates.
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(Sequence::Handle h) {
        h.promise().condition = std::move(condition);
        MarkWait(h, WaitKind::Until);
    }
    void await_resume() const noexcept {}
};
