#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace engine {

// A timed sequence: a coroutine that a component starts and the engine resumes after its waits.
//
//   Sequence blink() {
//     lamp->set_active(false);
//     co_await seconds(0.5);
//     lamp->set_active(true);
//   }
//   start_sequence(blink());
//
// Waits are in game time (they do not pass while the time scale is 0). The engine stops a
// sequence when its component's object is deactivated or destroyed.
class Sequence {
 public:
  struct promise_type {
    double wait_seconds = 0.0;
    bool wait_frame = false;

    Sequence get_return_object() {
      return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    // Starts suspended: the engine resumes it at once when it is started, so the steps before
    // the first wait run inside the start call.
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { reset(); }

  Handle release() { return std::exchange(handle_, {}); }

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_{};
};

struct WaitSeconds {
  double duration;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept {
    h.promise().wait_seconds = duration;
    h.promise().wait_frame = false;
  }
  void await_resume() const noexcept {}
};

struct WaitNextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept {
    h.promise().wait_seconds = 0.0;
    h.promise().wait_frame = true;
  }
  void await_resume() const noexcept {}
};

inline WaitSeconds seconds(double s) {
  return WaitSeconds{s};
}
inline WaitNextFrame next_frame() {
  return {};
}

}  // namespace engine
