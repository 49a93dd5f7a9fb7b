#pragma once
// Where a failure goes that was caught at a command or continuation
// boundary on the UI thread. Once the crash handler is attached it takes
// them (saved report, crash window, the application goes on); before that,
// and in tests, they are logged and written to standard error.

#include <exception>
#include <functional>

namespace Vantrel::Core::Diagnostics::Failures {

using Handler = std::function<void(std::exception_ptr)>;

// Replaces the handler; an empty one restores the default.
void SetHandler(Handler handler);

// Hands a caught failure on. Never throws.
void Report(std::exception_ptr failure) noexcept;

// A background task failed and nobody looked at its result: logged under
// "Task" ("A background task failed: ..."); the application goes on.
// Never throws.
void Unobserved(std::exception_ptr failure) noexcept;

// Runs `action`, handing any failure to Report: the boundary of every
// command, key binding and continuation. Never throws.
template <class Action>
void Guard(Action&& action) noexcept {
    try {
        std::forward<Action>(action)();
    } catch (...) {
        Report(std::current_exception());
    }
}

}  // namespace Vantrel::Core::Diagnostics::Failures
