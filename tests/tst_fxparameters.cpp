// The parameter window driven offscreen inside a whole editor: its build from
// the catalogue's descriptors, the bytes every control sends, the Assign and
// reverse messages, and the read-back of a settings block.

#include "catalogue/ResourceStore.h"
#include "editor/ui/TformFXParameters.h"
#include "shell/DiagnosticLog.h"
#include "shell/RunState.h"
#include "shell/ui/TformMain.h"
#include "shell/ui/ToggleSwitch.h"
#include "support/EditorFixture.h"
#include "support/FakeBackend.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

namespace {

QStringList resourceLines(const QString &name)
{
    const std::optional<QByteArray> data = ResourceStore::load(name);
    return data ? splitResourceLines(*data) : QStringList();
}

// Display names of the catalogue's effects, from the effect list.
QStringList effectNames()
{
    QStringList names;
    const QStringList lines = resourceLines(QStringLiteral("effect_list"));
    for (const QString &line : lines.mid(1))
        names << line.mid(line.indexOf(QLatin1Char(':')) + 1);
    return names;
}

QStringList descriptorOf(const QString &effect)
{
    return resourceLines(format_resource_name(effect) + QStringLiteral("_ctrls"));
}

// The first catalogue effect whose descriptor has this header.
QString effectWithHeader(const QString &header)
{
    for (const QString &name : effectNames())
        if (descriptorOf(name).value(0) == header)
            return name;
    return {};
}

// The first catalogue effect whose descriptor holds this exact line.
QString effectWithLine(const QString &line)
{
    for (const QString &name : effectNames())
        if (descriptorOf(name).mid(1).contains(line))
            return name;
    return {};
}

QByteArray bytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// A settings block as the pedal sends it, for the window's N parameters.
struct Block
{
    QList<quint32> fields;
    QList<int> assignments; // first N used, the rest 255
    int bypass = 255;
    int preset = 255;
    QList<int> leds; // first R used
    QList<int> reverse; // first N used, the rest 255
    int mode = 0;
    int number = 0;

    QList<quint8> encode(int n) const
    {
        QList<quint8> b;
        for (int i = 0; i < n; ++i) {
            const quint32 f = fields.value(i);
            b << quint8(f >> 24) << quint8(f >> 16) << quint8(f >> 8) << quint8(f);
        }
        for (int i = 0; i < 16; ++i)
            b << quint8(assignments.value(i, 255));
        b << quint8(bypass) << quint8(preset);
        for (int r = 0; r < 4; ++r)
            b << quint8(leds.value(r, 255));
        for (int i = 0; i < 16; ++i)
            b << quint8(reverse.value(i, 255));
        b << quint8(mode) << quint8(number) << quint8(1); // MIDI channel follows
        return b;
    }
};

} // namespace

class TestFxParameters : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EditorFixture> fx;
    std::shared_ptr<FakeDevice> dev;

    TformFXParameters &win() { return *fx->app->fxParameters; }
    TformMain &mainWindow() { return *fx->app->main; }
    RunState &state() { return fx->app->state; }
    DiagnosticLog &log() { return fx->app->log; }

    bool show(const QString &effect, bool stored = true)
    {
        state().selectedEffectName = effect;
        state().storedEffectSelected = stored;
        return mainWindow().showParameterWindow(effect);
    }

    // What the parameter window writes while a read-back runs: the caller's
    // order, with the guard raised throughout.
    void readBack(const Block &block)
    {
        fx->app->comm.receivedBytes = block.encode(win().numParameters);
        state().requestInProgress = true;
        win().update_FXParameters();
        win().receive_assignments_from_device();
        win().receive_reverse_data_from_device();
        win().receive_mode();
        win().EnableDisableControls(true);
        win().EnableRevCheckBoxes();
        win().DisableBypassAndPresetAssignInBankMode();
        state().requestInProgress = false;
    }

    int lineIndex(const QString &line, int from = 0) const { return int(fx->app->log.lines().indexOf(line, from)); }

