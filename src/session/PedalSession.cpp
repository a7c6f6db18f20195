/*
 * Lets one coroutine operation at a time own the USB line to the pedal, in the order requests
 * arrive. Requests from `co_await begin()` and plain writes from post() share one queue, m_queue.
 * dispatch() works through it whenever the line is released, and it grants a begin request by
 * resuming that coroutine from a zero-delay clock timer. The owner's Exchange gives the line back
 * through release() when it ends. Each pause or byte wait is held in a single slot, m_wait, and is
 * woken by its deadline timer, by readyRead or by deviceLost. While the line is idle and listening
 * is on, listen() hands stray bytes on as unsolicitedRead.
 */
#include "PedalSession.h"

// --- WaitAwaiter

WaitAwaiter::WaitAwaiter(PedalSession *session, Kind kind, qint64 deadlineUs)
    : m_session(session)
    , m_kind(kind)
    , m_deadlineUs(deadlineUs)
{
}

WaitAwaiter::~WaitAwaiter()
{
    // A coroutine destroyed mid-wait must not leave the session holding this pointer and a live
    // deadline timer.
    if (m_session)
        m_session->forgetWait(this);
}

bool WaitAwaiter::await_ready()
{
    // Shutdown is checked before device loss, and both before bytes and the deadline. So a closing
    // editor always reads Cancelled, even if bytes are waiting.
    if (!m_session || m_session->isShutDown()) {
        m_status = WaitStatus::Cancelled;
        return true;
    }
    UsbSerialTransport &transport = m_session->transport();
    if (transport.isDeviceLost()) {
        m_status = WaitStatus::DeviceLost;
        return true;
    }
    if (m_kind == Kind::Bytes) {
        if (transport.queryQueueStatus() != FT_OK) {
            // The failed query may be how the transport learnt that the
            // device is gone.
            m_status = transport.isDeviceLost() ? WaitStatus::DeviceLost : WaitStatus::DeviceFailed;
            return true;
        }
        if (transport.queuedBytes() > 0) {
            m_status = WaitStatus::Ok;
            return true;
        }
    }
    // A Pause skips the byte checks and ends Ok at its deadline. For example, pause(0) sets the
    // deadline to now, so it completes here without suspending.
    if (m_session->clock().nowUs() >= m_deadlineUs) {
        m_status = m_kind == Kind::Pause ? WaitStatus::Ok : WaitStatus::TimedOut;
        return true;
    }
    return false;
}

void WaitAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    m_handle = handle;
    // The session resumes this handle from the deadline timer, or from the event loop after
    // readyRead or deviceLost.
    m_session->suspendWait(this);
}

// --- Exchange

Exchange::Exchange(Exchange &&other) noexcept
    : m_session(other.m_session)
{
    // The moved-from object is nulled so that its destructor does not release the line a second
    // time.
    other.m_session = nullptr;
}

Exchange &Exchange::operator=(Exchange &&other) noexcept
{
    if (this != &other) {
        // Any line this object already held is given back before it takes the other's.
        end();
        m_session = other.m_session;
        other.m_session = nullptr;
    }
    return *this;
}

Exchange::~Exchange()
{
    end();
}

void Exchange::end()
{
    // Nulling before release() makes a second end(), or the destructor after end(), do nothing.
    if (PedalSession *s = std::exchange(m_session, nullptr))
        s->release();
}

UsbSerialTransport &Exchange::transport() const
{
    return m_session->transport();
}

void Exchange::write(const QByteArray &bytes)
{
    if (m_session)
        m_session->transport().write(bytes);
}

void Exchange::writeCommand(const PedalCommand &command)
{
    if (m_session)
        m_session->writeCommand(command);
}

WaitAwaiter Exchange::send(const PedalCommand &command)
{
    writeCommand(command);
    // The bytes go out when send() is called, not at the co_await. Only the pause is awaited.
    return pause(command.pauseAfterMs);
}

WaitAwaiter Exchange::pause(int ms)
{
    // Negative ms counts as 0, and milliseconds become microseconds: 25 ms gives now + 25000.
    // Without a session, await_ready reports Cancelled anyway.
    const qint64 deadline = m_session ? m_session->clock().nowUs() + qint64(qMax(ms, 0)) * 1000 : 0;
    return WaitAwaiter(m_session, WaitAwaiter::Kind::Pause, deadline);
}

WaitAwaiter Exchange::waitForBytes(qint64 deadlineUs)
{
    return WaitAwaiter(m_session, WaitAwaiter::Kind::Bytes, deadlineUs);
}

QByteArray Exchange::read()
{
    if (!m_session)
        return {};
    UsbSerialTransport &t = m_session->transport();
    const quint32 n = t.read();
    return QByteArray(t.receiveBuffer(), qsizetype(n));
}

