// The simulated pedal's front panel against the editor: every control makes
// the pedal report what its firmware reports, with the exact bytes on the
// wire, and the editor's windows follow.
#include "support/EditorFixture.h"
#include "support/WireHelpers.h"

#include "editor/ui/ParameterWindow.h"
#include "protocol/HexText.h"
#include "protocol/PedalCommands.h"
#include "sim/SimulatedBackend.h"
#include "sim/ui/PedalFrontPanel.h"
#include "sim/ui/PedalLed.h"

#include <QComboBox>
#include <QDial>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

using Panel = PedalFrontPanel;

namespace {

// Analog Delay: knobs 0..3, a push button at 4, a 4-position selector at 5,
// one readback.
constexpr int AnalogDelay = 5;

// The editor linked to the simulated pedal holding Analog Delay, and the
// pedal's front panel.
struct Rig
{
    Rig()
    {
        sim = std::make_shared<SimulatedBackend>(fx.clock);
        sim->pedal().setStoredEffect(AnalogDelay, 3);
        sim->pedal().setFirmwareVersion(4);
        fx.core().transport().addBackend(sim);
        fx.start();
        params = fx.app->parameterWindow();
        fx.core().link().scanAndLink();
        fx.settle();
        if (!fx.core().state().pedalLinked())
            qFatal("the editor did not link to the simulated pedal");
        panel = std::make_unique<Panel>(*sim);
        // The tests refresh by hand; the panel's own timer runs on real time.
        panel->refreshTimer()->stop();
        settle();
    }

    // The editor sends a command to the pedal and it arrives.
    void send(const QString &hex)
    {
        fx.core().session().post(PedalCommand { HexText::toBytes(hex) });
        fx.run(20);
    }

    // 04: `codes` for the first parameters, nothing for the rest.
    void assign(const QList<int> &codes, int bypass = 0xFF, int preset = 0xFF, int led0 = 0xFF)
    {
        QString text = QStringLiteral("04");
        for (int i = 0; i < 16; ++i)
            text += QStringLiteral("%1").arg(i < codes.size() ? codes[i] : 0xFF, 2, 16, QLatin1Char('0'));
        text += QStringLiteral("%1FFFFFF").arg(led0, 2, 16, QLatin1Char('0'));
        text += QStringLiteral("%1%2").arg(bypass, 2, 16, QLatin1Char('0')).arg(preset, 2, 16, QLatin1Char('0'));
        send(text.toUpper());
    }

    // Lets what the pedal sent reach the host and marks the start of what
    // comes next.
    void settle()
    {
        fx.run(50);
        mark = sim->bridge().hostReceived().size();
    }

    // What the pedal sent since the last mark, after the editor's read
    // timer has taken it.
    QByteArray deliver()
    {
        fx.run(50);
        const QByteArray all = sim->bridge().hostReceived();
        const QByteArray sent = all.mid(mark);
        mark = all.size();
        return sent;
    }

    QRadioButton *bank(int b) const
    {
        return fx.control<QRadioButton>(qPrintable(QStringLiteral("rdbtnBank%1").arg(b + 1)));
    }

    EditorFixture fx;
    std::shared_ptr<SimulatedBackend> sim;
    ParameterWindow *params = nullptr;
    std::unique_ptr<Panel> panel;
    qsizetype mark = 0;
};

} // namespace

class TestSimPanel : public QObject
{
    Q_OBJECT

private slots:
    void knobReportsEveryParameterItDrives();
    void expressionDrivesASelector();
    void switchesToggleAndRunTheirFunctions_data();
    void switchesToggleAndRunTheirFunctions();
    void footswitchTapAndHold();
    void bankButtonSwitchesTheBank();
    void effectPickerSwitchesTheEditor();
    void ledsAndStatusFollowThePedal();
    void bootloaderIgnoresTheControls();
};

void TestSimPanel::knobReportsEveryParameterItDrives()
{
    Rig r;
    QVERIFY(r.params->knob(0) && r.params->knob(1) && r.params->knob(2));
    // KI drives Time and (reversed) Feedback, KII drives Mix.
    r.assign({ Panel::KI, Panel::KI, Panel::KII });
    r.send(QStringLiteral("080101"));
    r.settle();

    const QByteArray before = r.sim->hostWrites();
    r.panel->knob(Panel::KI)->setValue(700);
    QCOMPARE(r.deliver(), controlChange(0, 0, 700) + controlChange(0, 1, 1023 - 700));
    QCOMPARE(r.params->knob(0)->value(), 700);
    QCOMPARE(r.params->knob(1)->value(), 323);
    SimulatedPedal &pedal = r.sim->pedal();
    QCOMPARE(pedal.parameterField(0), 700u * 8192u);
    QCOMPARE(pedal.parameterField(1), 323u * 8192u);
    // The editor shows the move without sending it back.
    QCOMPARE(r.sim->hostWrites(), before);

    // Turning a knob that drives nothing sends nothing.
    r.panel->knob(Panel::KV)->setValue(512);
    QCOMPARE(r.deliver(), QByteArray());

    r.panel->knob(Panel::KII)->setValue(1023);
    QCOMPARE(r.deliver(), controlChange(1, 2, 1023));
    QCOMPARE(r.params->knob(2)->value(), 1023);
}