private slots:
    void init()
    {
        auto backend = std::make_shared<FakeBackend>();
        dev = backend->add("TX000001");
        fx = std::make_unique<EditorFixture>(std::vector<std::shared_ptr<UsbBackend>> { backend });
        fx->start();
        mainWindow().TimerCheckWebVersion->stop();
        QCOMPARE(fx->app->transport.Open_USB_Device_By_Serial_Number(QStringLiteral("TX000001")), FT_OK);
        state().pedalLinked = true;
    }

    void cleanup()
    {
        fx.reset();
        dev.reset();
    }

    // --- building the window

    void layout_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("parameters");
        QTest::addColumn<int>("readbacks");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("separator");
        QTest::newRow("3000") << "3000" << 3 << 0 << 185 << 74; // 3 x 24.5 = 73.5
        QTest::newRow("3211") << "3211" << 6 << 1 << 285 << 147;
        QTest::newRow("9521") << "9521" << 16 << 1 << 535 << 392;
        QTest::newRow("6214") << "6214" << 9 << 4 << 435 << 221; // 220.5
        QTest::newRow("3-char header") << "311" << 5 << 0 << 235 << 123; // 122.5
    }

    void layout()
    {
        QFETCH(QString, header);
        QFETCH(int, parameters);
        QFETCH(int, readbacks);
        QFETCH(int, height);
        QFETCH(int, separator);
        const QString effect = effectWithHeader(header);
        QVERIFY2(!effect.isEmpty(), qPrintable(header));

        QVERIFY(show(effect));
        TformFXParameters &w = win();
        QVERIFY(w.isVisible());
        QCOMPARE(w.windowTitle(), effect);
        QCOMPARE(w.numParameters, parameters);
        QCOMPARE(w.numReadbacks, readbacks);
        QCOMPARE(w.windowHeight(), height);
        QCOMPARE(w.size(), QSize(420, height));
        const QRect main = mainWindow().frameGeometry();
        QCOMPARE(w.pos(), QPoint(main.left() + main.width(), main.top()));

        for (int i = 0; i < parameters; ++i) {
            const int top = 10 + 25 * i;
            QVERIFY(w.lblParameter[i]);
            QCOMPARE(w.lblParameter[i]->y(), top);
            QCOMPARE(w.boxAssign[i]->geometry(), QRect(300, top, 70, 20));
            QCOMPARE(w.boxAssign[i]->count(), 13);
            QCOMPARE(w.boxAssign[i]->currentIndex(), -1);
            QCOMPARE(w.chkReverse[i]->geometry(), QRect(380, top, 20, 20));
            QVERIFY(!w.chkReverse[i]->isEnabled());
            QCOMPARE(
                w.chkReverse[i]->toolTip(), QStringLiteral("Toggle the Reverse function for the current parameter"));
        }
        for (int i = 0; i < w.numPots; ++i) {
            QCOMPARE(w.trkPot[i]->geometry(), QRect(160, 10 + 25 * i, 100, 20));
            QCOMPARE(w.trkPot[i]->maximum(), 1023);
            QCOMPARE(w.lblParameter[i]->toolTip(), w.parameterLine[i]);
        }
        for (int i = parameters; i < 16; ++i) {
            QVERIFY(!w.lblParameter[i]);
            QVERIFY(!w.boxAssign[i]);
            QVERIFY(!w.chkReverse[i]);
        }
        QCOMPARE(w.lineSeparator->geometry(), QRect(280, 10, 1, separator));
        QCOMPARE(w.lblBypass->geometry(), QRect(10, 10 + 25 * parameters, 150, 20));
        QCOMPARE(w.lblBypass->text(), QStringLiteral("Bypass Toggle"));
        QCOMPARE(w.boxAssignBypass->geometry(), QRect(300, 10 + 25 * parameters, 70, 20));
        QCOMPARE(w.lblPreset->y(), 10 + 25 * (parameters + 1));
        QCOMPARE(w.lblPreset->text(), QStringLiteral("Preset Change"));
        QCOMPARE(w.boxAssignPreset->y(), 10 + 25 * (parameters + 1));
        QCOMPARE(w.boxAssignPreset->toolTip(),
            QStringLiteral("FS = footswitch short press - FL = footswitch long press - RMT = remote switch"));
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(bool(w.lblReadback[r]), r < readbacks);
            QCOMPARE(bool(w.boxAssignRdbcks[r]), r < readbacks);
            if (r < readbacks) {
                QCOMPARE(w.lblReadback[r]->y(), 10 + 25 * (parameters + 2 + r));
                QCOMPARE(w.boxAssignRdbcks[r]->count(), 5);
                QCOMPARE(w.boxAssignRdbcks[r]->currentIndex(), -1);
            }
        }
        QCOMPARE(log().contains(QStringLiteral("num of readbacks: ") + QString::number(readbacks)), header.size() == 4);
        QVERIFY(log().contains(QStringLiteral("num of pots: ") + QString::number(w.numPots)));
        QVERIFY(log().contains(QStringLiteral("resource name: ") + format_resource_name(effect)));
        QVERIFY(log().contains(QStringLiteral("parameter address: ") + w.parameterAddress[15]));
        // Nothing reaches the pedal while the window is built.
        QVERIFY(dev->writes.isEmpty());
    }

    void switchSectionAndSelectorRows()
    {
        const QString effect = effectWithHeader(QStringLiteral("3211"));
        QVERIFY(show(effect));
        TformFXParameters &w = win();
        const QStringList d = descriptorOf(effect);
        QCOMPARE(d.at(5), QStringLiteral("Tap:OFF:ON@"));

        // Row 3: a switch showing its OFF text until switched.
        QVERIFY(w.swParameter[3]);
        QVERIFY(!w.btnParameter[3]);
        QCOMPARE(w.swParameter[3]->geometry(), QRect(190, 85, 40, 20));
        QVERIFY(!w.swParameter[3]->isOn());
        QCOMPARE(w.lblSwitchState[3]->text(), w.switchOffText[3]);
        QCOMPARE(w.lblSwitchState[3]->geometry(), QRect(120, 85, 100, 20));
        QVERIFY(log().contains(w.switchOffText[3]) && log().contains(w.switchOnText[3]));

        // Row 4: a push button captioned with the name, empty state label.
        QVERIFY(w.isButton[4]);
        QVERIFY(!w.swParameter[4]);
        QCOMPARE(w.btnParameter[4]->text(), QStringLiteral("Tap"));
        QCOMPARE(w.btnParameter[4]->geometry(), QRect(190, 110, 50, 20));
        QCOMPARE(w.lblParameter[4]->text(), QStringLiteral("Tap"));
        QCOMPARE(w.lblSwitchState[4]->text(), QString());

        // Row 5: the selector with its positions, nothing selected.
        QComboBox *sel = w.cmbMultiSwitch[5];
        QVERIFY(sel);
        QCOMPARE(sel->geometry(), QRect(160, 135, 100, 20));
        const QStringList selectorLine = d.at(6).split(QLatin1Char(';'));
        QCOMPARE(w.lblParameter[5]->text(), selectorLine.first());
        QCOMPARE(w.multiSwitchPositions[5], selectorLine.size() - 1);
        QStringList items;
        for (int k = 0; k < sel->count(); ++k)
            items << sel->itemText(k);
        QCOMPARE(items, selectorLine.mid(1));
        QCOMPARE(sel->currentIndex(), -1);
        QVERIFY(log().contains(d.at(6).mid(d.at(6).indexOf(QLatin1Char(';')) + 1)));
    }

    // The build's debug-console lines, in order, for a descriptor with a
    // readback count.
    void buildLog()
    {
        const QString effect = effectWithHeader(QStringLiteral("3211"));
        const QStringList d = descriptorOf(effect);
        const QString image = resourceLines(format_resource_name(effect)).value(0);
        const int before = log().lineCount();
        QVERIFY(show(effect));

        QStringList expected { QStringLiteral("num of pots: 3"), QStringLiteral("num of switches: 2"),
            QStringLiteral("num of multi switch: 1"), QStringLiteral("num of readbacks: 1") };
        expected << d.mid(1, 7);
        expected << QStringLiteral("resource name: ") + format_resource_name(effect)
                 << QStringLiteral("content: ") + image
                 << QStringLiteral("file content size: ") + QString::number(image.size() / 2);
        for (int i = 0; i < 16; ++i)
            expected << QStringLiteral("parameter address: ") + image.mid(6 + 4 * i, 4);
        const TformFXParameters &w = win();
        expected << w.switchOffText[3] << w.switchOnText[3];
        const QString selector = d.at(6);
        expected << selector.mid(selector.indexOf(QLatin1Char(';')) + 1);
        expected << selector.split(QLatin1Char(';')).mid(1);
        QCOMPARE(log().lines().mid(before), expected);
    }

    void switchLineWithoutColon()
    {
        const QString effect = effectWithLine(QStringLiteral("Split"));
        QVERIFY(!effect.isEmpty());
        QVERIFY(show(effect));
        TformFXParameters &w = win();
        const int i = int(descriptorOf(effect).indexOf(QStringLiteral("Split"))) - 1;
        QVERIFY(w.swParameter[i]);
        QCOMPARE(w.lblParameter[i]->text(), QStringLiteral("Split"));
        QCOMPARE(w.switchOffText[i], QStringLiteral("Split"));
        QCOMPARE(w.switchOnText[i], QStringLiteral("Split"));
        QCOMPARE(w.lblSwitchState[i]->text(), QStringLiteral("Split"));
    }

    void notTheStoredEffect()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("6214")), false));
        TformFXParameters &w = win();
        for (int i = 0; i < w.numParameters; ++i) {
            QVERIFY(w.lblParameter[i]->isEnabled());
            QVERIFY(!w.boxAssign[i]->isEnabled());
            QVERIFY(!w.chkReverse[i]->isEnabled());
            QWidget *control = w.trkPot[i] ? static_cast<QWidget *>(w.trkPot[i])
                : w.swParameter[i]         ? static_cast<QWidget *>(w.swParameter[i])
                : w.btnParameter[i]        ? static_cast<QWidget *>(w.btnParameter[i])
                                           : static_cast<QWidget *>(w.cmbMultiSwitch[i]);
            QVERIFY(control);
            QVERIFY(!control->isEnabled());
        }
        QVERIFY(!w.boxAssignBypass->isEnabled());
        QVERIFY(!w.boxAssignPreset->isEnabled());
        for (int r = 0; r < w.numReadbacks; ++r) {
            QVERIFY(w.lblReadback[r]->isEnabled());
            QVERIFY(!w.boxAssignRdbcks[r]->isEnabled());
        }
        QVERIFY(w.lblBypass->isEnabled());
    }

    void bankModeAtBuild()
    {
        state().bankMode = true;
        QVERIFY(show(effectWithHeader(QStringLiteral("3000"))));
        TformFXParameters &w = win();
        QCOMPARE(w.lblPreset->text(), QStringLiteral("Bank Select"));
        QCOMPARE(w.lblPreset->toolTip(), QStringLiteral("Bank Select"));
        QCOMPARE(w.boxAssignBypass->currentText(), QStringLiteral("FS"));
        QCOMPARE(w.boxAssignPreset->currentText(), QStringLiteral("FL"));
        QVERIFY(!w.boxAssignBypass->isEnabled());
        QVERIFY(!w.boxAssignPreset->isEnabled());
        QCOMPARE(w.bypassAssignment, 8);
        QCOMPARE(w.presetAssignment, 9);
        QVERIFY(log().contains(QStringLiteral("BypassAssignment: 08")));
        QVERIFY(log().contains(QStringLiteral("PresetAssignment: 09")));
        QVERIFY(dev->writes.isEmpty());
    }

    // A descriptor with more controls than the tables hold is refused as a
    // whole: a message naming the effect, no window, the last build's tables
    // untouched, and the editor goes on working.
    void refusedDescriptor()
    {
        const QString good = effectWithHeader(QStringLiteral("3000"));
        QVERIFY(show(good));
        const auto lines = win().parameterLine;
        const auto addresses = win().parameterAddress;
        win().closeWindow();

        const QString bad = effectWithHeader(QStringLiteral("AC21"));
        QVERIFY(!bad.isEmpty());
        fx->dialogs.reset();
        QVERIFY(!show(bad));
        QCOMPARE(fx->dialogs.informations.size(), 1);
        QVERIFY2(fx->dialogs.informations.first().contains(QLatin1Char('"') + bad + QLatin1Char('"')),
            qPrintable(fx->dialogs.informations.first()));
        QVERIFY(!win().isVisible());
        QVERIFY(!win().isBuilt());
        QVERIFY(win().findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty());
        QCOMPARE(win().numParameters, 3);
        QVERIFY(win().parameterLine == lines);
        QVERIFY(win().parameterAddress == addresses);
        QVERIFY(!log().contains(QStringLiteral("num of pots: 10")));

        QVERIFY(show(effectWithHeader(QStringLiteral("3211"))));
        QCOMPARE(win().numParameters, 6);
        QVERIFY(win().isVisible());
    }

    void closingDestroysControls()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3211"))));
        mainWindow().btnRequest->setEnabled(true);
        mainWindow().btnAssign->setEnabled(true);
        win().closeWindow();
        TformFXParameters &w = win();
        QVERIFY(!w.isBuilt());
        QVERIFY(w.findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty());
        for (int i = 0; i < 16; ++i) {
            QVERIFY(!w.trkPot[i] && !w.swParameter[i] && !w.btnParameter[i] && !w.cmbMultiSwitch[i]);
            QVERIFY(!w.lblParameter[i] && !w.lblSwitchState[i] && !w.boxAssign[i] && !w.chkReverse[i]);
        }
        for (int r = 0; r < 4; ++r)
            QVERIFY(!w.boxAssignRdbcks[r] && !w.lblReadback[r]);
        QVERIFY(!w.boxAssignBypass && !w.boxAssignPreset && !w.lblBypass && !w.lblPreset && !w.lineSeparator);
        QVERIFY(!mainWindow().btnRequest->isEnabled());
        QVERIFY(!mainWindow().btnAssign->isEnabled());
        // The text tables and counts outlive the controls.
        QCOMPARE(w.numParameters, 6);
        QCOMPARE(w.parameterLine[0], descriptorOf(effectWithHeader(QStringLiteral("3211"))).at(1));
        // With the window closed there is nothing to enable or send.
        w.SetAllControlsEnabled(true);
        w.setItems();
        w.btnAssignClick();
        QVERIFY(dev->writes.isEmpty());
    }

    void enableAndDisableAll()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3211"))));
        TformFXParameters &w = win();
        w.SetAllControlsEnabled(false);
        for (QWidget *c : w.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            QVERIFY(!c->isEnabled());
        w.EnableDisableControls(true);
        for (QWidget *c : w.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            QVERIFY(c->isEnabled());
    }

    // --- live messages

    void knobMessage()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3000"))));
        TformFXParameters &w = win();
        w.parameterAddress[0] = QStringLiteral("0003");
        const qint64 before = fx->clock.nowUs();
        w.trkPot[0]->setValue(1023);
        QCOMPARE(dev->writes, QList<QByteArray> { bytes("010003007FE000") });
        QCOMPARE(log().lines().last(), QStringLiteral("data sent pot 0: 010003007FE000"));
        QVERIFY(fx->clock.nowUs() - before >= 1000);

        dev->writes.clear();
        w.trkPot[0]->setValue(0);
        QCOMPARE(dev->writes, QList<QByteArray> { bytes("01000300000000") });
        // The knob's own address from the image, as stored.
        dev->writes.clear();
        w.trkPot[1]->setValue(512);
        QCOMPARE(dev->writes,
            QList<QByteArray> { bytes(qPrintable(QStringLiteral("01") + w.parameterAddress[1] + "00400000")) });
    }

    void switchMessage()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3211"))));
        TformFXParameters &w = win();
        w.parameterAddress[3] = QStringLiteral("0016");
        w.swParameter[3]->setOn(true);
        QCOMPARE(dev->writes, QList<QByteArray> { bytes("01001600800000") });
        QCOMPARE(w.lblSwitchState[3]->text(), w.switchOnText[3]);
        QCOMPARE(log().lines().last(), QStringLiteral("data sent switch 3: 01001600800000"));
        dev->writes.clear();
        w.swParameter[3]->click();
        QCOMPARE(dev->writes, QList<QByteArray> { bytes("01001600000000") });
        QCOMPARE(w.lblSwitchState[3]->text(), w.switchOffText[3]);
    }

    void selectorMessage_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("field");
        QTest::newRow("4 positions, third") << "3211" << 2 << "00400000";
        QTest::newRow("4 positions, last") << "3211" << 3 << "00600000";
        QTest::newRow("4 positions, first") << "3211" << 0 << "00000000";
        QTest::newRow("3 positions, third") << "311" << 2 << "00554000"; // 682 x 8192
        QTest::newRow("3 positions, second") << "311" << 1 << "002AA000";
    }

    void selectorMessage()
    {
        QFETCH(QString, header);
        QFETCH(int, position);
        QFETCH(QString, field);
        QVERIFY(show(effectWithHeader(header)));
        TformFXParameters &w = win();
        const int i = w.numParameters - 1;
        w.cmbMultiSwitch[i]->setCurrentIndex(position);
        const QString text = QStringLiteral("01") + w.parameterAddress[i] + field;
        QCOMPARE(dev->writes, QList<QByteArray> { bytes(qPrintable(text)) });
        QCOMPARE(log().lines().last(), QStringLiteral("data sent multiswitch %1: ").arg(i) + text);
    }

    void pushButtonLatch()
    {
        const QString effect = effectWithHeader(QStringLiteral("3211"));
        QVERIFY(show(effect));
        const QString prefix = QStringLiteral("01") + win().parameterAddress[4];
        auto on = bytes(qPrintable(prefix + "00800000"));
        auto off = bytes(qPrintable(prefix + "00000000"));
        for (int k = 0; k < 3; ++k)
            win().btnParameter[4]->click();
        QCOMPARE(dev->writes, (QList<QByteArray> { on, off, on }));
        QVERIFY(log().lines().last().startsWith(QStringLiteral("data sent button 4: ")));

        win().closeWindow();
        QVERIFY(show(effect));
        dev->writes.clear();
        win().btnParameter[4]->click();
        QCOMPARE(dev->writes, QList<QByteArray> { on });
    }

    void nothingSentDuringRequest()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3211"))));
        TformFXParameters &w = win();
        w.boxAssign[0]->setCurrentIndex(0);
        dev->writes.clear();
        state().requestInProgress = true;
        w.trkPot[0]->setValue(700);
        w.swParameter[3]->setOn(true);
        w.btnParameter[4]->click();
        w.cmbMultiSwitch[5]->setCurrentIndex(1);
        w.chkReverse[0]->setChecked(true);
        QVERIFY(dev->writes.isEmpty());
        QCOMPARE(w.buttonLatch[4], 0);
    }

    void pedalEventEchoesSwitchesOnly()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3211"))));
        TformFXParameters &w = win();
        state().pedalEventInProgress = true;
        w.trkPot[1]->setValue(300);
        QVERIFY(dev->writes.isEmpty());
        w.swParameter[3]->setOn(true);
        QCOMPARE(dev->writes,
            QList<QByteArray> { bytes(qPrintable(QStringLiteral("01") + w.parameterAddress[3] + "00800000")) });
        QCOMPARE(w.lblSwitchState[3]->text(), w.switchOnText[3]);
        w.cmbMultiSwitch[5]->setCurrentIndex(1);
        QCOMPARE(dev->writes.size(), 2);
    }

    void bypassMessage()
    {
        win().bypass(true);
        win().bypass(false);
        QCOMPARE(dev->writes, (QList<QByteArray> { bytes("0D01"), bytes("0D00") }));
    }

    // --- assignments, reverse and LEDs

    void assignMessage()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3001"))));
        TformFXParameters &w = win();
        QCOMPARE(w.numParameters, 3);
        QCOMPARE(w.numReadbacks, 1);
        w.boxAssign[0]->setCurrentIndex(0); // KI
        w.boxAssign[1]->setCurrentIndex(12); // --
        w.boxAssign[2]->setCurrentIndex(11); // EXP
        w.boxAssignRdbcks[0]->setCurrentIndex(3); // GREEN
        w.boxAssignBypass->setCurrentIndex(0); // FS
        w.boxAssignPreset->setCurrentIndex(1); // FL
        QVERIFY(dev->writes.isEmpty());
        mainWindow().btnAssign->setEnabled(true);
        const qint64 before = fx->clock.nowUs();

        mainWindow().btnAssign->click();
        const QByteArray expected = bytes("0400FF0B"
                                          "FFFFFFFFFFFFFFFFFFFFFFFFFF"
                                          "03FFFFFF"
                                          "0809");
        QCOMPARE(expected.size(), 23);
        QCOMPARE(dev->writes, QList<QByteArray> { expected });
        QCOMPARE(fx->dialogs.confirmations, QStringList { QStringLiteral("Assign parameters?") });
        QVERIFY(log().contains(QString::fromLatin1(expected.toHex().toUpper())));
        QVERIFY(fx->clock.nowUs() - before >= 100000);
        QVERIFY(mainWindow().btnAssign->isEnabled());
        QCOMPARE(w.parameterAssignment[1], 255);
        QCOMPARE(w.parameterAssignment[2], 11);
        QCOMPARE(w.readbackLED[0], 3);
    }

    void assignAnsweredNo()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3001"))));
        TformFXParameters &w = win();
        w.boxAssign[0]->setCurrentIndex(4);
        mainWindow().btnAssign->setEnabled(true);
        fx->dialogs.confirmAnswers = { UserDialogs::Answer::No, UserDialogs::Answer::Closed };
        mainWindow().btnAssign->click();
        mainWindow().btnAssign->click();
        QVERIFY(dev->writes.isEmpty());
        QCOMPARE(fx->dialogs.confirmations.size(), 2);
        QVERIFY(mainWindow().btnAssign->isEnabled());
        QCOMPARE(w.parameterAssignment[0], 4);
    }

    // Before the first read-back the selectors show nothing; such a
    // selector goes out as "--" rather than as a code the pedal never knew.
    void assignBeforeReadBack()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3001"))));
        TformFXParameters &w = win();
        w.boxAssign[1]->setCurrentIndex(2);
        w.btnAssignClick();
        QCOMPARE(dev->writes,
            QList<QByteArray> { bytes("04FF02FF"
                                      "FFFFFFFFFFFFFFFFFFFFFFFFFF"
                                      "FFFFFFFF"
                                      "FFFF") });
        QCOMPARE(w.parameterAssignment[0], 255);
        QCOMPARE(w.readbackLED[0], 255);
    }

    void assignInBankMode()
    {
        state().bankMode = true;
        QVERIFY(show(effectWithHeader(QStringLiteral("3001"))));
        win().btnAssignClick();
        QCOMPARE(dev->writes.size(), 1);
        QCOMPARE(dev->writes.first().right(2), bytes("0809"));
    }

    void reverseMessages()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("9521"))));
        TformFXParameters &w = win();
        w.boxAssign[10]->setCurrentIndex(0);
        QVERIFY(w.chkReverse[10]->isEnabled());
        w.chkReverse[10]->click();
        w.chkReverse[10]->click();
        QCOMPARE(dev->writes, (QList<QByteArray> { bytes("08010A"), bytes("08FF0A") }));
        QVERIFY(log().contains(QStringLiteral("08010A")));
        QCOMPARE(w.reverseParameter[10], 0);

        // "--" clears a checked reverse box, which tells the pedal.
        w.chkReverse[10]->click();
        QCOMPARE(w.reverseParameter[10], 1);
        dev->writes.clear();
        w.boxAssign[10]->setCurrentIndex(12);
        QCOMPARE(dev->writes, QList<QByteArray> { bytes("08FF0A") });
        QVERIFY(!w.chkReverse[10]->isChecked());
        QVERIFY(!w.chkReverse[10]->isEnabled());
        QCOMPARE(w.parameterAssignment[10], 255);
        QCOMPARE(w.reverseParameter[10], 0);
    }

    void bypassAndLedSelectors()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("6214"))));
        TformFXParameters &w = win();
        w.boxAssignBypass->setCurrentIndex(3);
        QCOMPARE(log().lines().last(), QStringLiteral("BypassAssignment: FF"));
        QCOMPARE(w.bypassAssignment, 255);
        w.boxAssignPreset->setCurrentIndex(2);
        QCOMPARE(log().lines().last(), QStringLiteral("PresetAssignment: 0A"));
        QCOMPARE(w.presetAssignment, 10);

        w.readbackLED = { 7, 7, 7, 7 };
        w.boxAssignRdbcks[2]->setCurrentIndex(1);
        QCOMPARE(log().lines().last(), QStringLiteral("01"));
        QCOMPARE(w.readbackLED, (std::array<int, 4> { 7, 7, 1, 7 }));
        QVERIFY(dev->writes.isEmpty());
    }

    void showStoredTables()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3211"))));
        TformFXParameters &w = win();
        w.parameterAssignment.fill(255);
        w.parameterAssignment[0] = 11;
        w.parameterAssignment[2] = 3;
        w.setParameterAssignments();
        QCOMPARE(w.boxAssign[0]->currentText(), QStringLiteral("EXP"));
        QCOMPARE(w.boxAssign[1]->currentText(), QStringLiteral("--"));
        QCOMPARE(w.boxAssign[2]->currentText(), QStringLiteral("KIV"));

        w.reverseParameter.fill(0);
        w.reverseParameter[2] = 1;
        w.setReverseParameters();
        QVERIFY(w.chkReverse[2]->isChecked());
        QVERIFY(!w.chkReverse[0]->isChecked());
        QCOMPARE(dev->writes, QList<QByteArray> { bytes("080102") });

        w.readbackLED = { 255, 2, 2, 2 };
        w.setReadbackLEDs();
        QCOMPARE(w.boxAssignRdbcks[0]->currentText(), QStringLiteral("--"));
    }

    void enableReverseBoxes()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3000"))));
        TformFXParameters &w = win();
        w.boxAssign[0]->setCurrentIndex(12);
        w.boxAssign[1]->setCurrentIndex(5);
        const int before = log().lineCount();
        w.EnableRevCheckBoxes();
        QCOMPARE(log().lines().mid(before),
            (QStringList { QStringLiteral("False"), QStringLiteral("True"), QStringLiteral("True") }));
        QVERIFY(!w.chkReverse[0]->isEnabled());
        QVERIFY(w.chkReverse[1]->isEnabled());
        QVERIFY(w.chkReverse[2]->isEnabled());
    }

    // --- reading settings back

    void readBackSettings()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3211"))));
        TformFXParameters &w = win();
        // Reverse flags the pedal's block will clear, keep and leave alone.
        w.boxAssign[2]->setCurrentIndex(0);
        w.boxAssign[4]->setCurrentIndex(0);
        w.chkReverse[2]->setChecked(true);
        w.chkReverse[4]->setChecked(true);
        w.SetAllControlsEnabled(false);
        dev->writes.clear();

        Block block;
        block.fields = { 0x00400000, 0x007FE000, 0x00000000, 0x00800000, 0x00800000, 0x00600000 };
        block.assignments = { 0, 11, 1, 5, 255, 2 };
        block.bypass = 0x09;
        block.preset = 0xFF;
        block.leds = { 3 };
        block.reverse = { 1, 255, 0, 255, 255, 255 };
        block.mode = 0;
        block.number = 5;
        readBack(block);

        QVERIFY(dev->writes.isEmpty());
        QCOMPARE(w.parameterValues, (QList<int> { 512, 1023, 0, 1024, 1024, 768 }));
        QCOMPARE(w.trkPot[0]->value(), 512);
        QCOMPARE(w.trkPot[1]->value(), 1023);
        QCOMPARE(w.trkPot[2]->value(), 0);
        QVERIFY(w.swParameter[3]->isOn());
        QCOMPARE(w.lblSwitchState[3]->text(), w.switchOnText[3]);
        QCOMPARE(w.lblSwitchState[4]->text(), QString());
        QCOMPARE(w.buttonLatch[4], 0);
        QCOMPARE(w.cmbMultiSwitch[5]->currentIndex(), 3);

        const QList<int> shown = { 0, 11, 1, 5, 12, 2 };
        for (int i = 0; i < 6; ++i)
            QCOMPARE(w.boxAssign[i]->currentIndex(), shown[i]);
        QCOMPARE(w.parameterAssignment,
            (std::array<int, 16> { 0, 11, 1, 5, 255, 2, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255 }));
        QCOMPARE(w.boxAssignBypass->currentText(), QStringLiteral("FL"));
        QCOMPARE(w.bypassAssignment, 9);
        QCOMPARE(w.boxAssignPreset->currentText(), QStringLiteral("--"));
        QCOMPARE(w.presetAssignment, 255);
        QCOMPARE(w.boxAssignRdbcks[0]->currentText(), QStringLiteral("GREEN"));
        QCOMPARE(w.readbackLED, (std::array<int, 4> { 3, 255, 255, 255 }));

        QVERIFY(w.chkReverse[0]->isChecked());
        QVERIFY(!w.chkReverse[1]->isChecked());
        QVERIFY(w.chkReverse[2]->isChecked()); // 00 leaves the flag alone
        QVERIFY(!w.chkReverse[4]->isChecked()); // "--" clears it
        QVERIFY(!w.chkReverse[4]->isEnabled());
        QVERIFY(w.chkReverse[0]->isEnabled());
        QCOMPARE(w.reverseParameter[0], 1);
        QCOMPARE(w.reverseParameter[1], 0);
        QCOMPARE(w.reverseParameter[2], 1);
        QCOMPARE(w.reverseParameter[4], 0);

        QVERIFY(w.trkPot[0]->isEnabled());
        QVERIFY(mainWindow().btnRequest->isEnabled());
        QVERIFY(log().contains(QString::number(block.encode(6).size())));
        const int mode = lineIndex(QStringLiteral("Mode: Preset"));
        QVERIFY(mode >= 0);
        QVERIFY(lineIndex(QStringLiteral("Preset Num: 5"), mode) > mode);
    }

    // The whole request as the main window runs it, over the wire: the only
    // bytes written are the request itself, however many controls move.
    void requestOverTheWire()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3211"))));
        TformFXParameters &w = win();
        Block block;
        block.fields = { 0x00400000, 0x00000000, 0x007FE000, 0x00800000, 0x00000000, 0x00400000 };
        block.assignments = { 1, 255, 2, 3, 4, 5 };
        block.bypass = 8;
        block.preset = 10;
        block.leds = { 0 };
        block.reverse = { 255, 255, 1, 255, 255, 255 };
        QByteArray reply;
        for (quint8 b : block.encode(6))
            reply += '\n' + QByteArray::number(b) + '\r';
        dev->onWrite = [this, reply](const QByteArray &written) {
            if (written == bytes("0206"))
                dev->queue(reply);
        };
        mainWindow().btnRequestClick();

        QCOMPARE(dev->writes, QList<QByteArray> { bytes("0206") });
        QCOMPARE(w.trkPot[0]->value(), 512);
        QCOMPARE(w.trkPot[2]->value(), 1023);
        QVERIFY(w.swParameter[3]->isOn());
        QCOMPARE(w.cmbMultiSwitch[5]->currentText(), QStringLiteral("4"));
        QCOMPARE(w.boxAssignBypass->currentText(), QStringLiteral("FS"));
        QCOMPARE(w.boxAssignPreset->currentText(), QStringLiteral("RMT"));
        QCOMPARE(w.boxAssignRdbcks[0]->currentText(), QStringLiteral("SX"));
        QVERIFY(w.chkReverse[2]->isChecked());
        QVERIFY(w.chkReverse[0]->isEnabled());
        QVERIFY(!w.chkReverse[1]->isEnabled());
        QVERIFY(mainWindow().btnAssign->isEnabled());
        QVERIFY(!state().requestInProgress);

        // Afterwards the controls send again.
        w.trkPot[1]->setValue(1);
        QCOMPARE(dev->writes.size(), 2);
    }

    void readBackSelector_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<quint32>("field");
        QTest::addColumn<int>("position");
        QTest::newRow("4 positions, 768") << "3211" << 0x00600000u << 3;
        QTest::newRow("4 positions, 256") << "3211" << 0x00200000u << 1;
        QTest::newRow("4 positions, 1023") << "3211" << 0x007FE000u << 3;
        QTest::newRow("4 positions, 1024") << "3211" << 0x00800000u << 3;
        QTest::newRow("4 positions, far above") << "3211" << 0xFFFFFFFFu << 3;
        QTest::newRow("3 positions, 1023") << "311" << 0x007FE000u << 2;
        QTest::newRow("3 positions, 341") << "311" << 0x002AA000u << 1;
        QTest::newRow("3 positions, 340") << "311" << 0x002A8000u << 0;
        QTest::newRow("3 positions, 2048") << "311" << 0x01000000u << 2;
    }

    void readBackSelector()
    {
        QFETCH(QString, header);
        QFETCH(quint32, field);
        QFETCH(int, position);
        QVERIFY(show(effectWithHeader(header)));
        TformFXParameters &w = win();
        Block block;
        for (int i = 0; i < w.numParameters; ++i)
            block.fields << 0;
        block.fields.last() = field;
        readBack(block);
        QCOMPARE(w.cmbMultiSwitch[w.numParameters - 1]->currentIndex(), position);
        QVERIFY(dev->writes.isEmpty());
    }

    void readBackCodesOutsideTheLists()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3001"))));
        TformFXParameters &w = win();
        Block block;
        block.assignments = { 13, 200, 255 };
        block.bypass = 0;
        block.leds = { 9 };
        readBack(block);
        QCOMPARE(w.boxAssign[0]->currentIndex(), -1);
        QCOMPARE(w.parameterAssignment[0], 13);
        QCOMPARE(w.parameterAssignment[1], 200);
        QCOMPARE(w.boxAssign[2]->currentText(), QStringLiteral("--"));
        QCOMPARE(w.boxAssignBypass->currentIndex(), -1);
        QCOMPARE(w.bypassAssignment, 255);
        QCOMPARE(w.readbackLED[0], 9);
    }

    void readBackMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("modeLine");
        QTest::addColumn<QString>("numberLine");
        QTest::newRow("bank III") << 1 << 2 << "Mode: Bank"
                                  << "Bank Num: 2";
        QTest::newRow("preset 5") << 0 << 5 << "Mode: Preset"
                                  << "Preset Num: 5";
        QTest::newRow("unknown mode") << 7 << 1 << QString() << QString();
    }

    void readBackMode()
    {
        QFETCH(int, mode);
        QFETCH(int, number);
        QFETCH(QString, modeLine);
        QFETCH(QString, numberLine);
        QVERIFY(show(effectWithHeader(QStringLiteral("3000"))));
        Block block;
        block.mode = mode;
        block.number = number;
        readBack(block);
        if (modeLine.isEmpty()) {
            QVERIFY(!log().lines().join(u'\n').contains(QStringLiteral("Mode: ")));
        } else {
            const int at = lineIndex(modeLine);
            QVERIFY(at >= 0);
            QVERIFY(lineIndex(numberLine, at) > at);
        }
        // The read-back runs with the request raised: the window stays.
        QVERIFY(win().isVisible());
        if (mode == 1) {
            QVERIFY(state().bankMode);
            QVERIFY(mainWindow().rdbtnBank3->isChecked());
            // The bank-mode restriction is applied again after the read-back.
            QCOMPARE(win().boxAssignBypass->currentText(), QStringLiteral("FS"));
            QCOMPARE(win().boxAssignPreset->currentText(), QStringLiteral("FL"));
            QVERIFY(!win().boxAssignBypass->isEnabled());
            QVERIFY(!win().boxAssignPreset->isEnabled());
        } else if (mode == 0) {
            QVERIFY(!state().bankMode);
            QVERIFY(win().boxAssignBypass->isEnabled());
        }
        QVERIFY(dev->writes.isEmpty());
    }
};

QTEST_MAIN(TestFxParameters)
#include "tst_fxparameters.moc"
