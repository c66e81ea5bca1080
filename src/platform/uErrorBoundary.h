#pragma once

#include <concepts>
#include <functional>
#include <utility>

/// The general error report: runs work and shows an exception escaping it through the
/// platform with its message, so that no exception crosses Qt's signal or event
/// dispatch. Returns true when work ran to its end.
bool RunReportingErrors(const std::function<void()>& work);

/// A slot for connect() that runs handler through RunReportingErrors. It takes as many of
/// the signal's arguments as handler does.
template <typename F> [[nodiscard]] auto Guarded(F handler) {
    return [handler =
                std::move(handler)]<typename... A>(A && ... args) requires std::invocable<const F&, A&&...> {
        RunReportingErrors([&] { std::invoke(handler, std::forward<A>(args)...); });
    };
}

/// The same for a member function of receiver: Guarded(this, &TfrmMain::actProjSaveExecute).
template <typename Receiver, typename Class, typename... Args>
[[nodiscard]] auto Guarded(Receiver* receiver, void (Class::*handler)(Args...)) {
    return Guarded([receiver, handler](Args... args) { (receiver->*handler)(std::forward<Args>(args)...); });
}
