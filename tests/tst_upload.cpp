// Uploading the selected effect: bypass, then the whole image in one write,
// in preset mode or into an FX bank, and the refusals of anything that is not
// a complete effect image.
#include "support/CoreFixture.h"
#include "support/PedalRig.h"

#include "catalogue/ResourceStore.h"
#include "protocol/HexText.h"
#include "sim/SimulatedBackend.h"

#include <QTest>

namespace {

// Category arguments handed to click() through select(); the constant names say which category
// each picks.
constexpr int Gain = 0, ImpulseResponse = 5;
// The two bytes every accepted upload writes first; the refusal test checks that not even these go
// out.
const QByteArray BypassOn("\x0D\x01", 2);

// Returns the first line of an effect's catalogue resource, the hex text of its image; a failed
// load becomes an empty array and a resource without lines gives an empty string, so an unknown
// effect yields "" rather than an error.
QString catalogueImage(const QString &name)
{
    const QStringList lines
        = splitResourceLines(ResourceStore::load(format_resource_name(name)).value_or(QByteArray()));
    return lines.value(0);
}

// The editor linked to the simulated pedal, which holds "Analog Delay".
struct LinkedEditor : PedalRig<CoreFixture>
{
    // Linking writes to the log, so the log is cleared afterwards and holds only what the test
    // itself causes.
    LinkedEditor()
    {
        link();
        fixture.log().clear();
    }

    RunState &state() { return core().state(); }
    UploadController &upload() { return core().upload(); }
    // Waits for the fixture to settle so that the questions asked and the writes made are recorded
    // before the test inspects them; a settle that fails ends the test at this point.
    void clickUpload()
    {
        upload().upload();
        QVERIFY(fixture.settle());
    }

    // Selects the effect, then forgets what selecting it showed and sent.
    void select(int category, const QString &effect)
    {
        click(category, effect);
        clearRecords();
    }
};

} // namespace

// Each test builds its own LinkedEditor, so no state carries over between tests or data rows.
class TestUpload : public QObject
{
    Q_OBJECT
private slots:
    void presetUploadSendsImageAsStored();
    void bankUploadPutsBankCodeFirst_data();
    void bankUploadPutsBankCodeFirst();
    void declinedUploadSendsNothing_data();
    void declinedUploadSendsNothing();
    void impulseResponseUploadSendsMergedImage();
    void refusesIncompleteImages_data();
    void refusesIncompleteImages();
    void unconfirmedUploadSaysSo();
};

void TestUpload::presetUploadSendsImageAsStored()
{
    LinkedEditor e;
    e.select(Gain, QStringLiteral("Velvet Boost"));
    const QString image = catalogueImage(QStringLiteral("Velvet Boost"));
    // The log keeps only the first 257 characters of the image, so the image must be longer for
    // that log line to be a true prefix and not the whole text.
    QVERIFY(image.size() > 257);
    const QByteArray bytes = HexText::toBytes(image);

    e.clickUpload();

    QCOMPARE(e.fixture.dialogs.confirmations, QStringList { QStringLiteral("Upload the selected effect?") });
    QCOMPARE(e.fixture.dialogs.informations, QStringList());
    const QList<SimulatedBridge::WriteCall> calls = e.sim->writeCalls();
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).bytes, BypassOn);
    QCOMPARE(calls.at(1).bytes, bytes);
    // By the recorded write times, the image goes at least 40,000 µs, that is 40 ms, after the
    // bypass message.
    QVERIFY(calls.at(1).atUs - calls.at(0).atUs >= 40'000);

    const QStringList log = e.fixture.log().lines();
    // "size" and "num of bytes" both report the byte count, which is half the length of the hex
    // text.
    const QStringList expected = { QStringLiteral("resource name: Velvet_Boost"), image.left(257),
        QStringLiteral("size: %1").arg(bytes.size()), QStringLiteral("num of bytes: %1").arg(bytes.size()),
        QStringLiteral("write to device") };
    // At most 60 characters of a missing line go into the failure message, which keeps long image
    // prefixes out of it.
    for (const QString &line : expected)
        QVERIFY2(log.contains(line), qPrintable(line.left(60)));
    // Only the relative order is checked, prefix before size and byte count before the write;
    // other lines may fall in between.
    QVERIFY(log.indexOf(expected.at(1)) < log.indexOf(expected.at(2)));
    QVERIFY(log.indexOf(expected.at(3)) < log.indexOf(expected.at(4)));
    // Right after the write, the upload waits for the pedal while the session keeps listening for
    // its reply.
    QCOMPARE(e.upload().status(), QStringLiteral("Uploading..."));
    QVERIFY(e.core().session().isListening());
    QVERIFY(e.upload().isAwaitingConfirmation());

    // The pedal stores the image and says so among its own messages.
    e.fixture.run(500);
    // The pedal's confirmation turns "Uploading..." into "Upload complete" and ends the wait.
    QCOMPARE(e.upload().status(), QStringLiteral("Upload complete"));
    // A confirmed upload also leaves an automatic request scheduled.
    QVERIFY(e.core().settings().isAutomaticRequestScheduled());
    QVERIFY(!e.upload().isAwaitingConfirmation());
    QCOMPARE(e.sim->pedal().imagesReceived(), 1);
    QCOMPARE(e.sim->pedal().effectImage(), bytes);
    // The bypass stays on after the pedal has stored the image.
    QVERIFY(e.sim->pedal().bypassed());
}

