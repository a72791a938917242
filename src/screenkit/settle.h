// Awaiting a request without a try block of one's own: what it came to, its value or the
// failure it threw. A screen's operation then checks its owner and generation once, and
// handles the failure where it handles the value.
//
//     const auto [plan, failure] = co_await plazaSettle(workPlan(m_api, person));
//     if (!self || generation != m_planGen) co_return;
//     if (failure) { report(failure); co_return; }
//
// The request is started by the caller (QCoro tasks run at once): pass a task already made,
// after the operation's own guards.
#pragma once

#include <QCoroTask>
#include <exception>
#include <optional>

template <class T> struct PlazaSettled {
    std::optional<T> value;       // set when the request succeeded
    std::exception_ptr failure;   // set when it threw
    // Read as its failure alone, when the value is not wanted.
    operator std::exception_ptr() const { return failure; }  // NOLINT: read as the failure
};

template <class T> QCoro::Task<PlazaSettled<T>> plazaSettle(QCoro::Task<T> request) {
    PlazaSettled<T> settled;
    try {
        settled.value.emplace(co_await std::move(request));
    } catch (...) {
        settled.failure = std::current_exception();
    }
    co_return settled;
}

// What a request without a value came to: only its failure (null when it succeeded). A task
// cannot carry an exception_ptr as its value, hence the wrapper; it converts to one.
struct PlazaSettledVoid {
    std::exception_ptr failure;
    operator std::exception_ptr() const { return failure; }  // NOLINT: read as the failure
};

inline QCoro::Task<PlazaSettledVoid> plazaSettle(QCoro::Task<void> request) {
    PlazaSettledVoid settled;
    try {
        co_await std::move(request);
    } catch (...) {
        settled.failure = std::current_exception();
    }
    co_return settled;
}
