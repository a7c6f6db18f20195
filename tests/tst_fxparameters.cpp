// The parameter window driven offscreen inside a whole editor: its build from
// the catalogue's descriptors, the bytes every control sends, the Assign and
// reverse messages, and the read-back of a settings block.

#include "catalogue/ResourceStore.h"
#include "core/ui/ToggleSwitch.h"
#include "editor/ParameterModel.h"
#include "editor/ui/ParameterWindow.h"
#include "protocol/PedalCommands.h"
#include "session/RunState.h"
#include "shell/ui/MainWindow.h"
#include "support/EditorFixture.h"
#include "support/FakeBackend.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QtTest>

namespace {

// Reads a named catalogue resource and splits it into lines. A resource that fails to load gives
// an empty list, so every lookup built on it finds nothing instead of failing.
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
    // The first line of the list is skipped. Each remaining line keeps only the text after its
    // first colon. A line without a colon is kept whole, because indexOf gives -1 and -1 + 1 is 0.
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
    // Names are scanned in list order, so a header always picks the same effect. For an empty
    // descriptor, value(0) yields an empty string, which never equals a non-empty header. An empty
    // result means nothing matched; the tests that depend on a match check for that before using
    // it.
    for (const QString &name : effectNames())
        if (descriptorOf(name).value(0) == header)
            return name;
    return {};
}

// The first catalogue effect whose descriptor holds this exact line.
QString effectWithLine(const QString &line)
{
    // mid(1) drops the header, so only parameter lines can match. contains on a QStringList
    // compares whole lines, not substrings.
    for (const QString &name : effectNames())
        if (descriptorOf(name).mid(1).contains(line))
            return name;
    return {};
}

// Turns a hex literal into raw bytes, so "0D01" becomes the two bytes 0x0D and 0x01.
QByteArray bytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// A settings block as the pedal sends it, for the window's N parameters.
struct Block
{
    // Raw 32-bit values, one per parameter. An index past the end of the list encodes as 0,
    // because value(i) returns a default-constructed element.
    QList<quint32> fields;
    QList<int> assignments; // first N used, the rest 255
    // 255 is the code the tests expect to read back as "--". For example, a preset of 0xFF shows
    // "--" after a read-back.
    int bypass = 255;
    int preset = 255;
    QList<int> leds; // first R used
    QList<int> reverse; // first N used, the rest 255
    // readBackMode checks how these are logged: mode 0 as "Mode: Preset" and mode 1 as "Mode:
    // Bank", each followed by a number line. A mode of 7 logs neither.
    int mode = 0;
    int number = 0;