void TestSimPanel::expressionDrivesASelector()
{
    Rig r;
    QVERIFY(r.params->selector(5));
    r.assign({ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, Panel::EXP });
    r.settle();
    r.panel->expression()->setValue(1023);
    QCOMPARE(r.deliver(), controlChange(Panel::EXP, 5, 1023));
    QCOMPARE(r.params->selector(5)->currentIndex(), r.params->selector(5)->count() - 1);
    r.panel->expression()->setValue(0);
    QCOMPARE(r.deliver(), controlChange(Panel::EXP, 5, 0));
    QCOMPARE(r.params->selector(5)->currentIndex(), 0);
}

void TestSimPanel::switchesToggleAndRunTheirFunctions_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("B1") << int(Panel::B1);
    QTest::newRow("B3") << int(Panel::B3);
    QTest::newRow("RMT") << int(Panel::RMT);
}

void TestSimPanel::switchesToggleAndRunTheirFunctions()
{
    QFETCH(int, code);
    Rig r;
    // The switch drives the push button at 4 and is the bypass switch too.
    r.assign({ 0xFF, 0xFF, 0xFF, 0xFF, code }, code);
    r.settle();
    QVERIFY(!r.sim->pedal().bypassed());

    r.panel->switchButton(code)->click();
    QCOMPARE(r.deliver(), controlChange(code, 4, 1));
    QCOMPARE(r.sim->pedal().parameterField(4), 1024u * 8192u);
    QVERIFY(r.sim->pedal().bypassed());
    if (QPushButton *b = r.params->button(4))
        QVERIFY(b->isDown() || b->isChecked());

    // Pressed again, it goes back: the pedal kept the state.
    r.panel->switchButton(code)->click();
    QCOMPARE(r.deliver(), controlChange(code, 4, 0));
    QCOMPARE(r.sim->pedal().parameterField(4), 0u);
    QVERIFY(!r.sim->pedal().bypassed());

    // Another switch drives nothing.
    const int other = code == Panel::B1 ? Panel::B2 : Panel::B1;
    r.panel->switchButton(other)->click();
    QCOMPARE(r.deliver(), QByteArray());
    QVERIFY(!r.sim->pedal().bypassed());
}

void TestSimPanel::footswitchTapAndHold()
{
    Rig r;
    // Bank mode: FS toggles bypass, FL selects the next bank. Each bank keeps
    // its own assignments, so they are sent again after every change.
    r.sim->pedal().sendBankReport(0);
    r.settle();
    r.assign({ Panel::FS }, Panel::FS, Panel::FL);
    r.settle();

    r.panel->footswitch()->click();
    QCOMPARE(r.deliver(), controlChange(Panel::FS, 0, 1));
    QVERIFY(r.sim->pedal().bypassed());
    QCOMPARE(r.sim->pedal().bankOrPresetNumber(), 0);

    // Held: the long press fires before the release, which then does nothing.
    QTimer *hold = r.panel->findChild<QTimer *>(QStringLiteral("longPress"));
    QVERIFY(hold);
    emit r.panel->footswitch()->pressed();
    QVERIFY(hold->isActive());
    QVERIFY(QMetaObject::invokeMethod(hold, "timeout"));
    emit r.panel->footswitch()->released();
    QCOMPARE(r.deliver(), QByteArray("01"));
    QVERIFY(r.sim->pedal().bypassed());
    QCOMPARE(r.sim->pedal().bankOrPresetNumber(), 1);
    QVERIFY(r.bank(1)->isChecked());

    r.assign({}, Panel::FS, Panel::FL);
    r.settle();
    r.panel->pressSwitch(Panel::FL);
    QCOMPARE(r.deliver(), QByteArray("02"));
    QVERIFY(r.bank(2)->isChecked());
    r.assign({}, Panel::FS, Panel::FL);
    r.settle();
    r.panel->pressSwitch(Panel::FL);
    QCOMPARE(r.deliver(), QByteArray("00"));
    QVERIFY(r.bank(0)->isChecked());
}