FtStatus Exchange::purgeReceive()
{
    if (!m_session)
        return FT_INVALID_HANDLE;
    // Emitted before the purge, so listeners drop their partial message together with the bytes.
    emit m_session->receiveDiscarded();
    return m_session->transport().purgeReceive();
}

// --- BeginAwaiter

PedalSession::BeginAwaiter::~BeginAwaiter()
{
    // Removing a still-queued request keeps dispatch() from resuming a destroyed coroutine.
    if (!m_queued || !m_session)
        return;
    auto &queue = m_session->m_queue;
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (it->waiter == this) {
            queue.erase(it);
            break;
        }
    }
    m_session->updateBusy();
}

bool PedalSession::BeginAwaiter::await_ready()
{
    PedalSession *s = m_session;
    if (!s || s->m_shutDown)
        return true;
    // The line is taken at once only if nobody is queued. Otherwise this request queues behind
    // earlier ones even though the line is free.
    if (!s->m_owned && s->m_queue.empty()) {
        s->m_owned = true;
        m_granted = true;
        s->updateBusy();
        return true;
    }
    return false;
}

void PedalSession::BeginAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    m_handle = handle;
    m_queued = true;
    // A Job with an empty command and a waiter pointer marks a begin request at its place in the
    // queue.
    m_session->m_queue.push_back(Job { {}, {}, this });
    m_session->updateBusy();
}

Exchange PedalSession::BeginAwaiter::await_resume()
{
    // Waiters resumed by shutdown() were never granted, or the session is shut down, so they get
    // an invalid Exchange.
    if (!m_session || !m_granted || m_session->m_shutDown)
        return Exchange();
    return Exchange(m_session);
}

// --- PedalSession

PedalSession::PedalSession(UsbSerialTransport &transport, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_transport(transport)
    , m_clock(clock)
{
    connect(&m_transport, &UsbSerialTransport::readyRead, this, &PedalSession::onReadyRead);
    connect(&m_transport, &UsbSerialTransport::deviceLost, this, &PedalSession::onDeviceLost);
}

PedalSession::~PedalSession()
{
    shutdown();
}

void PedalSession::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_clock.cancel(m_holdTimer);
    m_clock.cancel(m_listenTimer);
    m_holdTimer = m_listenTimer = 0;
    // Every operation still waiting ends now, on this call, so that none is
    // left to wake up once the objects it uses are gone.
    if (m_wait) {
        m_clock.cancel(m_waitTimer);
        m_waitTimer = 0;
        wake(WaitStatus::Cancelled);
    }
    // A grant already scheduled is resumed directly. Its await_resume sees m_shutDown and returns
    // an invalid Exchange.
    if (BeginAwaiter *waiter = std::exchange(m_granting, nullptr)) {
        m_clock.cancel(m_grantTimer);
        m_grantTimer = 0;
        waiter->m_handle.resume();
    }
    // Queued plain writes are dropped. Begin waiters are resumed with m_queued false, so their
    // destructors skip the queue search.
    while (!m_queue.empty()) {
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        if (job.waiter) {
            job.waiter->m_queued = false;
            job.waiter->m_handle.resume();
        }
    }
    m_owned = false;
}

void PedalSession::post(const PedalCommand &command, std::function<void()> onSend)
{
    if (m_shutDown)
        return;
    // Queued behind current owners and waiters, so a knob write never cuts into an exchange.
    if (isBusy()) {
        m_queue.push_back(Job { command, std::move(onSend), nullptr });
        updateBusy();
        return;
    }
    if (onSend)
        onSend();
    writeCommand(command);
    // A command with no pause leaves the line free.
    if (command.pauseAfterMs > 0)
        hold(command.pauseAfterMs);
}

void PedalSession::writeCommand(const PedalCommand &command)
{
    if (command.purgeBefore)
        m_transport.purgeTransmit();
    m_transport.write(command.bytes);
}

void PedalSession::hold(int ms)
{
    m_owned = true;
    updateBusy();
    m_holdTimer = m_clock.callAfterMs(ms, [this] {
        m_holdTimer = 0;
        release();
    });
}

void PedalSession::release()
{
    // After shutdown, an Exchange ending late starts no further dispatch.
    if (m_shutDown)
        return;
    m_owned = false;
    dispatch();
}

void PedalSession::dispatch()
{
    // Posted commands without a pause go out back to back. The loop stops once one holds the line
    // or a begin request is granted.
    while (!m_owned && !m_queue.empty()) {
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        if (job.waiter) {
            grant(job.waiter);
            break;
        }
        if (job.onSend)
            job.onSend();
        writeCommand(job.command);
        if (job.command.pauseAfterMs > 0)
            hold(job.command.pauseAfterMs);
    }
    updateBusy();
    // Idle again, so bytes that arrived during a hold are looked at now.
    if (!isBusy())
        scheduleListen();
}