    // Lays the block out in this order: n big-endian 32-bit fields, then always 16 assignment
    // bytes, bypass, preset, 4 LED bytes, 16 reverse bytes, mode, number and a trailing 1. For n =
    // 6 that is 24 + 16 + 2 + 4 + 16 + 3 = 65 bytes, the size readBackSettings expects to find in
    // the log.
    QList<quint8> encode(int n) const
    {
        QList<quint8> b;
        for (int i = 0; i < n; ++i) {
            const quint32 f = fields.value(i);
            // Most significant byte first, so 0x007FE000 becomes 00 7F E0 00. Each quint8 cast
            // keeps only the low 8 bits of its shift.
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

// The block on the wire: each number as 0A, its decimal digits, 0D.
QByteArray wire(const QList<quint8> &block)
{
    // Each byte becomes its decimal text between a newline and a carriage return, so 255 goes out
    // as "\n255\r" and 0 as "\n0\r".
    QByteArray reply;
    for (quint8 b : block)
        reply += '\n' + QByteArray::number(b) + '\r';
    return reply;
}

} // namespace

// Each test builds a fresh editor over a fake USB backend with one linked device. It opens the
// parameter window for an effect chosen by its descriptor header, then drives the controls or
// feeds pedal bytes. Finally it checks the bytes written, the widget state and the debug log.
class TestFxParameters : public QObject
{
    Q_OBJECT

private:
    // The whole editor under test. init recreates it, so no test sees another test's window,
    // tables, clock or log.
    std::unique_ptr<EditorFixture> fx;
    // The fake pedal. writes records every message the editor sends, queue feeds bytes back to the
    // editor, and onWrite lets a test answer one particular message.
    std::shared_ptr<FakeDevice> dev;

    EditorCore &core() { return fx->core(); }
    ParameterModel &model() { return core().parameters(); }
    ParameterWindow &win() { return *fx->app->parameterWindow(); }
    MainWindow &mainWindow() { return *fx->app->mainWindow(); }
    RunState &state() { return core().state(); }
    RecordedLog &log() { return fx->log(); }

    // Selects the effect in the run state, records whether it counts as the stored effect, and
    // then opens the model. The result is false when the descriptor is refused, as
    // refusedDescriptor checks. Passing false for stored opens a preview whose controls start
    // disabled.
    bool show(const QString &effect, bool stored = true)
    {
        state().setSelectedEffectName(effect);
        state().setStoredEffectSelected(stored);
        return model().open(state().selectedEffectName(), effect);
    }

    // The settings request as the pedal answers it with this block. The
    // only bytes the editor writes meanwhile are the request itself; it is
    // taken off the record, which then holds only what the controls sent.
    void readBack(const Block &block)
    {
        const int n = model().numParameters();
        // The request depends on the open window's parameter count, so it must be built after
        // show. For 6 parameters it is the two bytes 02 06, as requestOverTheWire sees on the
        // wire.
        const QByteArray request = PedalCommands::requestSettings(n).bytes;
        const QByteArray reply = wire(block.encode(n));
        // The reply is queued only for the exact request bytes. Any other write gets no answer,
        // and the request would then not finish.
        dev->onWrite = [this, request, reply](const QByteArray &written) {
            if (written == request)
                dev->queue(reply);
        };
        // The write count from before the request, so the slice compared below holds only what the
        // request caused.
        const qsizetype before = dev->writes.size();
        auto operation = core().settings().requestSettings();
        QVERIFY(fx->finish(operation));
        QVERIFY(fx->settle());
        // Cleared so that a later step writing the same bytes is not answered a second time.
        dev->onWrite = {};
        QCOMPARE(dev->writes.mid(before), QList<QByteArray> { request });
        dev->writes.resize(before);
    }

    // A snapshot of all 16 assignment codes, so a whole table can be compared in one QCOMPARE. The
    // tests expect unused slots to read 255.
    std::array<int, 16> assignmentTable()
    {
        std::array<int, 16> t {};
        for (int i = 0; i < 16; ++i)
            t[size_t(i)] = model().parameterAssignment(i);
        return t;
    }

    // The same snapshot for the 4 readback LED codes. Rows the descriptor does not build still
    // have a slot.
    std::array<int, 4> ledTable()
    {
        std::array<int, 4> t {};
        for (int r = 0; r < 4; ++r)
            t[size_t(r)] = model().readbackLed(r);
        return t;
    }

    // The bytes a parameter's control sends for this 8-digit value field.
    QByteArray parameterBytes(int i, const char *field)
    {
        // The text is "01", the parameter's 4-hex-digit address and the 8-digit field: 14 hex
        // digits that become 7 bytes. For example, address 0164 with field 007FE000 gives 01 01 64
        // 00 7F E0 00.
        return bytes(qPrintable(QStringLiteral("01") + model().parameterAddressText(i) + QLatin1String(field)));
    }

    // from lets a test check that one log line comes after another. The result is negative when
    // the line is absent.
    int lineIndex(const QString &line, int from = 0) { return log().indexOf(line, from); }

private slots:
    void init()
    {
        // One fake backend holding a single device under serial TX000001. The device handle is
        // kept so tests can read its writes and queue replies.
        auto backend = std::make_shared<FakeBackend>();
        dev = backend->add("TX000001");
        fx = std::make_unique<EditorFixture>(std::vector<std::shared_ptr<UsbBackend>> { backend });
        fx->start();
        // Start-up must leave no version check pending. The transport is then opened by serial
        // number; FT_OK is the success status of the FTDI D2XX calls.
        QVERIFY(!core().versionCheck().isCheckScheduled());
        QCOMPARE(core().transport().openBySerialNumber(QStringLiteral("TX000001")), FT_OK);
        // The pedal is marked linked before any test runs.
        state().setPedalLinked(true);
    }

    void cleanup()
    {
        // The editor is destroyed first, while the test still holds the device. The device handle
        // is released afterwards.
        fx.reset();
        dev.reset();
    }

    // --- building the window

    void layout_data()
    {
        // The heights in these rows fit 110 + 25 × (parameters + readbacks): 3 + 0 gives 185, and
        // 9 + 4 gives 435. The separators are 24.5 × parameters with halves rounded up: 9 gives
        // 220.5, which becomes 221.
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("parameters");
        QTest::addColumn<int>("readbacks");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("separator");
        QTest::newRow("3000") << "3000" << 3 << 0 << 185 << 74; // 3 x 24.5 = 73.5
        QTest::newRow("3211") << "3211" << 6 << 1 << 285 << 147;
        QTest::newRow("9521") << "9521" << 16 << 1 << 535 << 392;
        QTest::newRow("6214") << "6214" << 9 << 4 << 435 << 221; // 220.5
        // A three-character header has no readback count. No readback rows are built, and no "num
        // of readbacks" line is logged, as checked near the end of layout.
        QTest::newRow("3-char header") << "311" << 5 << 0 << 235 << 123; // 122.5
    }

    void layout()
    {
        QFETCH(QString, header);
        QFETCH(int, parameters);
        QFETCH(int, readbacks);
        QFETCH(int, height);
        QFETCH(int, separator);
        // The effect comes from the catalogue by its header. If no effect has that header,
        // QVERIFY2 reports which header was missing.
        const QString effect = effectWithHeader(header);
        QVERIFY2(!effect.isEmpty(), qPrintable(header));

        QVERIFY(show(effect));
        ParameterWindow &w = win();
        QVERIFY(w.isVisible());
        QCOMPARE(w.windowTitle(), effect);
        QCOMPARE(model().numParameters(), parameters);
        QCOMPARE(model().numReadbacks(), readbacks);
        QCOMPARE(model().windowHeight(), height);
        QCOMPARE(w.size(), QSize(420, height));
        const QRect main = mainWindow().frameGeometry();
        // The window sits flush against the right edge of the main window's frame, with the tops
        // aligned.
        QCOMPARE(w.pos(), QPoint(main.left() + main.width(), main.top()));

        for (int i = 0; i < parameters; ++i) {
            // Rows step 25 pixels from a top margin of 10, so row 3 is at y = 85, the same as the
            // switch geometry checked in switchSectionAndSelectorRows.
            const int top = 10 + 25 * i;
            QVERIFY(w.nameLabel(i));
            QCOMPARE(w.nameLabel(i)->y(), top);
            QCOMPARE(w.assignSelector(i)->geometry(), QRect(300, top, 70, 20));
            // Thirteen entries. In assignMessage, index 11 is sent as 0B ("EXP") and index 12 as
            // FF ("--"). Nothing is selected until a read-back or the user picks an entry.
            QCOMPARE(w.assignSelector(i)->count(), 13);
            QCOMPARE(w.assignSelector(i)->currentIndex(), -1);
            QCOMPARE(w.reverseBox(i)->geometry(), QRect(380, top, 20, 20));
            // Reverse boxes start disabled. Choosing an assignment enables a row's box, as
            // reverseMessages shows.
            QVERIFY(!w.reverseBox(i)->isEnabled());
            QCOMPARE(
                w.reverseBox(i)->toolTip(), QStringLiteral("Toggle the Reverse function for the current parameter"));
        }
        for (int i = 0; i < model().numPots(); ++i) {
            QCOMPARE(w.knob(i)->geometry(), QRect(160, 10 + 25 * i, 100, 20));
            QCOMPARE(w.knob(i)->maximum(), 1023);
            QCOMPARE(w.nameLabel(i)->toolTip(), descriptorOf(effect).at(1 + i));
        }
        // Slots past the parameter count are null pointers, not hidden widgets.
        for (int i = parameters; i < 16; ++i) {
            QVERIFY(!w.nameLabel(i));
            QVERIFY(!w.assignSelector(i));
            QVERIFY(!w.reverseBox(i));
        }
        QCOMPARE(w.separator()->geometry(), QRect(280, 10, 1, separator));
        // The bypass row follows the last parameter row, the preset row comes one row lower, and
        // readback rows start at parameters + 2.
        QCOMPARE(w.bypassLabel()->geometry(), QRect(10, 10 + 25 * parameters, 150, 20));
        QCOMPARE(w.bypassLabel()->text(), QStringLiteral("Bypass Toggle"));
        QCOMPARE(w.bypassSelector()->geometry(), QRect(300, 10 + 25 * parameters, 70, 20));
        QCOMPARE(w.presetLabel()->y(), 10 + 25 * (parameters + 1));
        QCOMPARE(w.presetLabel()->text(), QStringLiteral("Preset Change"));
        QCOMPARE(w.presetSelector()->y(), 10 + 25 * (parameters + 1));
        QCOMPARE(w.presetSelector()->toolTip(),
            QStringLiteral("FS = footswitch short press - FL = footswitch long press - RMT = remote switch"));
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(bool(w.readbackLabel(r)), r < readbacks);
            QCOMPARE(bool(w.ledSelector(r)), r < readbacks);
            if (r < readbacks) {
                QCOMPARE(w.readbackLabel(r)->y(), 10 + 25 * (parameters + 2 + r));
                // Five LED entries. The read-back tests show code 0 as "SX", code 3 as "GREEN" and
                // 255 as "--".
                QCOMPARE(w.ledSelector(r)->count(), 5);
                QCOMPARE(w.ledSelector(r)->currentIndex(), -1);
            }
        }
        // The readback-count line is logged only for four-character headers, so for "311" it must
        // be absent.
        QCOMPARE(log().contains(QStringLiteral("num of readbacks: ") + QString::number(readbacks)), header.size() == 4);
        QVERIFY(log().contains(QStringLiteral("num of pots: ") + QString::number(model().numPots())));
        QVERIFY(log().contains(QStringLiteral("resource name: ") + format_resource_name(effect)));
        // Index 15 is checked even for three-parameter effects: all 16 addresses are logged
        // regardless of the count, as buildLog shows.
        QVERIFY(log().contains(QStringLiteral("parameter address: ") + model().parameterAddressText(15)));
        // Nothing reaches the pedal while the window is built.
        QVERIFY(dev->writes.isEmpty());
    }

    void switchSectionAndSelectorRows()
    {
        const QString effect = effectWithHeader(QStringLiteral("3211"));
        QVERIFY(show(effect));
        ParameterWindow &w = win();
        const QStringList d = descriptorOf(effect);
        QCOMPARE(d.at(5), QStringLiteral("Tap:OFF:ON@"));
        const Parameter::Definition &sw = model().parameter(3)->definition();

        // Row 3: a switch showing its OFF text until switched.
        QVERIFY(w.switchControl(3));
        // Row 3 has a switch and no button; each row has just one control kind.
        QVERIFY(!w.button(3));
        QCOMPARE(w.switchControl(3)->geometry(), QRect(190, 85, 40, 20));
        QVERIFY(!w.switchControl(3)->isOn());
        QCOMPARE(w.stateLabel(3)->text(), sw.offText);
        // The state label spans x 120–220 and overlaps the left part of the switch at 190–230.
        // clickAtCentre checks that the label does not take clicks from the switch.
        QCOMPARE(w.stateLabel(3)->geometry(), QRect(120, 85, 100, 20));
        QVERIFY(log().contains(sw.offText) && log().contains(sw.onText));

        // Row 4: a push button captioned with the name, empty state label.
        QCOMPARE(model().parameter(4)->kind(), Parameter::Kind::Button);
        QVERIFY(!w.switchControl(4));
        // The push button is captioned with the text before the line's first colon, and the name
        // label shows the same text.
        QCOMPARE(w.button(4)->text(), QStringLiteral("Tap"));
        QCOMPARE(w.button(4)->geometry(), QRect(190, 110, 50, 20));
        QCOMPARE(w.nameLabel(4)->text(), QStringLiteral("Tap"));
        QCOMPARE(w.stateLabel(4)->text(), QString());

        // Row 5: the selector with its positions, nothing selected.
        QComboBox *sel = w.selector(5);
        QVERIFY(sel);
        QCOMPARE(sel->geometry(), QRect(160, 135, 100, 20));
        // A selector line is the name followed by the position labels, separated by semicolons.
        // The positions fill the combo box in that order, so the position count is the number of
        // parts minus one.
        const QStringList selectorLine = d.at(6).split(QLatin1Char(';'));
        QCOMPARE(w.nameLabel(5)->text(), selectorLine.first());
        QCOMPARE(model().parameter(5)->positionCount(), selectorLine.size() - 1);
        QStringList items;
        for (int k = 0; k < sel->count(); ++k)
            items << sel->itemText(k);
        QCOMPARE(items, selectorLine.mid(1));
        QCOMPARE(sel->currentIndex(), -1);
        // The log holds all the positions as one line: everything after the first semicolon.
        QVERIFY(log().contains(d.at(6).mid(d.at(6).indexOf(QLatin1Char(';')) + 1)));
    }

    // The build's debug-console lines, in order, for a descriptor with a
    // readback count.
    void buildLog()
    {
        const QString effect = effectWithHeader(QStringLiteral("3211"));
        const QStringList d = descriptorOf(effect);
        // The resource under the bare formatted name is a hex image. Its first line's length
        // divided by 2 is the byte size the build logs.
        const QString image = resourceLines(format_resource_name(effect)).value(0);
        const int before = log().lineCount();
        QVERIFY(show(effect));

        QStringList expected { QStringLiteral("num of pots: 3"), QStringLiteral("num of switches: 2"),
            QStringLiteral("num of multi switch: 1"), QStringLiteral("num of readbacks: 1") };
        expected << d.mid(1, 7);
        expected << QStringLiteral("resource name: ") + format_resource_name(effect)
                 << QStringLiteral("content: ") + image
                 << QStringLiteral("file content size: ") + QString::number(image.size() / 2);
        // Each address is 4 hex digits, starting at character 6, so address i sits at 6 + 4i. All
        // 16 are logged whatever the parameter count.
        for (int i = 0; i < 16; ++i)
            expected << QStringLiteral("parameter address: ") + image.mid(6 + 4 * i, 4);
        const Parameter::Definition &sw = model().parameter(3)->definition();
        // Only row 3's OFF and ON texts appear here; the push-button row adds no text lines of its
        // own.
        expected << sw.offText << sw.onText;
        const QString selector = d.at(6);
        expected << selector.mid(selector.indexOf(QLatin1Char(';')) + 1);
        // After the joined text, each position is logged on its own line.
        expected << selector.split(QLatin1Char(';')).mid(1);
        QCOMPARE(log().lines().mid(before), expected);
    }

    void switchLineWithoutColon()
    {
        // A switch line with no colon: the whole line serves as the name, the OFF text and the ON
        // text, so the state label shows it too.
        const QString effect = effectWithLine(QStringLiteral("Split"));
        QVERIFY(!effect.isEmpty());
        QVERIFY(show(effect));
        ParameterWindow &w = win();
        const int i = int(descriptorOf(effect).indexOf(QStringLiteral("Split"))) - 1;
        QVERIFY(w.switchControl(i));
        QCOMPARE(w.nameLabel(i)->text(), QStringLiteral("Split"));
        QCOMPARE(model().parameter(i)->definition().offText, QStringLiteral("Split"));
        QCOMPARE(model().parameter(i)->definition().onText, QStringLiteral("Split"));
        QCOMPARE(w.stateLabel(i)->text(), QStringLiteral("Split"));
    }

    void notTheStoredEffect()
    {
        // With stored set to false, the labels stay enabled while every control that could send or
        // assign is disabled.
        QVERIFY(show(effectWithHeader(QStringLiteral("6214")), false));
        ParameterWindow &w = win();
        for (int i = 0; i < model().numParameters(); ++i) {
            QVERIFY(w.nameLabel(i)->isEnabled());
            QVERIFY(!w.assignSelector(i)->isEnabled());
            QVERIFY(!w.reverseBox(i)->isEnabled());
            // Each row carries exactly one of the four control kinds, and this chain picks
            // whichever exists.
            QWidget *control = w.knob(i) ? static_cast<QWidget *>(w.knob(i))
                : w.switchControl(i)     ? static_cast<QWidget *>(w.switchControl(i))
                : w.button(i)            ? static_cast<QWidget *>(w.button(i))
                                         : static_cast<QWidget *>(w.selector(i));
            QVERIFY(control);
            QVERIFY(!control->isEnabled());
        }
        QVERIFY(!w.bypassSelector()->isEnabled());
        QVERIFY(!w.presetSelector()->isEnabled());
        for (int r = 0; r < model().numReadbacks(); ++r) {
            QVERIFY(w.readbackLabel(r)->isEnabled());
            QVERIFY(!w.ledSelector(r)->isEnabled());
        }
        QVERIFY(w.bypassLabel()->isEnabled());
    }

    void bankModeAtBuild()
    {
        // Bank mode is set before opening. The build then pins bypass to FS (code 8) and preset to
        // FL (code 9), relabels the preset row "Bank Select" and locks both selectors, without
        // writing anything.
        state().setBankMode(true);
        QVERIFY(show(effectWithHeader(QStringLiteral("3000"))));
        ParameterWindow &w = win();
        QCOMPARE(w.presetLabel()->text(), QStringLiteral("Bank Select"));
        QCOMPARE(w.presetLabel()->toolTip(), QStringLiteral("Bank Select"));
        QCOMPARE(w.bypassSelector()->currentText(), QStringLiteral("FS"));
        QCOMPARE(w.presetSelector()->currentText(), QStringLiteral("FL"));
        QVERIFY(!w.bypassSelector()->isEnabled());
        QVERIFY(!w.presetSelector()->isEnabled());
        QCOMPARE(model().bypassAssignment(), 8);
        QCOMPARE(model().presetAssignment(), 9);
        QVERIFY(log().contains(QStringLiteral("BypassAssignment: 08")));
        QVERIFY(log().contains(QStringLiteral("PresetAssignment: 09")));
        QVERIFY(dev->writes.isEmpty());
    }

    // A descriptor with more controls than the tables hold is refused as a
    // whole: a message naming the effect, no window, the last build's tables
    // untouched, and the editor goes on working.
    void refusedDescriptor()
    {
        // The first build's counts and address table are saved here; they must survive the refusal
        // that follows.
        const QString good = effectWithHeader(QStringLiteral("3000"));
        QVERIFY(show(good));
        QStringList addresses;
        for (int i = 0; i < 16; ++i)
            addresses << model().parameterAddressText(i);
        win().close();

        const QString bad = effectWithHeader(QStringLiteral("AC21"));
        QVERIFY(!bad.isEmpty());
        // Reset so that only the refusal's message is counted.
        fx->dialogs.reset();
        QVERIFY(!show(bad));
        QCOMPARE(fx->dialogs.informations.size(), 1);
        QVERIFY2(fx->dialogs.informations.first().contains(QLatin1Char('"') + bad + QLatin1Char('"')),
            qPrintable(fx->dialogs.informations.first()));
        QVERIFY(!win().isVisible());
        QVERIFY(!model().isOpen());
        // The refused build leaves no widgets on the content area.
        QVERIFY(win().content()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty());
        // These 3 and 3 are the earlier "3000" build's counts, not the refused descriptor's.
        QCOMPARE(model().numParameters(), 3);
        QCOMPARE(model().numPots(), 3);
        for (int i = 0; i < 16; ++i)
            QCOMPARE(model().parameterAddressText(i), addresses.at(i));
        // The refused descriptor's pot count never reaches the log, so the refusal comes before
        // the counts are logged.
        QVERIFY(!log().contains(QStringLiteral("num of pots: 10")));

        // A good descriptor still builds afterwards, so the refusal leaves the model usable.
        QVERIFY(show(effectWithHeader(QStringLiteral("3211"))));
        QCOMPARE(model().numParameters(), 6);
        QVERIFY(win().isVisible());
    }

    void closingDestroysControls()
    {
        const QString effect = effectWithHeader(QStringLiteral("3211"));
        QVERIFY(show(effect));
        // Both actions are enabled by hand so the test can see closing disable them again.
        core().actions().enable(EditorActions::Request);
        core().actions().enable(EditorActions::Assign);
        QVERIFY(fx->button("btnRequest")->isEnabled());
        QVERIFY(fx->button("btnAssign")->isEnabled());
        win().close();
        ParameterWindow &w = win();
        QVERIFY(!model().isOpen());
        QVERIFY(w.content()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty());
        for (int i = 0; i < 16; ++i) {
            QVERIFY(!w.knob(i) && !w.switchControl(i) && !w.button(i) && !w.selector(i));
            QVERIFY(!w.nameLabel(i) && !w.stateLabel(i) && !w.assignSelector(i) && !w.reverseBox(i));
        }
        for (int r = 0; r < 4; ++r)
            QVERIFY(!w.ledSelector(r) && !w.readbackLabel(r));
        QVERIFY(!w.bypassSelector() && !w.presetSelector() && !w.bypassLabel() && !w.presetLabel() && !w.separator());
        QVERIFY(!fx->button("btnRequest")->isEnabled());
        QVERIFY(!fx->button("btnAssign")->isEnabled());
        // The address table and counts outlive the controls.
        QCOMPARE(model().numParameters(), 6);
        // The stored address is still the image's characters 6 to 9, the first parameter address.
        QCOMPARE(model().parameterAddressText(0), resourceLines(format_resource_name(effect)).value(0).mid(6, 4));
        // With the window closed there is nothing to enable or send.
        model().setControlsEnabled(true);
        model().showValues();
        // The assign operation still completes, but with no selectors built it writes nothing.
        auto assign = model().assign();
        QVERIFY(fx->finish(assign));
        QVERIFY(fx->settle());
        QVERIFY(dev->writes.isEmpty());
    }

    void enableAndDisableAll()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3211"))));
        ParameterWindow &w = win();
        model().setControlsEnabled(false);
        // Only direct children, the controls placed on the content area. The size check stops the
        // loops below from passing on an empty list.
        const QList<QWidget *> controls = w.content()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        QVERIFY(controls.size() > 20);
        for (QWidget *c : controls)
            QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
        model().setControlsEnabled(true);
        for (QWidget *c : controls)
            QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
    }

