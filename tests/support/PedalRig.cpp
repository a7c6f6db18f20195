/*
 * Prepares the simulated pedal with the requested stored effect and firmware and adds it to the
 * editor's transport before the program starts. Helpers then scan, click effects in the main
 * window and collect the writes on the wire.
 */
#include "PedalRig.h"

#include "shell/ui/TformMain.h"

#include <QListWidget>
#include <QTest>

// Negative fields keep the simulator's defaults. The backend is added before start so that the
// start-up device listing includes it.
PedalRig::PedalRig(const Pedal &pedal)
    : sim(std::make_shared<SimulatedBackend>(fixture.clock))
{
    if (pedal.storedEffect >= 0)
        sim->pedal().setStoredEffect(pedal.storedEffect, pedal.storedVersion);
    if (pedal.firmwareVersion >= 0)
        sim->pedal().setFirmwareVersion(pedal.firmwareVersion);
    fixture.app->transport.addBackend(sim);
    fixture.start();
    main = fixture.app->main;
}

PedalRig::PedalRig()
    : PedalRig(Pedal())
{
}

// Clears the records after scanning, so the test sees only what follows.
void PedalRig::link()
{
    main->menuScanClick();
    fixture.dialogs.reset();
    sim->bridge().clearRecording();
}

void PedalRig::clearRecords()
{
    fixture.dialogs.reset();
    fixture.app->log.clear();
    sim->bridge().clearRecording();
}

QListWidgetItem *PedalRig::row(const QString &effect) const
{
    const QList<QListWidgetItem *> found = main->lstEffects->findItems(effect, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// QVERIFY2 returns from this function on failure, so a missing row skips the click.
void PedalRig::click(int category, const QString &effect)
{
    main->categoryClick(category);
    QListWidgetItem *item = row(effect);
    QVERIFY2(item, qPrintable(effect));
    main->effetto_cliccato(item);
}

// Each element is one write call, kept separate rather than joined.
QList<QByteArray> PedalRig::writes() const
{
    QList<QByteArray> all;
    for (const SimulatedBridge::WriteCall &call : sim->writeCalls())
        all << call.bytes;
    return all;
}