void TestUpload::bankUploadPutsBankCodeFirst_data()
{
    // The bank index given to the settings, paired with the code expected in the image's first
    // byte.
    QTest::addColumn<int>("bank");
    QTest::addColumn<QString>("code");
    QTest::newRow("Bank I") << 0 << QStringLiteral("0E");
    QTest::newRow("Bank II") << 1 << QStringLiteral("0F");
    QTest::newRow("Bank III") << 2 << QStringLiteral("10");
}

void TestUpload::bankUploadPutsBankCodeFirst()
{
    QFETCH(int, bank);
    QFETCH(QString, code);

    LinkedEditor e;
    e.state().setBankMode(true);
    e.core().settings().setBank(bank);
    e.select(Gain, QStringLiteral("Velvet Boost"));
    QByteArray expected = HexText::toBytes(catalogueImage(QStringLiteral("Velvet Boost")));
    // Only byte 0 changes: for "0F", toInt with base 16 gives 15, which replaces the catalogue's
    // first byte, and the rest goes as stored.
    expected[0] = char(code.toInt(nullptr, 16));

    e.clickUpload();

    QCOMPARE(e.writes(), (QList<QByteArray> { BypassOn, expected }));
    QCOMPARE(e.upload().bankCode(), code);
    // The logged prefix is the bank code plus hex characters 2 to 256 of the catalogue image, 2 +
    // 255 = 257 characters, the same length as in preset mode.
    QVERIFY(e.fixture.log().lines().contains(code + catalogueImage(QStringLiteral("Velvet Boost")).mid(2, 255)));
    e.fixture.run(500);
    // After 500 ms and one advance of the bridge, the pedal reports bank mode with the chosen
    // bank's number.
    e.sim->bridge().advance();
    QVERIFY(e.sim->pedal().bankMode());
    QCOMPARE(e.sim->pedal().bankOrPresetNumber(), bank);
}

void TestUpload::declinedUploadSendsNothing_data()
{
    QTest::addColumn<int>("answer");
    // Answers are stored as int and cast back to UserDialogs::Answer in the test; a closed
    // question declines just as "No" does.
    QTest::newRow("No") << int(UserDialogs::Answer::No);
    QTest::newRow("closed") << int(UserDialogs::Answer::Closed);
}

void TestUpload::declinedUploadSendsNothing()
{
    QFETCH(int, answer);
    LinkedEditor e;
    e.select(Gain, QStringLiteral("Velvet Boost"));
    const QString status = e.upload().status();
    // A queued answer for the single confirmation the upload asks.
    e.fixture.dialogs.confirmAnswers = { UserDialogs::Answer(answer) };

    e.clickUpload();

    QCOMPARE(e.fixture.dialogs.confirmations.size(), 1);
    QVERIFY(e.writes().isEmpty());
    QVERIFY(e.core().session().isListening());
    // Declining leaves the status as the selection set it; it never shows "Uploading...".
    QCOMPARE(e.upload().status(), status);
}

void TestUpload::impulseResponseUploadSendsMergedImage()
{
    LinkedEditor e;
    e.select(ImpulseResponse, QStringLiteral("Basic IR Loader"));
    // A merged image differs from the catalogue's in its impulse block;
    // any change shows that the merged one is what goes out.
    QString merged = catalogueImage(QStringLiteral("Basic IR Loader"));
    // Replaces the last 8 hex characters in place, so length and parity stay the same and only the
    // content differs.
    merged.replace(merged.size() - 8, 8, QStringLiteral("12345678"));
    e.core().impulseResponses().setImage(QStringLiteral("Basic IR Loader"), merged);

    e.clickUpload();

    QCOMPARE(e.writes(), (QList<QByteArray> { BypassOn, HexText::toBytes(merged) }));
    // The loader logs the merged image's size in bytes, half its hex length.
    QVERIFY(e.fixture.log().lines().contains(QStringLiteral("file content size: %1").arg(merged.size() / 2)));
    // No information box appears, because the merged image passes every check.
    QVERIFY(e.fixture.dialogs.informations.isEmpty());
}

