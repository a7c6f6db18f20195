#pragma once

#include "core/Clock.h"
#include "protocol/PedalCommands.h"
#include "session/RunState.h"
#include "transport/UsbSerialTransport.h"

#include <QByteArray>
#include <QObject>

#include <coroutine>
#include <deque>
#include <functional>

class PedalSession;

// How a wait of an exchange ended.
enum class WaitStatus {
    Ok, // what was waited for happened
    TimedOut, // the time limit passed first
    DeviceFailed, // the device could not be asked how many bytes it holds
    DeviceLost, // the device went away; the link is over
    Cancelled, // the editor is closing
};

// Whether an operation must stop at once without a word of its own: the
// editor is closing, or the pedal went away (which is reported once, by the
// link).
inline bool isAbort(WaitStatus status)
{
    return status == WaitStatus::DeviceLost || status == WaitStatus::Cancelled;
}

// `co_await` one of these: a pause of the line's owner, or a wait for the
// pedal's first bytes. The event loop runs meanwhile.
class WaitAwaiter
{
public:
    enum class Kind { Pause, Bytes };

    WaitAwaiter(PedalSession *session, Kind kind, qint64 deadlineUs);
    // Moved only before it waits (the coroutine keeps its own copy).
    WaitAwaiter(WaitAwaiter &&other) noexcept
        : m_session(std::exchange(other.m_session, nullptr))
        , m_kind(other.m_kind)
        , m_deadlineUs(other.m_deadlineUs)
    {
    }
    WaitAwaiter &operator=(const WaitAwaiter &) = delete;
    ~WaitAwaiter();

    bool await_ready();
    void await_suspend(std::coroutine_handle<> handle);
    WaitStatus await_resume() const { return m_status; }

private:
    friend class PedalSession;
    PedalSession *m_session;
    Kind m_kind;
    qint64 m_deadlineUs;
    WaitStatus m_status = WaitStatus::Ok;
    std::coroutine_handle<> m_handle;
};

// The line to the pedal while one operation holds it. Only its holder writes
// and reads; the pedal's own messages are left in the receive queue until it
// is given back, which happens when the last Exchange object for it goes away
// (or end() is called). An Exchange that is not valid means the session is
// closing: the operation stops without touching anything.
class Exchange
{
public:
    Exchange() = default;
    Exchange(Exchange &&other) noexcept;
    Exchange &operator=(Exchange &&other) noexcept;
    Exchange(const Exchange &) = delete;
    Exchange &operator=(const Exchange &) = delete;
    ~Exchange();

    bool isValid() const { return m_session != nullptr; }
    explicit operator bool() const { return isValid(); }
    PedalSession &session() const { return *m_session; }
    UsbSerialTransport &transport() const;

    // One write call of these bytes.
    void write(const QByteArray &bytes);
    // The command's purge, then its bytes in one write call.
    void writeCommand(const PedalCommand &command);
    // The same, then its pause.
    [[nodiscard]] WaitAwaiter send(const PedalCommand &command);
    [[nodiscard]] WaitAwaiter pause(int ms);
    // Until the receive queue holds a byte, or the clock reaches `deadlineUs`.
    [[nodiscard]] WaitAwaiter waitForBytes(qint64 deadlineUs);
    // Every byte queued now (nothing when none is).
    QByteArray read();
    // Empties the receive queue; a pedal message half read is dropped too.
    FtStatus purgeReceive();

    // Gives the line back before the object goes away.
    void end();

private:
    friend class PedalSession;
    explicit Exchange(PedalSession *session)
        : m_session(session)
    {
    }
    PedalSession *m_session = nullptr;
};

