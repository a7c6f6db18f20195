#pragma once

#include "sim/SimulatedBackend.h"

#include <QByteArray>
#include <QList>
#include <QTest>

#include <memory>

// The editor with the simulated pedal as its bridge: the pedal set up as the
// test asks, the program started, and Scan and Link on request. `Fixture` is
// CoreFixture (no windows) or EditorFixture.
template <typename Fixture> class PedalRig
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

    explicit PedalRig(const Pedal &pedal, const EditorCore::Options &options = Fixture::testOptions())
        : fixture(std::vector<std::shared_ptr<UsbBackend>> {}, options)
        , sim(std::make_shared<SimulatedBackend>(fixture.clock))
    {
        if (pedal.storedEffect >= 0)
            sim->pedal().setStoredEffect(pedal.storedEffect, pedal.storedVersion);
        if (pedal.firmwareVersion >= 0)
            sim->pedal().setFirmwareVersion(pedal.firmwareVersion);
        core().transport().addBackend(sim);
        fixture.start();
    }
    PedalRig()
        : PedalRig(Pedal())
    {
    }

    EditorCore &core() { return fixture.core(); }

    // Scan and Link as the menu does it, to its end, then a clean record of
    // dialogs and of the wire.
    void link()
    {
        core().link().scanAndLink();
        QVERIFY(fixture.settle());
        fixture.dialogs.reset();
        sim->bridge().clearRecording();
    }
    // Forgets the dialogs shown, the wire's recording and the log.
    void clearRecords()
    {
        fixture.dialogs.reset();
        fixture.log().clear();
        sim->bridge().clearRecording();
    }
    // Clicks the category, then the effect's row (the test fails when the
    // row is missing).
    void click(int category, const QString &effect)
    {
        core().browser().clickCategory(category);
        const int row = core().browser().rowOf(effect);
        QVERIFY2(row >= 0, qPrintable(effect));
        core().browser().clickEffect(row);
    }
    // Every write call the editor made on the wire, in order.
    QList<QByteArray> writes() const
    {
        QList<QByteArray> all;
        for (const SimulatedBridge::WriteCall &call : sim->writeCalls())
            all << call.bytes;
        return all;
    }

    Fixture fixture;
    std::shared_ptr<SimulatedBackend> sim;
};