    // --- live messages

    void knobMessage()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3000"))));
        ParameterWindow &w = win();
        // The knob's own address from the image, as stored.
        QCOMPARE(model().parameterAddressText(0), QStringLiteral("0164"));
        const qint64 before = fx->clock.nowUs();
        // 1023 × 8192 = 0x7FE000, so the message is 01, address 0164, then field 007FE000.
        w.knob(0)->setValue(1023);
        QCOMPARE(dev->writes, QList<QByteArray> { bytes("010164007FE000") });
        QCOMPARE(log().lines().last(), QStringLiteral("data sent pot 0: 010164007FE000"));
        // The line is left alone for 1 ms after each knob message.
        QVERIFY(core().session().isBusy());
        // settle runs the fake clock until the editor is idle. That is why the elapsed time can be
        // checked right after.
        QVERIFY(fx->settle());
        QVERIFY(fx->clock.nowUs() - before >= 1000);

        dev->writes.clear();
        w.knob(0)->setValue(0);
        // Position 0 gives a zero field with the same address.
        QCOMPARE(dev->writes, QList<QByteArray> { bytes("01016400000000") });
        QVERIFY(fx->settle());
        dev->writes.clear();
        w.knob(1)->setValue(512);
        // 512 × 8192 = 0x400000.
        QCOMPARE(dev->writes, QList<QByteArray> { parameterBytes(1, "00400000") });
    }

    void switchMessage()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3211"))));
        ParameterWindow &w = win();
        const Parameter::Definition &sw = model().parameter(3)->definition();
        QCOMPARE(model().parameterAddressText(3), QStringLiteral("009C"));
        w.switchControl(3)->setOn(true);
        // Switch ON sends 0x800000, which is 1024 × 8192, one step above the knobs' top value; OFF
        // sends zero. The state label follows at once.
        QCOMPARE(dev->writes, QList<QByteArray> { bytes("01009C00800000") });
        QCOMPARE(w.stateLabel(3)->text(), sw.onText);
        QCOMPARE(log().lines().last(), QStringLiteral("data sent switch 3: 01009C00800000"));
        QVERIFY(fx->settle());
        dev->writes.clear();
        // A click toggles the switch back, sending OFF and restoring the OFF text.
        w.switchControl(3)->click();
        QCOMPARE(dev->writes, QList<QByteArray> { bytes("01009C00000000") });
        QCOMPARE(w.stateLabel(3)->text(), sw.offText);
    }

    void selectorMessage_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("field");
        QTest::newRow("4 positions, third") << "3211" << 2 << "00400000";
        QTest::newRow("4 positions, last") << "3211" << 3 << "00600000";
        QTest::newRow("4 positions, first") << "3211" << 0 << "00000000";
        // The fields fit position × (1024 / positions, truncated) × 8192. With 4 positions the
        // step is 256, so position 3 is 768 × 8192 = 0x600000. With 3 positions the step is 341,
        // so position 1 is 0x2AA000.
        QTest::newRow("3 positions, third") << "311" << 2 << "00554000"; // 682 x 8192
        QTest::newRow("3 positions, second") << "311" << 1 << "002AA000";
    }

    void selectorMessage()
    {
        QFETCH(QString, header);
        QFETCH(int, position);
        QFETCH(QString, field);
        QVERIFY(show(effectWithHeader(header)));
        // For both headers the selector is the last parameter, since the multi switch follows the
        // pots and switches.
        const int i = model().numParameters() - 1;
        win().selector(i)->setCurrentIndex(position);
        const QString text = QStringLiteral("01") + model().parameterAddressText(i) + field;
        QCOMPARE(dev->writes, QList<QByteArray> { bytes(qPrintable(text)) });
        QCOMPARE(log().lines().last(), QStringLiteral("data sent multiswitch %1: ").arg(i) + text);
    }

    void pushButtonLatch()
    {
        const QString effect = effectWithHeader(QStringLiteral("3211"));
        QVERIFY(show(effect));
        const QByteArray on = parameterBytes(4, "00800000");
        const QByteArray off = parameterBytes(4, "00000000");
        // Each click flips a latch kept by the model, so three clicks send ON, OFF, ON. The button
        // itself does not stay down.
        for (int k = 0; k < 3; ++k)
            QTest::mouseClick(win().button(4), Qt::LeftButton);
        QVERIFY(fx->settle());
        QCOMPARE(dev->writes, (QList<QByteArray> { on, off, on }));
        QVERIFY(log().lines().last().startsWith(QStringLiteral("data sent button 4: ")));

        // Reopening the window starts the latch at OFF again, so the first click sends ON.
        win().close();
        QVERIFY(show(effect));
        dev->writes.clear();
        QTest::mouseClick(win().button(4), Qt::LeftButton);
        QCOMPARE(dev->writes, QList<QByteArray> { on });
    }

    // A push button set to a state (as the command line does) sends that
    // state even when it repeats, and a later click toggles from it.
    void pushButtonSetToState()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3211"))));
        const QByteArray on = parameterBytes(4, "00800000");
        const QByteArray off = parameterBytes(4, "00000000");
        // Setting a state sends it as given, even when it repeats: two ONs go out, then OFF.
        model().setButton(4, true);
        model().setButton(4, true);
        model().setButton(4, false);
        QVERIFY(fx->settle());
        QCOMPARE(dev->writes, (QList<QByteArray> { on, on, off }));
        QCOMPARE(
            log().lines().last(), QStringLiteral("data sent button 4: ") + QString::fromLatin1(off.toHex().toUpper()));
        // After setButton(4, true) the latch is ON, so the following click sends OFF.
        model().setButton(4, true);
        QTest::mouseClick(win().button(4), Qt::LeftButton);
        QVERIFY(fx->settle());
        QCOMPARE(dev->writes.mid(3), (QList<QByteArray> { on, off }));
        // Only push buttons take it; nothing while a read-back is applied.
        dev->writes.clear();
        // Row 3 is a switch, so setButton does nothing for it. Row 4 stays silent because a
        // request is in progress.
        model().setButton(3, true);
        state().setRequestInProgress(true);
        model().setButton(4, true);
        state().setRequestInProgress(false);
        QVERIFY(fx->settle());
        QVERIFY(dev->writes.isEmpty());
    }

    // --- what a guitarist finds beside the specified controls

    // A click at the centre of a push button or a switch, routed through the
    // window as a user's click is: the state label that reaches into both
    // must not take it.
    void clickAtCentre_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("field");
        // Both rows start OFF, so a single click that reaches the control sends ON.
        QTest::newRow("push button Tap") << 4 << "00800000";
        QTest::newRow("switch") << 3 << "00800000";
    }

    void clickAtCentre()
    {
        QFETCH(int, row);
        QFETCH(QString, field);
        QVERIFY(show(effectWithHeader(QStringLiteral("3211"))));
        ParameterWindow &w = win();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A row has either a push button or a switch. The cast picks the button when there is one.
        QWidget *control = w.button(row) ? static_cast<QWidget *>(w.button(row)) : w.switchControl(row);
        QVERIFY(control);
        // The label still spans the control's left part, as designed.
        QVERIFY(w.stateLabel(row)->geometry().intersects(control->geometry()));
        // The control's centre in window coordinates. childAt must resolve that point to the
        // control, not to the overlapping state label.
        const QPoint centre = control->mapTo(&w, control->rect().center());
        QCOMPARE(w.childAt(centre), control);
        // The click goes to the window handle, so Qt's own hit test chooses the receiving widget,
        // as it would for a real click.
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, centre);
        QVERIFY(fx->settle());
        QCOMPARE(dev->writes, QList<QByteArray> { parameterBytes(row, qPrintable(field)) });
    }

    // The readout beside each knob follows the knob, whoever moves it: the
    // pedal's own knob included, which sends nothing back.
    void knobReadoutFollowsPedal_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("knob");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("readout");
        // In these messages the third byte picks the knob and the last two bytes give the
        // position, high byte first: 03FF is 1023 and 0066 is 102. Readouts are rounded, so 102 of
        // 1023 reads 10%, not 9%.
        QTest::newRow("knob II to full") << bytes("AA000203FF") << 2 << 1023 << "100%";
        QTest::newRow("knob I to half") << bytes("AA01000200") << 0 << 512 << "50%";
        QTest::newRow("expression to 102") << bytes("AA0B010066") << 1 << 102 << "10%";
        QTest::newRow("knob III to zero") << bytes("AA02020000") << 2 << 0 << "0%";
    }

    void knobReadoutFollowsPedal()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, knob);
        QFETCH(int, position);
        QFETCH(QString, readout);
        QVERIFY(show(effectWithHeader(QStringLiteral("3000"))));
        ParameterWindow &w = win();
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(w.valueLabel(i)->text(), QStringLiteral("0%"));
            // Readouts sit at x 120–158, just left of the knobs that start at 160.
            QCOMPARE(w.valueLabel(i)->geometry(), QRect(120, 10 + 25 * i, 38, 20));
        }
        // Moved from the window first, so that every row starts away from
        // the pedal's value.
        w.knob(knob)->setValue(position == 0 ? 700 : 0);
        QVERIFY(fx->settle());
        dev->writes.clear();

        // The session must be listening before it reads what the pedal sends.
        core().session().setListening(true);
        dev->queue(message);
        // Runs until the device has handed over every queued chunk. The limit of 1000 stops a
        // stuck read from hanging the test.
        QVERIFY(fx->runUntil([this] { return dev->chunks.isEmpty(); }, 1000));
        QVERIFY(fx->settle());
        QCOMPARE(w.knob(knob)->value(), position);
        QCOMPARE(w.valueLabel(knob)->text(), readout);
        // The tooltip carries the raw position as "N of 1023".
        QVERIFY(w.knob(knob)->toolTip().contains(QStringLiteral("%1 of 1023").arg(position)));
        // Following the pedal's knob sends nothing back to the pedal.
        QVERIFY(dev->writes.isEmpty());
    }

    // Page Up and Page Down move a knob a tenth of its range; each step goes
    // out as the same parameter message as any other move.
    void knobPageSteps()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3000"))));
        QSlider *knob = win().knob(0);
        knob->setFocus();
        // A page step is 102, a tenth of 1023 rounded down.
        QTest::keyClick(knob, Qt::Key_PageUp);
        QCOMPARE(knob->value(), 102);
        QTest::keyClick(knob, Qt::Key_PageUp);
        QCOMPARE(knob->value(), 204);
        // 204 of 1023 is 19.9%, shown as 20%.
        QCOMPARE(win().valueLabel(0)->text(), QStringLiteral("20%"));
        QTest::keyClick(knob, Qt::Key_PageDown);
        QCOMPARE(knob->value(), 102);
        QTest::keyClick(knob, Qt::Key_Right);
        QCOMPARE(knob->value(), 103);
        QVERIFY(fx->settle());
        // 102 x 8192 = 000CC000, 204 x 8192 = 00198000, 103 x 8192 = 000CE000
        QCOMPARE(dev->writes,
            (QList<QByteArray> {
                bytes("010164000CC000"), bytes("01016400198000"), bytes("010164000CC000"), bytes("010164000CE000") }));
    }

    // The two columns on the right say what they are for: a header below
    // the rows (the rows keep their places) and a tooltip on every box.
    void columnHeadersAndTooltips()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("6214"))));
        ParameterWindow &w = win();
        // Rows for parameters and readbacks. The headers sit two rows further down, below the
        // bypass and preset rows.
        const int n = model().numParameters() + model().numReadbacks();
        QCOMPARE(w.assignHeader()->text(), QStringLiteral("Assign"));
        QCOMPARE(w.assignHeader()->geometry(), QRect(300, 10 + 25 * (n + 2), 70, 20));
        QCOMPARE(w.reverseHeader()->text(), QStringLiteral("Rev."));
        QVERIFY(w.reverseHeader()->geometry().contains(QPoint(390, 20 + 25 * (n + 2))));
        QVERIFY(w.assignHeader()->toolTip().contains(QStringLiteral("Assign")));
        QVERIFY(w.reverseHeader()->toolTip().startsWith(QStringLiteral("Reverse")));
        for (int i = 0; i < model().numParameters(); ++i) {
            QVERIFY(w.assignSelector(i)->toolTip().contains(QStringLiteral("EXP expression pedal")));
            QCOMPARE(
                w.reverseBox(i)->toolTip(), QStringLiteral("Toggle the Reverse function for the current parameter"));
        }
        // The additions lie inside the window and on no specified control.
        const QSize window = w.designSize();
        // The widgets added beside the specified ones. Each must fit the window's design size and
        // overlap no other direct child.
        const QList<QWidget *> added { w.assignHeader(), w.reverseHeader(), w.previewHint(), w.valueLabel(0) };
        for (QWidget *a : added) {
            QVERIFY2(QRect(QPoint(0, 0), window).contains(a->geometry()), qPrintable(a->objectName()));
            for (QWidget *c : w.content()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                // Objects named lblParameter are exempt from the overlap check, as is the widget
                // itself.
                if (c == a || c->objectName().startsWith(QLatin1String("lblParameter")))
                    continue;
                QVERIFY2(!a->geometry().intersects(c->geometry()),
                    qPrintable(a->objectName() + QStringLiteral(" lies on ") + c->objectName()));
            }
        }
    }

    // A window that only previews an effect the pedal does not hold says how
    // to edit it; the stored effect's window does not, nor does a preview
    // once its controls work.
    void previewHint()
    {
        const QString effect = effectWithHeader(QStringLiteral("3211"));
        QVERIFY(show(effect, false));
        ParameterWindow &w = win();
        QVERIFY(model().isPreview());
        QVERIFY(w.previewHint()->isVisible());
        QCOMPARE(w.previewHint()->text(), QStringLiteral("Upload this effect to edit it on the pedal"));
        QVERIFY(!w.knob(0)->isEnabled());
        // Enabling the controls hides the hint, even though the window is still a preview.
        model().setControlsEnabled(true);
        QVERIFY(!w.previewHint()->isVisible());

        w.close();
        QVERIFY(show(effect, true));
        QVERIFY(!model().isPreview());
        QVERIFY(!win().previewHint()->isVisible());
    }

    void nothingSentDuringRequest()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3211"))));
        ParameterWindow &w = win();
        // Choosing an assignment enables row 0's reverse box, so the checkbox change below is one
        // a user could make.
        w.assignSelector(0)->setCurrentIndex(0);
        dev->writes.clear();
        // While a request is in progress, each control change is applied on screen but written
        // nowhere.
        state().setRequestInProgress(true);
        w.knob(0)->setValue(700);
        w.switchControl(3)->setOn(true);
        w.button(4)->click();
        w.selector(5)->setCurrentIndex(1);
        w.reverseBox(0)->setChecked(true);
        QVERIFY(fx->settle());
        QVERIFY(dev->writes.isEmpty());
        // The push button's latch did not move: its next click sends ON.
        state().setRequestInProgress(false);
        w.button(4)->click();
        QCOMPARE(dev->writes, QList<QByteArray> { parameterBytes(4, "00800000") });
    }

    void pedalEventEchoesSwitchesOnly()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3211"))));
        ParameterWindow &w = win();
        // During a pedal event, knob moves send nothing, while the switch and the selector still
        // send: two writes in all.
        state().setPedalEventInProgress(true);
        w.knob(1)->setValue(300);
        QVERIFY(dev->writes.isEmpty());
        w.switchControl(3)->setOn(true);
        QCOMPARE(dev->writes, QList<QByteArray> { parameterBytes(3, "00800000") });
        QCOMPARE(w.stateLabel(3)->text(), model().parameter(3)->definition().onText);
        w.selector(5)->setCurrentIndex(1);
        QVERIFY(fx->settle());
        QCOMPARE(dev->writes.size(), 2);
        state().setPedalEventInProgress(false);
    }

    void bypassMessage()
    {
        // The bypass command is 0D followed by 01 for on or 00 for off. It is posted straight to
        // the session, so no window is needed.
        core().session().post(PedalCommands::bypass(true));
        core().session().post(PedalCommands::bypass(false));
        QVERIFY(fx->settle());
        QCOMPARE(dev->writes, (QList<QByteArray> { bytes("0D01"), bytes("0D00") }));
    }

    // --- assignments, reverse and LEDs

    void assignMessage()
    {
        // "3001" gives 3 knob rows and 1 readback row, so the Assign message has a single used LED
        // slot.
        QVERIFY(show(effectWithHeader(QStringLiteral("3001"))));
        ParameterWindow &w = win();
        QCOMPARE(model().numParameters(), 3);
        QCOMPARE(model().numReadbacks(), 1);
        w.assignSelector(0)->setCurrentIndex(0); // KI
        w.assignSelector(1)->setCurrentIndex(12); // --
        w.assignSelector(2)->setCurrentIndex(11); // EXP
        w.ledSelector(0)->setCurrentIndex(3); // GREEN
        w.bypassSelector()->setCurrentIndex(0); // FS
        w.presetSelector()->setCurrentIndex(1); // FL
        QVERIFY(fx->settle());
        // Selector changes write nothing on their own; only Assign sends the table.
        QVERIFY(dev->writes.isEmpty());
        core().actions().enable(EditorActions::Assign);
        QPushButton *assign = fx->button("btnAssign");
        QVERIFY(assign->isEnabled());
        const qint64 before = fx->clock.nowUs();

        QTest::mouseClick(assign, Qt::LeftButton);
        // A double click cannot send it twice: Assign waits out the message's pause.
        QVERIFY(!assign->isEnabled());
        QVERIFY(fx->settle());
        // The layout is 04, then 16 assignment codes (00, FF for "--", 0B, then 13 unused FF),
        // then 4 LED codes (03, then FF), then bypass 08 (FS) and preset 09 (FL). That is 1 + 16 +
        // 4 + 2 = 23 bytes.
        const QByteArray expected = bytes("0400FF0B"
                                          "FFFFFFFFFFFFFFFFFFFFFFFFFF"
                                          "03FFFFFF"
                                          "0809");
        QCOMPARE(expected.size(), 23);
        QCOMPARE(dev->writes, QList<QByteArray> { expected });
        QCOMPARE(fx->dialogs.confirmations, QStringList { QStringLiteral("Assign parameters?") });
        QVERIFY(log().contains(QString::fromLatin1(expected.toHex().toUpper())));
        // The fake clock must show at least 100 ms passing before Assign is enabled again.
        QVERIFY(fx->clock.nowUs() - before >= 100000);
        QVERIFY(assign->isEnabled());
        // "--" is stored as 255, and the other choices are stored as their codes.
        QCOMPARE(model().parameterAssignment(1), 255);
        QCOMPARE(model().parameterAssignment(2), 11);
        QCOMPARE(model().readbackLed(0), 3);
    }

    void assignAnsweredNo()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3001"))));
        win().assignSelector(0)->setCurrentIndex(4);
        core().actions().enable(EditorActions::Assign);
        QPushButton *assign = fx->button("btnAssign");
        // A "No" and a closed dialog both count as refusals. Each click asks exactly once.
        fx->dialogs.confirmAnswers = { UserDialogs::Answer::No, UserDialogs::Answer::Closed };
        QTest::mouseClick(assign, Qt::LeftButton);
        QVERIFY(fx->settle());
        QTest::mouseClick(assign, Qt::LeftButton);
        QVERIFY(fx->settle());
        QVERIFY(dev->writes.isEmpty());
        QCOMPARE(fx->dialogs.confirmations.size(), 2);
        QVERIFY(assign->isEnabled());
        // The choice stays in the model even though nothing was sent.
        QCOMPARE(model().parameterAssignment(0), 4);
    }

    // Before the first read-back the selectors show nothing; such a
    // selector goes out as "--" rather than as a code the pedal never knew.
    void assignBeforeReadBack()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3001"))));
        // Index 2 goes out as code 02. The selectors and LED rows never set go out as FF, as do
        // bypass and preset.
        win().assignSelector(1)->setCurrentIndex(2);
        auto assign = model().assign();
        QVERIFY(fx->finish(assign));
        QCOMPARE(dev->writes,
            QList<QByteArray> { bytes("04FF02FF"
                                      "FFFFFFFFFFFFFFFFFFFFFFFFFF"
                                      "FFFFFFFF"
                                      "FFFF") });
        // Unset selectors are stored as 255 after the Assign.
        QCOMPARE(model().parameterAssignment(0), 255);
        QCOMPARE(model().readbackLed(0), 255);
    }

    void assignInBankMode()
    {
        state().setBankMode(true);
        QVERIFY(show(effectWithHeader(QStringLiteral("3001"))));
        auto assign = model().assign();
        QVERIFY(fx->finish(assign));
        QCOMPARE(dev->writes.size(), 1);
        // In bank mode the last two bytes are 08 09, whatever the selectors showed.
        QCOMPARE(dev->writes.first().right(2), bytes("0809"));
    }

    void reverseMessages()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("9521"))));
        ParameterWindow &w = win();
        // Choosing an assignment enables reverse box 10.
        w.assignSelector(10)->setCurrentIndex(0);
        QVERIFY(w.reverseBox(10)->isEnabled());
        QTest::mouseClick(w.reverseBox(10), Qt::LeftButton);
        QTest::mouseClick(w.reverseBox(10), Qt::LeftButton);
        QVERIFY(fx->settle());
        // The reverse message is 08, then 01 for on or FF for off, then the parameter index: 0A is
        // row 10.
        QCOMPARE(dev->writes, (QList<QByteArray> { bytes("08010A"), bytes("08FF0A") }));
        QVERIFY(log().contains(QStringLiteral("08010A")));
        QCOMPARE(model().reverseParameter(10), 0);

        // "--" clears a checked reverse box, which tells the pedal.
        QTest::mouseClick(w.reverseBox(10), Qt::LeftButton);
        // reverseParameter mirrors the box: 1 when checked, 0 when not.
        QCOMPARE(model().reverseParameter(10), 1);
        QVERIFY(fx->settle());
        dev->writes.clear();
        // Index 12 is "--". It unchecks and disables the box, and the uncheck is sent as the OFF
        // message.
        w.assignSelector(10)->setCurrentIndex(12);
        QCOMPARE(dev->writes, QList<QByteArray> { bytes("08FF0A") });
        QVERIFY(!w.reverseBox(10)->isChecked());
        QVERIFY(!w.reverseBox(10)->isEnabled());
        QCOMPARE(model().parameterAssignment(10), 255);
        QCOMPARE(model().reverseParameter(10), 0);
    }

    void bypassAndLedSelectors()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("6214"))));
        ParameterWindow &w = win();
        // Index 3 is "--", stored as 255 and logged as FF.
        w.bypassSelector()->setCurrentIndex(3);
        QCOMPARE(log().lines().last(), QStringLiteral("BypassAssignment: FF"));
        QCOMPARE(model().bypassAssignment(), 255);
        w.presetSelector()->setCurrentIndex(2);
        // Index 2 is code 10, logged as 0A; requestOverTheWire reads code 10 back as "RMT".
        QCOMPARE(log().lines().last(), QStringLiteral("PresetAssignment: 0A"));
        QCOMPARE(model().presetAssignment(), 10);

        for (int r = 0; r < 4; ++r)
            model().setLedTable(r, 7);
        w.ledSelector(2)->setCurrentIndex(1);
        // The chosen LED code is logged as two hex digits.
        QCOMPARE(log().lines().last(), QStringLiteral("01"));
        QCOMPARE(ledTable(), (std::array<int, 4> { 7, 7, 1, 7 }));
        QVERIFY(fx->settle());
        // Neither the bypass, preset nor LED selectors write anything; they wait for Assign.
        QVERIFY(dev->writes.isEmpty());
    }

    void showStoredTables()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3211"))));
        ParameterWindow &w = win();
        for (int i = 0; i < 16; ++i)
            model().setParameterAssignmentTable(i, 255);
        model().setParameterAssignmentTable(0, 11);
        model().setParameterAssignmentTable(2, 3);
        // The stored codes show as text: 11 is "EXP", 255 is "--" and 3 is "KIV".
        model().showParameterAssignments();
        QCOMPARE(w.assignSelector(0)->currentText(), QStringLiteral("EXP"));
        QCOMPARE(w.assignSelector(1)->currentText(), QStringLiteral("--"));
        QCOMPARE(w.assignSelector(2)->currentText(), QStringLiteral("KIV"));

        for (int i = 0; i < 16; ++i)
            model().setReverseTable(i, false);
        model().setReverseTable(2, true);
        // Showing the flags checks box 2, and that check sends its ON message, 08 01 02. Boxes
        // that stay unchecked send nothing.
        model().showReverseFlags();
        QVERIFY(w.reverseBox(2)->isChecked());
        QVERIFY(!w.reverseBox(0)->isChecked());
        QVERIFY(fx->settle());
        QCOMPARE(dev->writes, QList<QByteArray> { bytes("080102") });

        const int leds[] = { 255, 2, 2, 2 };
        for (int r = 0; r < 4; ++r)
            model().setLedTable(r, leds[r]);
        model().showReadbackLeds();
        // LED code 255 shows as "--".
        QCOMPARE(w.ledSelector(0)->currentText(), QStringLiteral("--"));
    }

    void enableReverseBoxes()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3000"))));
        ParameterWindow &w = win();
        // Index 12 ("--") logs False and disables the box. Index 5 logs True. Row 2 was never
        // chosen (index -1) and still logs True.
        w.assignSelector(0)->setCurrentIndex(12);
        w.assignSelector(1)->setCurrentIndex(5);
        const int before = log().lineCount();
        model().enableReverseBoxes();
        // One line per parameter, in row order.
        QCOMPARE(log().lines().mid(before),
            (QStringList { QStringLiteral("False"), QStringLiteral("True"), QStringLiteral("True") }));
        QVERIFY(!w.reverseBox(0)->isEnabled());
        QVERIFY(w.reverseBox(1)->isEnabled());
        QVERIFY(w.reverseBox(2)->isEnabled());
    }

    // --- reading settings back

    void readBackSettings()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3211"))));
        ParameterWindow &w = win();
        // Reverse flags the pedal's block will clear, keep and leave alone.
        w.assignSelector(2)->setCurrentIndex(0);
        w.assignSelector(4)->setCurrentIndex(0);
        w.reverseBox(2)->setChecked(true);
        w.reverseBox(4)->setChecked(true);
        // Controls are disabled as they would be during a request. The read-back must enable them
        // again, as checked at the end.
        model().setControlsEnabled(false);
        QVERIFY(fx->settle());
        dev->writes.clear();

        Block block;
        // Divided by 8192, these fields are 512, 1023, 0, 1024, 1024 and 768.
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
        // Each value is its field over 8192. 0x600000 gives 768, which the 4-position selector
        // shows as position 3 (768 / 256).
        QCOMPARE(model().parameterValues(), (QList<int> { 512, 1023, 0, 1024, 1024, 768 }));
        QCOMPARE(w.knob(0)->value(), 512);
        QCOMPARE(w.knob(1)->value(), 1023);
        QCOMPARE(w.knob(2)->value(), 0);
        QVERIFY(w.switchControl(3)->isOn());
        QCOMPARE(w.stateLabel(3)->text(), model().parameter(3)->definition().onText);
        // The push-button row keeps an empty state label even when its field is ON.
        QCOMPARE(w.stateLabel(4)->text(), QString());
        QCOMPARE(w.selector(5)->currentIndex(), 3);

        // Code 255 is shown as index 12 ("--"); the other codes map to the index of the same
        // number.
        const QList<int> shown = { 0, 11, 1, 5, 12, 2 };
        for (int i = 0; i < 6; ++i)
            QCOMPARE(w.assignSelector(i)->currentIndex(), shown[i]);
        QCOMPARE(assignmentTable(),
            (std::array<int, 16> { 0, 11, 1, 5, 255, 2, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255 }));
        // Bypass code 9 shows "FL", and preset 0xFF shows "--" and is stored as 255.
        QCOMPARE(w.bypassSelector()->currentText(), QStringLiteral("FL"));
        QCOMPARE(model().bypassAssignment(), 9);
        QCOMPARE(w.presetSelector()->currentText(), QStringLiteral("--"));
        QCOMPARE(model().presetAssignment(), 255);
        QCOMPARE(w.ledSelector(0)->currentText(), QStringLiteral("GREEN"));
        QCOMPARE(ledTable(), (std::array<int, 4> { 3, 255, 255, 255 }));

        QVERIFY(w.reverseBox(0)->isChecked());
        QVERIFY(!w.reverseBox(1)->isChecked());
        QVERIFY(w.reverseBox(2)->isChecked()); // 00 leaves the flag alone
        QVERIFY(!w.reverseBox(4)->isChecked()); // "--" clears it
        QVERIFY(!w.reverseBox(4)->isEnabled());
        QVERIFY(w.reverseBox(0)->isEnabled());
        QCOMPARE(model().reverseParameter(0), 1);
        QCOMPARE(model().reverseParameter(1), 0);
        QCOMPARE(model().reverseParameter(2), 1);
        QCOMPARE(model().reverseParameter(4), 0);

        QVERIFY(w.knob(0)->isEnabled());
        QVERIFY(fx->button("btnRequest")->isEnabled());
        // The byte count of the block is logged; for 6 parameters it is 65.
        QVERIFY(log().contains(QString::number(block.encode(6).size())));
        // Mode 0 is logged as Preset, with the preset number on a later line.
        const int mode = lineIndex(QStringLiteral("Mode: Preset"));
        QVERIFY(mode >= 0);
        QVERIFY(lineIndex(QStringLiteral("Preset Num: 5"), mode) > mode);

        // The read-back left the push button's latch alone: its next click
        // sends ON.
        QTest::mouseClick(w.button(4), Qt::LeftButton);
        QCOMPARE(dev->writes, QList<QByteArray> { parameterBytes(4, "00800000") });
    }

    // The whole request as the main window runs it, over the wire: the only
    // bytes written are the request itself, however many controls move.
    void requestOverTheWire()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3211"))));
        ParameterWindow &w = win();
        Block block;
        block.fields = { 0x00400000, 0x00000000, 0x007FE000, 0x00800000, 0x00000000, 0x00400000 };
        block.assignments = { 1, 255, 2, 3, 4, 5 };
        block.bypass = 8;
        block.preset = 10;
        block.leds = { 0 };
        block.reverse = { 255, 255, 1, 255, 255, 255 };
        const QByteArray reply = wire(block.encode(6));
        dev->onWrite = [this, reply](const QByteArray &written) {
            // 02 06 is the settings request for the 6 parameters of "3211".
            if (written == bytes("0206"))
                dev->queue(reply);
        };
        core().actions().enable(EditorActions::Request);
        QTest::mouseClick(fx->button("btnRequest"), Qt::LeftButton);
        QVERIFY(fx->settle());

        QCOMPARE(dev->writes, QList<QByteArray> { bytes("0206") });
        QCOMPARE(w.knob(0)->value(), 512);
        QCOMPARE(w.knob(2)->value(), 1023);
        QVERIFY(w.switchControl(3)->isOn());
        // 0x400000 is 512, which is index 2 of the 4-position selector.
        QCOMPARE(w.selector(5)->currentText(), QStringLiteral("4"));
        QCOMPARE(w.bypassSelector()->currentText(), QStringLiteral("FS"));
        QCOMPARE(w.presetSelector()->currentText(), QStringLiteral("RMT"));
        // Bypass 8 shows "FS", preset 10 shows "RMT" and LED code 0 shows "SX".
        QCOMPARE(w.ledSelector(0)->currentText(), QStringLiteral("SX"));
        QVERIFY(w.reverseBox(2)->isChecked());
        // Assignment 1 enables row 0's reverse box; 255 leaves row 1's disabled.
        QVERIFY(w.reverseBox(0)->isEnabled());
        QVERIFY(!w.reverseBox(1)->isEnabled());
        // Assign is enabled once the read-back is done.
        QVERIFY(fx->button("btnAssign")->isEnabled());
        QVERIFY(!state().requestInProgress());

        // Afterwards the controls send again.
        w.knob(1)->setValue(1);
        // One new write, the knob's message, alongside the request.
        QCOMPARE(dev->writes.size(), 2);
    }

    void readBackSelector_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<quint32>("field");
        QTest::addColumn<int>("position");
        // The read-back position is the value over the step, clamped to the last position. With 3
        // positions the step is 341, so 340 gives 0, 341 gives 1, and 1023 gives 3, clamped to 2.
        // 0xFFFFFFFF clamps the same way.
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
        Block block;
        // All fields are zero except the last, the selector's.
        for (int i = 0; i < model().numParameters(); ++i)
            block.fields << 0;
        block.fields.last() = field;
        readBack(block);
        QCOMPARE(win().selector(model().numParameters() - 1)->currentIndex(), position);
        QVERIFY(dev->writes.isEmpty());
    }

    void readBackCodesOutsideTheLists()
    {
        QVERIFY(show(effectWithHeader(QStringLiteral("3001"))));
        ParameterWindow &w = win();
        Block block;
        // Codes 13 and 200 have no entry, so the selector shows nothing while the model keeps the
        // raw code. 255 shows "--".
        block.assignments = { 13, 200, 255 };
        // Bypass code 0 has no entry: the selector shows nothing and the model stores 255.
        block.bypass = 0;
        block.leds = { 9 };
        readBack(block);
        QCOMPARE(w.assignSelector(0)->currentIndex(), -1);
        QCOMPARE(model().parameterAssignment(0), 13);
        QCOMPARE(model().parameterAssignment(1), 200);
        QCOMPARE(w.assignSelector(2)->currentText(), QStringLiteral("--"));
        QCOMPARE(w.bypassSelector()->currentIndex(), -1);
        QCOMPARE(model().bypassAssignment(), 255);
        // An out-of-range LED code is kept as it is.
        QCOMPARE(model().readbackLed(0), 9);
    }

    void readBackMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("modeLine");
        QTest::addColumn<QString>("numberLine");
        // Bank number 2 checks the radio button rdbtnBank3.
        QTest::newRow("bank III") << 1 << 2 << "Mode: Bank"
                                  << "Bank Num: 2";
        QTest::newRow("preset 5") << 0 << 5 << "Mode: Preset"
                                  << "Preset Num: 5";
        // An unknown mode logs neither a mode line nor a number line.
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
            // Searches the whole log as one text, so no line may contain "Mode: " at all.
            QVERIFY(!log().lines().join(u'\n').contains(QStringLiteral("Mode: ")));
        } else {
            const int at = lineIndex(modeLine);
            QVERIFY(at >= 0);
            QVERIFY(lineIndex(numberLine, at) > at);
        }
        // The read-back runs with the request raised: the window stays.
        QVERIFY(win().isVisible());
        if (mode == 1) {
            QVERIFY(state().bankMode());
            QVERIFY(fx->control<QRadioButton>("rdbtnBank3")->isChecked());
            // The bank-mode restriction is applied again after the read-back.
            QCOMPARE(win().bypassSelector()->currentText(), QStringLiteral("FS"));
            QCOMPARE(win().presetSelector()->currentText(), QStringLiteral("FL"));
            QVERIFY(!win().bypassSelector()->isEnabled());
            QVERIFY(!win().presetSelector()->isEnabled());
        } else if (mode == 0) {
            QVERIFY(!state().bankMode());
            QVERIFY(win().bypassSelector()->isEnabled());
        }
        QVERIFY(dev->writes.isEmpty());
    }
};

// QTEST_MAIN creates the application the widgets need and runs each private slot as a test,
// calling init before and cleanup after each one.
QTEST_MAIN(TestFxParameters)
#include "tst_fxparameters.moc"
