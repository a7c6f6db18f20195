#pragma once

#include "core/Clock.h"
#include "session/PedalSession.h"

#include <QObject>
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

class DiagnosticLog;
class EditorActions;
class ParameterModel;
class PedalSettings;
class StatusLine;
class UserDialogs;

// Finds the pedal's bridge among the attached devices, opens it with the
// line settings and brings the editor to the linked state; or, while the
// link is meant for the firmware upgrade, checks that the microcontroller's
// bootloader answers. Also unlinks, and ends the link when the device goes
// away.
class LinkController : public QObject
{
    Q_OBJECT
public:
    // What a link in normal mode does with the pedal: ask which effect it
    // holds (and what follows from that).
    using Identify = std::function<QCoro::Task<>(Exchange &)>;

    // A pedal restarting on new firmware is ready to be linked within this
    // time after it was told to start.
    static constexpr int RestartMs = 1500;

    LinkController(PedalSession &session, PedalSettings &settings, ParameterModel &parameters, DiagnosticLog &log,
        UserDialogs &dialogs, EditorActions &actions, StatusLine &status, QObject *parent = nullptr);

    void setIdentify(Identify identify) { m_identify = std::move(identify); }
    // Asked before Unlink lets the pedal go (changes not stored): false
    // keeps the link.
    using BeforeUnlink = std::function<QCoro::Task<bool>(Exchange &)>;
    void setBeforeUnlink(BeforeUnlink hook) { m_beforeUnlink = std::move(hook); }

    // The label under the menu bar: "Device Name: ", then the name found at
    // start, the description, " linked" while a device is open.
    QString deviceName() const { return m_deviceName; }
    // The Info menu's "Device Serial: " with the serial numbers found at start.
    QString serialNumbers() const { return m_serialNumbers; }

    // At start: lists the bridges without opening any.
    void listDevicesAtStartup();
    // Connection > "Scan and Link": links each bridge in turn.
    QCoro::Task<> scanAndLink();
    // Connection > "Unlink".
    QCoro::Task<> unlink();
    // A flashing run has started the new firmware: the pedal restarts, so
    // the bootloader's link is let go at once (nothing more is sent to it),
    // the old effect's window closes, and the user is offered a new link.
    void letGoAfterFirmwareUpgrade();
    bool isRelinkScheduled() const { return m_relinkDelay.isActive(); }

    // Even parity, 7F, and the bootloader's acknowledge 79: true when it came.
    QCoro::Task<bool> bootloaderHandshake(Exchange &exchange);
    // A bootloader that is synchronised already (a run cut short left it
    // waiting for its next command) takes 7F for an unknown command and
    // answers 1F. The editor keeps its link through such a run; a program
    // started afresh for each run accepts that answer as well.
    void setAcceptSynchronisedBootloader(bool on) { m_acceptSynchronised = on; }

    static QString disconnectedMessage(bool firmwareUpgradeMode = false);

signals:
    void deviceNameChanged(const QString &text);
    void serialNumbersChanged(const QString &text);
    // The bootloader answered a link made for the firmware upgrade.
    void firmwareUpgradeReady();

private:
    QCoro::Task<> link(Exchange &exchange, QString serialNumber);
    QCoro::Task<bool> linkBySerialNumber(Exchange &exchange, const QString &serialNumber);
    void setDeviceName(const QString &text);
    // Unlink's window changes, once the device is closed.
    void showUnlinked();
    void onDeviceLost();
    void offerRelink();

    PedalSession &m_session;
    PedalSettings &m_settings;
    ParameterModel &m_parameters;
    DiagnosticLog &m_log;
    UserDialogs &m_dialogs;
    EditorActions &m_actions;
    StatusLine &m_status;
    Identify m_identify;
    BeforeUnlink m_beforeUnlink;
    ClockTimer m_relinkOffer;
    ClockTimer m_relinkDelay;

    QString m_deviceName = tr("Device Name: ");
    QString m_serialNumbers = tr("Device Serial: ");
    QString m_linkedSerialNumber;
    bool m_acceptSynchronised = false;
};