void TestSimPanel::bankButtonSwitchesTheBank()
{
    Rig r;
    QVERIFY(!r.panel->bankButton(1)->isChecked());
    r.panel->bankButton(1)->click();
    QCOMPARE(r.deliver(), QByteArray("01"));
    QVERIFY(r.bank(1)->isChecked());
    QVERIFY(!r.bank(0)->isChecked());
    QVERIFY(r.sim->pedal().bankMode());
    QCOMPARE(r.sim->pedal().bankOrPresetNumber(), 1);
    // The panel lights the pedal's bank, not the one clicked last.
    QVERIFY(r.panel->bankButton(1)->isChecked());
    QVERIFY(!r.panel->bankButton(0)->isChecked());
    r.panel->bankButton(2)->click();
    QCOMPARE(r.deliver(), QByteArray("02"));
    QVERIFY(r.bank(2)->isChecked());
    QVERIFY(r.panel->bankButton(2)->isChecked());
    QVERIFY(!r.panel->bankButton(1)->isChecked());
}

void TestSimPanel::effectPickerSwitchesTheEditor()
{
    Rig r;
    QComboBox *picker = r.panel->effectPicker();
    // The picker shows the pedal's effect.
    QVERIFY(picker->currentText().endsWith(QStringLiteral("Analog Delay")));
    const std::optional<QString> name = r.fx.core().catalogue().effectNameForNumber(0x1A);
    QVERIFY(name);
    const int index = picker->findText(QStringLiteral("1A  ") + *name);
    QVERIFY(index > 0);

    picker->setCurrentIndex(index);
    QCOMPARE(r.deliver(), QByteArray("11A"));
    QCOMPARE(r.sim->pedal().effectNumber(), 0x1A);
    QCOMPARE(r.fx.core().state().storedEffectName(), *name);
    QCOMPARE(r.fx.core().state().selectedEffectName(), *name);
    QVERIFY(r.fx.log().contains(QStringLiteral("effect from list: ") + *name));
    QVERIFY(r.params->windowTitle().startsWith(*name));
    QVERIFY(r.fx.core().settings().isAutomaticRequestScheduled());
    // Two seconds later the editor asks for the new effect's settings and
    // opens its window for editing.
    r.fx.run(PedalSettings::AutomaticRequestMs);
    QVERIFY(r.fx.settle());
    QVERIFY(r.params->knob(0));
    QVERIFY(r.params->knob(0)->isEnabled());
    r.settle();

    // A refresh that finds the pedal on its new effect sends nothing.
    r.panel->refresh();
    QCOMPARE(picker->currentIndex(), index);
    QCOMPARE(r.deliver(), QByteArray());
}

void TestSimPanel::ledsAndStatusFollowThePedal()
{
    Rig r;
    r.panel->refresh();
    QVERIFY(r.panel->ledDx()->isLit());
    QCOMPARE(r.panel->ledDx()->colour(), QColor(0x30, 0xe0, 0x50));
    QVERIFY(!r.panel->ledSx()->isLit());
    QString status = r.panel->statusLine()->text();
    QVERIFY2(status.contains(QStringLiteral("Firmware 4")), qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("Preset mode")), qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("Live OFF")), qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("Effect 05 Analog Delay v3")), qPrintable(status));

    // The editor's bypass message darkens DX; a readback on SX lights it.
    r.send(QStringLiteral("0D01"));
    r.assign({}, 0xFF, 0xFF, 0);
    r.send(QStringLiteral("0A0100"));
    r.panel->refresh();
    QVERIFY(!r.panel->ledDx()->isLit());
    QVERIFY(r.panel->ledSx()->isLit());
    status = r.panel->statusLine()->text();
    QVERIFY2(status.contains(QStringLiteral("Live ON")), qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("bypassed")), qPrintable(status));

    // A readback on RED shows on SX in red.
    r.assign({}, 0xFF, 0xFF, 2);
    r.panel->refresh();
    QCOMPARE(r.panel->ledSx()->colour(), QColor(0xff, 0x30, 0x28));
}

void TestSimPanel::bootloaderIgnoresTheControls()
{
    Rig r;
    r.assign({ Panel::KI }, Panel::FS);
    r.settle();
    r.sim->pedal().enterBootloaderNow();
    r.panel->refresh();
    QVERIFY(r.panel->statusLine()->text().startsWith(QStringLiteral("BOOTLOADER")));
    QVERIFY(!r.panel->knob(0)->isEnabled());
    QVERIFY(!r.panel->ledDx()->isLit());
    r.panel->turnControl(Panel::KI, 300);
    r.panel->pressSwitch(Panel::FS);
    r.panel->selectBank(1);
    QCOMPARE(r.deliver(), QByteArray());
    QVERIFY(!r.sim->pedal().bypassed());
}

QTEST_MAIN(TestSimPanel)
#include "tst_simpanel.moc"