// The session with the pedal: owns the line to the open device and lets one
// operation at a time use it. Operations ask for the line with
// `co_await session.begin()` and are served in the order they asked, between
// the plain writes queued with post() (a knob moved during an exchange goes
// out after it). While nobody holds the line, bytes the pedal sends on its own
// are read as they arrive and handed on as unsolicitedRead(), if listening is
// on (it stays off while the link belongs to the bootloader, for instance).
// Nothing here waits by blocking: arrivals come by the transport's signal and
// every pause and limit from the clock.
class PedalSession : public QObject
{
    Q_OBJECT
public:
    PedalSession(UsbSerialTransport &transport, Clock &clock, QObject *parent = nullptr);
    ~PedalSession() override;

    UsbSerialTransport &transport() { return m_transport; }
    Clock &clock() { return m_clock; }
    RunState &state() { return m_state; }

    class BeginAwaiter
    {
    public:
        explicit BeginAwaiter(PedalSession *session)
            : m_session(session)
        {
        }
        // Moved only before it waits (the coroutine keeps its own copy).
        BeginAwaiter(BeginAwaiter &&other) noexcept
            : m_session(std::exchange(other.m_session, nullptr))
        {
        }
        BeginAwaiter &operator=(const BeginAwaiter &) = delete;
        ~BeginAwaiter();
        bool await_ready();
        void await_suspend(std::coroutine_handle<> handle);
        Exchange await_resume();

    private:
        friend class PedalSession;
        PedalSession *m_session;
        std::coroutine_handle<> m_handle;
        bool m_granted = false;
        bool m_queued = false;
    };
    // `co_await session.begin()` waits until the line is free and takes it.
    [[nodiscard]] BeginAwaiter begin() { return BeginAwaiter(this); }

    // Writes the command as soon as the line is free (at once when it is),
    // holding the line for the command's pause. `onSend` runs just before the
    // bytes go out, for the log line that goes with them.
    void post(const PedalCommand &command, std::function<void()> onSend = {});

    // Somebody holds the line or waits for it.
    bool isBusy() const { return m_owned || !m_queue.empty(); }

    // Whether the pedal's own messages are read while the line is free.
    // Turning it on also lets transport failures be shown again.
    void setListening(bool on);
    bool isListening() const { return m_listening; }

    // Ends every wait with Cancelled and refuses every later one; called once
    // the editor closes, before the objects that operations use go away.
    void shutdown();
    bool isShutDown() const { return m_shutDown; }

signals:
    void busyChanged(bool busy);
    // What one read took while nobody held the line and listening was on.
    void unsolicitedRead(const QByteArray &bytes);
    // An exchange emptied the receive queue, or listening stopped: whatever
    // the pedal had half sent is gone.
    void receiveDiscarded();
    // The open device went away or stopped taking bytes.
    void deviceLost(FtStatus status);

private:
    friend class Exchange;
    friend class WaitAwaiter;

    struct Job
    {
        PedalCommand command;
        std::function<void()> onSend;
        BeginAwaiter *waiter = nullptr;
    };

    void release();
    void dispatch();
    void grant(BeginAwaiter *waiter);
    void writeCommand(const PedalCommand &command);
    void hold(int ms);
    void suspendWait(WaitAwaiter *wait);
    void wake(WaitStatus status);
    void wakeLater(WaitStatus status);
    void forgetWait(WaitAwaiter *wait);
    void scheduleListen();
    void listen();
    void updateBusy();
    void onReadyRead();
    void onDeviceLost(FtStatus status);

    UsbSerialTransport &m_transport;
    Clock &m_clock;
    RunState m_state;

    bool m_owned = false;
    std::deque<Job> m_queue;
    Clock::TimerId m_holdTimer = 0;
    BeginAwaiter *m_granting = nullptr;
    Clock::TimerId m_grantTimer = 0;
    WaitAwaiter *m_wait = nullptr;
    Clock::TimerId m_waitTimer = 0;

    bool m_listening = false;
    bool m_inListen = false;
    Clock::TimerId m_listenTimer = 0;
    bool m_shutDown = false;
    bool m_wasBusy = false;
};