void TestUpload::refusesIncompleteImages_data()
{
    QTest::addColumn<QString>("fault");
    // asks says whether the confirmation question comes before the refusal; with no effect
    // selected, the upload stops before asking.
    QTest::addColumn<bool>("asks");
    QTest::newRow("no effect selected") << QStringLiteral("none") << false;
    QTest::newRow("no impulse response loaded") << QStringLiteral("no ir") << true;
    QTest::newRow("impulse response of another effect") << QStringLiteral("other ir") << true;
    QTest::newRow("odd length") << QStringLiteral("odd") << true;
    QTest::newRow("not hexadecimal") << QStringLiteral("not hex") << true;
    QTest::newRow("image missing") << QStringLiteral("missing") << true;
}

void TestUpload::refusesIncompleteImages()
{
    QFETCH(QString, fault);
    QFETCH(bool, asks);

    LinkedEditor e;
    RunState &s = e.state();
    ImpulseResponseLoader &ir = e.core().impulseResponses();
    const QString irImage = catalogueImage(QStringLiteral("Basic IR Loader"));
    if (fault == QLatin1String("none")) {
        e.select(Gain, QStringLiteral("Velvet Boost"));
        // FX Bank mode clears the selection and leaves the button on.
        s.setSelectedEffectName(QString());
    } else if (fault == QLatin1String("missing")) {
        e.select(Gain, QStringLiteral("Velvet Boost"));
        s.setSelectedEffectName(QStringLiteral("Not In The Catalogue"));
    } else {
        // The "no ir" row only selects the effect and loads no image; the other rows load a faulty
        // or mismatched one.
        e.select(ImpulseResponse, QStringLiteral("Basic IR Loader"));
        if (fault == QLatin1String("other ir")) {
            ir.setImage(QStringLiteral("Zarp + IR Loader"), catalogueImage(QStringLiteral("Zarp + IR Loader")));
        } else if (fault == QLatin1String("odd")) {
            // Dropping one character leaves an odd number of hex digits, which cannot form whole
            // bytes.
            ir.setImage(QStringLiteral("Basic IR Loader"), irImage.left(irImage.size() - 1));
        } else if (fault == QLatin1String("not hex")) {
            QString damaged = irImage;
            // 'G' is not a hex digit; position 500 must lie inside the image, which this test
            // relies on.
            damaged[500] = QLatin1Char('G');
            ir.setImage(QStringLiteral("Basic IR Loader"), damaged);
        }
    }
    // The action is enabled in every row, so the refusal comes from the upload's own checks and
    // not from a disabled button.
    QVERIFY(e.core().actions().isEnabled(EditorActions::Upload));
    const QString status = e.upload().status();

    e.clickUpload();

    // Nothing at all goes out, not even the bypass message.
    QVERIFY(e.writes().isEmpty());
    QCOMPARE(e.fixture.dialogs.confirmations.size(), asks ? 1 : 0);
    // Every refusal explains itself in an information box.
    QVERIFY(!e.fixture.dialogs.informations.isEmpty());
    QVERIFY(e.core().session().isListening());
    QCOMPARE(e.upload().status(), status);
    QVERIFY(!e.fixture.log().contains(QStringLiteral("write to device")));
    // Waiting another 200 ms shows that no image arrives late either.
    e.fixture.run(200);
    QCOMPARE(e.sim->pedal().imagesReceived(), 0);
}

QTEST_MAIN(TestUpload)

void TestUpload::unconfirmedUploadSaysSo()
{
    LinkedEditor e;
    e.select(Gain, QStringLiteral("Velvet Boost"));
    // A silent pedal sends no confirmation back.
    e.sim->pedal().setSilent(true);
    e.clickUpload();
    e.fixture.run(500);
    // After 500 ms the confirmation limit has not yet passed, so the upload is still waiting.
    QCOMPARE(e.upload().status(), QStringLiteral("Uploading..."));
    QVERIFY(e.upload().isAwaitingConfirmation());
    // A further ConfirmationLimitMs, 500 ms plus the limit in all, ends the wait with a status and
    // an information box.
    e.fixture.run(UploadController::ConfirmationLimitMs);
    QCOMPARE(e.upload().status(), QStringLiteral("Status: upload not confirmed"));
    QCOMPARE(e.fixture.dialogs.informations,
        QStringList { QStringLiteral("The pedal did not confirm the upload. Check the connection, then upload the "
                                     "effect again.") });
    // The session goes on listening even after the timeout.
    QVERIFY(e.core().session().isListening());
}

#include "tst_upload.moc"