void PedalSession::grant(BeginAwaiter *waiter)
{
    m_owned = true;
    waiter->m_queued = false;
    waiter->m_granted = true;
    // Resumed from the event loop, not from inside whoever gave the line back.
    m_granting = waiter;
    // Deferred so that the grantee runs from the event loop, not inside release() or an Exchange
    // destructor.
    m_grantTimer = m_clock.callAfterUs(0, [this] {
        m_grantTimer = 0;
        if (BeginAwaiter *w = std::exchange(m_granting, nullptr))
            w->m_handle.resume();
    });
}

void PedalSession::suspendWait(WaitAwaiter *wait)
{
    m_wait = wait;
    const qint64 delay = wait->m_deadlineUs - m_clock.nowUs();
    m_waitTimer = m_clock.callAfterUs(delay, [this] {
        m_waitTimer = 0;
        // When the deadline timer fires, a Pause ends Ok and a byte wait ends TimedOut.
        wake(m_wait && m_wait->m_kind == WaitAwaiter::Kind::Pause ? WaitStatus::Ok : WaitStatus::TimedOut);
    });
}

void PedalSession::wake(WaitStatus status)
{
    // The slot is cleared before resuming. If the resumed coroutine awaits again, the new m_wait
    // it installs survives.
    WaitAwaiter *wait = std::exchange(m_wait, nullptr);
    if (!wait)
        return;
    m_clock.cancel(m_waitTimer);
    m_waitTimer = 0;
    wait->m_status = status;
    wait->m_handle.resume();
}

void PedalSession::wakeLater(WaitStatus status)
{
    // From a device's signal: the waiting operation goes on from the event
    // loop, not from inside the device's notification.
    m_clock.cancel(m_waitTimer);
    // The deadline timer is replaced, so the wait cannot also be woken by its deadline.
    m_waitTimer = m_clock.callAfterUs(0, [this, status] {
        m_waitTimer = 0;
        wake(status);
    });
}

void PedalSession::forgetWait(WaitAwaiter *wait)
{
    if (m_wait != wait)
        return;
    m_clock.cancel(m_waitTimer);
    m_waitTimer = 0;
    m_wait = nullptr;
}

void PedalSession::onReadyRead()
{
    if (m_wait) {
        // A Pause ignores arrivals. While any wait is pending, nothing is listened for, and the
        // owner's bytes stay queued.
        if (m_wait->m_kind == WaitAwaiter::Kind::Bytes)
            wakeLater(WaitStatus::Ok);
        return;
    }
    scheduleListen();
}

void PedalSession::onDeviceLost(FtStatus status)
{
    // Plain writes waiting for the line are for a device that is gone.
    std::erase_if(m_queue, [](const Job &job) { return job.waiter == nullptr; });
    updateBusy();
    if (m_wait)
        wakeLater(WaitStatus::DeviceLost);
    // Told from the event loop, after the waiting operation has ended, and
    // never from inside the device's own notification: whoever listens may
    // close the device.
    m_clock.callAfterUs(0, [this, status] {
        if (!m_shutDown)
            emit deviceLost(status);
    });
}

void PedalSession::setListening(bool on)
{
    if (m_listening == on)
        return;
    m_listening = on;
    if (!on) {
        // Stopping listening tells readers to drop whatever partial message they hold.
        emit receiveDiscarded();
        return;
    }
    // The first look at the line turns the transport's messages back on.
    m_transport.setShowErrors(true);
    scheduleListen();
}

void PedalSession::scheduleListen()
{
    if (!m_listening || m_listenTimer != 0 || m_shutDown)
        return;
    m_listenTimer = m_clock.callAfterUs(0, [this] {
        m_listenTimer = 0;
        listen();
    });
}

void PedalSession::listen()
{
    // m_inListen stops a nested listen() started from a slot connected to unsolicitedRead.
    if (!m_listening || isBusy() || m_inListen || !m_transport.isOpen() || m_transport.isDeviceLost())
        return;
    // Whatever happens while the bytes are handled, a failed call shows no
    // box; the transport's messages are on again afterwards.
    m_inListen = true;
    m_transport.setShowErrors(false);
    if (m_transport.queryQueueStatus() == FT_OK && m_transport.queuedBytes() > 0) {
        const quint32 n = m_transport.read();
        if (n > 0)
            emit unsolicitedRead(QByteArray(m_transport.receiveBuffer(), qsizetype(n)));
    }
    m_transport.setShowErrors(true);
    m_inListen = false;
}

void PedalSession::updateBusy()
{
    const bool busy = isBusy();
    // busyChanged fires only when the value flips, not on every queue change.
    if (busy == m_wasBusy)
        return;
    m_wasBusy = busy;
    emit busyChanged(busy);
}
