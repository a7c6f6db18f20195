// "Load IR": a WAV file's first samples merged into the selected
// impulse-response effect's image, which the upload then sends.
#include "support/CoreFixture.h"
#include "support/FakeBackend.h"

#include "catalogue/ResourceStore.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QtEndian>

namespace {

struct WavShape
{
    int bits = 24;
    int channels = 1;
    int samples = 1000;
    quint32 rate = 48000;
    bool listChunk = false; // a chunk between the RIFF header and "fmt "
};

// Sample i of the test signal as a signed 24-bit value; the first three are
// the byte patterns 56 34 12, 00 00 80 and FF FF 7F.
qint32 sample24(int i)
{
    switch (i) {
    case 0:
        return 0x123456;
    case 1:
        return -8388608;
    case 2:
        return 0x7FFFFF;
    default:
        return qint32((quint32(i) * 2654435761u) >> 8) - 8388608;
    }
}

QByteArray le(quint32 v, int bytes)
{
    QByteArray out;
    for (int k = 0; k < bytes; ++k)
        out += char((v >> (8 * k)) & 0xFF);
    return out;
}

QByteArray makeWav(const WavShape &shape)
{
    const int bytesPerSample = shape.bits / 8;
    QByteArray data;
    for (int i = 0; i < shape.samples; ++i) {
        for (int c = 0; c < shape.channels; ++c) {
            // Other channels carry a different signal, which must not be taken.
            const qint32 s = c == 0 ? sample24(i) : -sample24(i) / 2;
            if (shape.bits == 24)
                data += le(quint32(s), 3);
            else if (shape.bits == 32)
                data += le(quint32(s) << 8 | 0x5A, 4); // low byte dropped by the loader
            else if (shape.bits == 16)
                data += le(quint32(s >> 8), 2);
            else
                data += char(quint8((s >> 16) + 128));
        }
    }
    QByteArray fmt = le(1, 2) + le(quint32(shape.channels), 2) + le(shape.rate, 4)
        + le(shape.rate * shape.channels * bytesPerSample, 4) + le(quint32(shape.channels * bytesPerSample), 2)
        + le(quint32(shape.bits), 2);
    QByteArray body = "WAVE";
    if (shape.listChunk)
        body += "LIST" + le(6, 4) + QByteArray("INFOab");
    body += "fmt " + le(16, 4) + fmt + "data" + le(quint32(data.size()), 4) + data;
    return "RIFF" + le(quint32(body.size()), 4) + body;
}

// The words the pedal expects for the first `taps` samples, as sent by a
// 24-bit file (16-bit files lose their low byte).
QString expectedWords(int taps, int bits = 24)
{
    QString out;
    for (int i = 0; i < taps; ++i) {
        qint32 s = sample24(i);
        if (bits == 16)
            s = (s >> 8) * 256;
        out += QStringLiteral("%1").arg(quint32(s), 8, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString catalogueImage(const QString &effect)
{
    const std::optional<QByteArray> data = ResourceStore::load(format_resource_name(effect));
    return data ? splitResourceLines(*data).value(0) : QString();
}

struct IrRig
{
    IrRig()
        : backend(std::make_shared<FakeBackend>())
        , device(backend->add("FAKE0001"))
        , fixture({ backend })
    {
        fixture.start();
    }

    EditorCore &core() { return fixture.core(); }
    ImpulseResponseLoader &ir() { return core().impulseResponses(); }

    void select(const QString &effect)
    {
        core().state().setCurrentCategory(QStringLiteral("Impulse Response"));
        core().state().setSelectedEffectName(effect);
    }

    QString writeWav(const QByteArray &bytes, const QString &name = QStringLiteral("ir.wav"))
    {
        const QString path = QDir(fixture.dir.path()).filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    // "Load IR" with the dialog answered `path` (empty: cancelled).
    void load(const QString &path)
    {
        if (!path.isEmpty())
            fixture.dialogs.fileAnswers << path;
        ir().loadImpulseResponse();
    }

    // A merged image for "Basic IR Loader", loaded before the case at hand;
    // the dialogs and the log start afresh after it.
    QString loadEarlierImage()
    {
        select(QStringLiteral("Basic IR Loader"));
        load(writeWav(makeWav({}), QStringLiteral("earlier.wav")));
        fixture.dialogs.reset();
        fixture.log().clear();
        return ir().image();
    }

    std::shared_ptr<FakeBackend> backend;
    std::shared_ptr<FakeDevice> device;
    CoreFixture fixture;
};

} // namespace

class TestImpulseResponse : public QObject
{
    Q_OBJECT
private slots:
    void mergesIntoBasicIrLoader_data();
    void mergesIntoBasicIrLoader();
    void mirrowTakesTheFirst703Samples();
    void noEffectSelectedOnlyLogs();
    void effectWithoutImpulseResponse();
    void refusedFilesKeepTheImage_data();
    void refusedFilesKeepTheImage();
    void cancelledDialogDoesNothing();
    void uploadSendsTheMergedImage();
    void summaryOfA441kHzStereoFile();
    void dialogRemembersTheFolder();
};

void TestImpulseResponse::mergesIntoBasicIrLoader_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("listChunk");
    QTest::newRow("24-bit mono") << 24 << 1 << false;
    QTest::newRow("24-bit, chunk before fmt") << 24 << 1 << true;
    QTest::newRow("32-bit stereo") << 32 << 2 << false;
    QTest::newRow("16-bit mono") << 16 << 1 << false;
}

void TestImpulseResponse::mergesIntoBasicIrLoader()
{
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(bool, listChunk);
    IrRig rig;
    rig.select(QStringLiteral("Basic IR Loader"));
    const QByteArray wav = makeWav({ bits, channels, 1000, 48000, listChunk });
    const QString path = rig.writeWav(wav);
    rig.load(path);

    const QString image = catalogueImage(QStringLiteral("Basic IR Loader"));
    QVERIFY(image.size() > 7756);
    const QString merged = rig.ir().image();
    QCOMPARE(merged.size(), image.size());
    QCOMPARE(merged.left(460), image.left(460));
    QCOMPARE(merged.mid(460, 7296), expectedWords(912, bits));
    QCOMPARE(merged.mid(7756), image.mid(7756));
    if (bits != 16)
        QCOMPARE(merged.mid(460, 24), QStringLiteral("00123456FF800000007FFFFF"));
    QCOMPARE(rig.ir().effectName(), QStringLiteral("Basic IR Loader"));

    // The summary as it always was, then what the file holds and what of
    // it the effect uses.
    const QString details = channels == 1
        ? QStringLiteral("Channels: 1\r\nLength: 1000 samples (20.8 ms)\r\nUsed: the first 912 samples (19.0 ms)")
        : QStringLiteral("Channels: %1\r\nLength: 1000 samples per channel (20.8 ms)\r\n"
                         "Used: the first 912 samples (19.0 ms), from channel 1 only")
              .arg(channels);
    QCOMPARE(rig.fixture.dialogs.informations,
        QStringList { QStringLiteral("Selected file data:\r\nName: ir.wav\r\nSize: %1\r\nSample rate: 48000\r\n"
                                     "Bits per sample: %2\r\n")
                          .arg(wav.size())
                          .arg(bits)
            + details });
    QCOMPARE(rig.fixture.dialogs.fileDialogTitles.size(), 1);

    const QStringList log = rig.fixture.log().lines();
    // The file's header and size are logged, never its content.
    QCOMPARE(log.mid(0, 4),
        (QStringList { path, QStringLiteral("ir.wav"), QString::number(wav.size()), QStringLiteral("ID: RIFF") }));
    QVERIFY(!log.join(QString()).contains(QString::fromLatin1(wav.left(16).toHex().toUpper())));
    QVERIFY(log.contains(QStringLiteral("ID: RIFF")));
    QVERIFY(log.contains(QStringLiteral("Sample_Rate: 48000")));
    QVERIFY(log.contains(QStringLiteral("Bits_per_sample: %1").arg(bits)));
    QVERIFY(log.contains(QStringLiteral("irdata swapped endianess: ") + expectedWords(912, bits)));
    qsizetype irdata = 0;
    while (irdata < log.size() && !log.at(irdata).startsWith(QStringLiteral("irdata: ")))
        ++irdata;
    QVERIFY(irdata + 913 < log.size());
    // One line per converted word, between the taken data and the result.
    QCOMPARE(log.at(irdata + 1), expectedWords(1, bits));
    QCOMPARE(log.at(irdata + 912), expectedWords(912, bits).right(8));
    QVERIFY(log.at(irdata + 913).startsWith(QStringLiteral("irdata swapped endianess: ")));
    if (bits == 24 && channels == 1)
        QCOMPARE(log.at(irdata),
            QStringLiteral("irdata: ") + QString::fromLatin1(wav.mid(wav.size() - 3000, 2736).toHex().toUpper()));
    QCOMPARE(log.last(), merged);
}

void TestImpulseResponse::mirrowTakesTheFirst703Samples()
{
    IrRig rig;
    rig.select(QStringLiteral("Mirrow + IR Loader"));
    const QByteArray wav = makeWav({ 24, 1, 773 });
    rig.load(rig.writeWav(wav, QStringLiteral("short-773.wav")));

    const QString image = catalogueImage(QStringLiteral("Mirrow + IR Loader"));
    const QString merged = rig.ir().image();
    QCOMPARE(merged.size(), image.size());
    QCOMPARE(merged.left(724), image.left(724));
    QCOMPARE(merged.mid(724, 6348 - 724), expectedWords(703));
    QCOMPARE(merged.mid(6348), image.mid(6348));
    QCOMPARE(rig.ir().effectName(), QStringLiteral("Mirrow + IR Loader"));
    // All 773 samples are taken from the file, 703 of them converted.
    const QStringList log = rig.fixture.log().lines();
    QVERIFY(log.contains(QStringLiteral("irdata: ") + QString::fromLatin1(wav.right(773 * 3).toHex().toUpper())));
    QVERIFY(log.contains(QStringLiteral("irdata swapped endianess: ") + expectedWords(703)));
}

void TestImpulseResponse::noEffectSelectedOnlyLogs()
{
    IrRig rig;
    const QString earlier = rig.loadEarlierImage();
    QVERIFY(!earlier.isEmpty());
    rig.select(QString());
    const QByteArray wav = makeWav({});
    rig.load(rig.writeWav(wav));

    QVERIFY(rig.fixture.dialogs.informations.isEmpty());
    QCOMPARE(rig.ir().image(), earlier);
    QCOMPARE(rig.ir().effectName(), QStringLiteral("Basic IR Loader"));
    const QStringList log = rig.fixture.log().lines();
    QVERIFY(log.contains(QStringLiteral("ID: RIFF")));
    QCOMPARE(log.mid(log.size() - 2),
        (QStringList { QStringLiteral("irdata: "), QStringLiteral("irdata swapped endianess: ") }));
}

void TestImpulseResponse::effectWithoutImpulseResponse()
{
    IrRig rig;
    const QString earlier = rig.loadEarlierImage();
    QVERIFY(!earlier.isEmpty());
    rig.select(QStringLiteral("Velvet Boost"));
    rig.load(rig.writeWav(makeWav({})));

    QCOMPARE(rig.fixture.dialogs.informations.size(), 1);
    QVERIFY(rig.fixture.dialogs.informations.first().contains(QStringLiteral("takes no impulse response")));
    QVERIFY(rig.fixture.dialogs.informations.first().contains(QStringLiteral("Velvet Boost")));
    QCOMPARE(rig.ir().image(), earlier);
    QCOMPARE(rig.ir().effectName(), QStringLiteral("Basic IR Loader"));
}

void TestImpulseResponse::refusedFilesKeepTheImage_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("911 samples") << makeWav({ 24, 1, 911 }) << "911 samples";
    QTest::newRow("8-bit") << makeWav({ 8, 1, 1000 }) << "Unsupported";
    QTest::newRow("not a WAV file") << QByteArray("just some text, not audio") << "not a WAV file";
    QTest::newRow("empty") << QByteArray() << "not a WAV file";
    QByteArray cut = makeWav({});
    QTest::newRow("cut inside fmt") << cut.left(30) << "fmt";
}

void TestImpulseResponse::refusedFilesKeepTheImage()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    IrRig rig;
    rig.select(QStringLiteral("Basic IR Loader"));
    rig.load(rig.writeWav(makeWav({})));
    const QString good = rig.ir().image();
    QVERIFY(!good.isEmpty());
    rig.fixture.dialogs.reset();

    rig.load(rig.writeWav(file, QStringLiteral("bad.wav")));
    QCOMPARE(rig.ir().image(), good);
    QCOMPARE(rig.ir().effectName(), QStringLiteral("Basic IR Loader"));
    QCOMPARE(rig.fixture.dialogs.informations.size(), 1);
    const QString message = rig.fixture.dialogs.informations.first();
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY(!message.startsWith(QStringLiteral("Selected file data:")));
}

void TestImpulseResponse::cancelledDialogDoesNothing()
{
    IrRig rig;
    rig.select(QStringLiteral("Basic IR Loader"));
    rig.load(QString());
    QCOMPARE(rig.fixture.dialogs.fileDialogTitles.size(), 1);
    QVERIFY(rig.fixture.dialogs.informations.isEmpty());
    QVERIFY(rig.ir().image().isEmpty());
}

void TestImpulseResponse::uploadSendsTheMergedImage()
{
    IrRig rig;
    QCOMPARE(rig.core().transport().openBySerialNumber(QStringLiteral("FAKE0001")), FT_OK);
    rig.select(QStringLiteral("Basic IR Loader"));
    rig.load(rig.writeWav(makeWav({})));
    const QString merged = rig.ir().image();
    QVERIFY(!merged.isEmpty());
    rig.device->writes.clear();

    auto upload = rig.core().upload().upload();
    QVERIFY(rig.fixture.finish(upload));
    const QByteArray image = QByteArray::fromHex(merged.toLatin1());
    QVERIFY(!rig.device->writes.isEmpty());
    QCOMPARE(rig.device->writes.last().toHex().toUpper(), image.toHex().toUpper());
}

// A 10-second stereo file at 44.1 kHz: the summary says how long it is,
// that only the first 912 samples of its first channel are used, and that
// its rate is not the pedal's.
void TestImpulseResponse::summaryOfA441kHzStereoFile()
{
    IrRig rig;
    rig.select(QStringLiteral("Basic IR Loader"));
    const QByteArray wav = makeWav({ 24, 2, 441000, 44100 });
    rig.load(rig.writeWav(wav, QStringLiteral("room-44k.wav")));

    QCOMPARE(rig.fixture.dialogs.informations,
        QStringList { QStringLiteral("Selected file data:\r\nName: room-44k.wav\r\nSize: %1\r\n"
                                     "Sample rate: 44100\r\nBits per sample: 24\r\nChannels: 2\r\n"
                                     "Length: 441000 samples per channel (10.00 s)\r\n"
                                     "Used: the first 912 samples (20.7 ms), from channel 1 only\r\n"
                                     "Warning: 44100 Hz is not the pedal's 48000 Hz; the impulse response "
                                     "will not sound as recorded. Convert the file to 48 kHz.")
                          .arg(wav.size()) });
    // The samples are those of the first channel, as for any other file.
    QCOMPARE(rig.ir().image().mid(460, 7296), expectedWords(912));
}

// The open dialog starts where the last WAV file was chosen, in this run and
// the next; a folder that has gone since gives the documents folder again.
void TestImpulseResponse::dialogRemembersTheFolder()
{
    IrRig rig;
    rig.select(QStringLiteral("Basic IR Loader"));
    const QString documents = rig.fixture.platform.documentsFolder();
    QDir(rig.fixture.dir.path()).mkpath(QStringLiteral("irs/cabinets"));
    const QString folder = QDir(rig.fixture.dir.path()).filePath(QStringLiteral("irs/cabinets"));
    rig.load(rig.writeWav(makeWav({}), QStringLiteral("irs/cabinets/v30.wav")));
    rig.load(QString());
    QCOMPARE(rig.fixture.dialogs.fileDialogFolders, (QStringList { documents, folder }));

    // The next run, with the same settings folder.
    CoreFixture next;
    next.platform.documents = documents;
    next.start();
    next.core().impulseResponses().loadImpulseResponse();
    QCOMPARE(next.dialogs.fileDialogFolders, QStringList { folder });

    QVERIFY(QDir(folder).removeRecursively());
    rig.load(QString());
    QCOMPARE(rig.fixture.dialogs.fileDialogFolders.last(), documents);
}

QTEST_MAIN(TestImpulseResponse)
#include "tst_impulseresponse.moc"
