#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <utility>

// Something a command waits for that a signal brings (an upload confirmed,
// the line free again): `co_await completion` suspends until finish() has
// been called, or not at all when it has been already. The waiting
// coroutine is resumed from the event loop, never from within the signal
// that finished it, so it can end the program or close the device without
// pulling the ground from under whoever emitted.
class Completion
{
public:
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        if (const std::coroutine_handle<> handle = std::exchange(m_handle, nullptr))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    bool isFinished() const { return m_finished; }

    class Awaiter
    {
    public:
        explicit Awaiter(Completion &completion)
            : m_completion(completion)
        {
        }
        bool await_ready() const noexcept { return m_completion.m_finished; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { m_completion.m_handle = handle; }
        void await_resume() const noexcept { }

    private:
        Completion &m_completion;
    };
    Awaiter operator co_await() { return Awaiter(*this); }

private:
    bool m_finished = false;
    std::coroutine_handle<> m_handle;
};
