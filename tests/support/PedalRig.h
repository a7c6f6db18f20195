#pragma once

#include "EditorFixture.h"

#include "sim/SimulatedBackend.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QListWidgetItem;
class TformMain;

// The editor with the simulated pedal as its bridge: the pedal set up as the
// test asks, the program started, and Scan and Link on request.
class PedalRig
{
public:
    // What the pedal holds before the editor starts; a negative number leaves
    // the simulator's own default.
    struct Pedal
    {
        int storedEffect = 5; // "Analog Delay"
        int storedVersion = 3;
        int firmwareVersion = -1;
    };

    explicit PedalRig(const Pedal &pedal);
    PedalRig();

    // Scan and Link as the menu does it, then a clean record of dialogs and
    // of the wire.
    void link();
    // Forgets the dialogs shown, the wire's recording and the log.
    void clearRecords();

    // The row of the effect list showing `effect`, or null.
    QListWidgetItem *row(const QString &effect) const;
    // Clicks the category, then the effect's row (the test fails when the
    // row is missing).
    void click(int category, const QString &effect);
    // Every write call the editor made on the wire, in order.
    QList<QByteArray> writes() const;

    EditorFixture fixture;
    std::shared_ptr<SimulatedBackend> sim;
    TformMain *main = nullptr;
};
