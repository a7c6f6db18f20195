// The build's translations/strellx-editor.ts: every text a user sees is
// there for translators, under its window or controller, with the editor's
// own English wording as the source string.

#include <QFile>
#include <QMultiHash>
#include <QTest>
#include <QXmlStreamReader>

#ifndef STRELLX_TS_FILE
#error "STRELLX_TS_FILE names the generated .ts file"
#endif

namespace {

// The text of an element as lupdate writes it: characters, with control
// characters such as a carriage return as <byte value="xd"/>.
QString readText(QXmlStreamReader &xml)
{
    QString text;
    // Reads until the end tag of the element it started in; end tags of nested byte elements do
    // not stop it. On an XML error it stops and returns the text read so far.
    while (xml.readNext() != QXmlStreamReader::EndElement || xml.name() == QLatin1String("byte")) {
        if (xml.hasError())
            break;
        if (xml.isCharacters())
            text += xml.text();
        else if (xml.isStartElement() && xml.name() == QLatin1String("byte"))
            text += QChar(xml.attributes().value(QLatin1String("value")).mid(1).toUInt(nullptr, 16));
    }
    return text;
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sourceStrings_data();
    void sourceStrings();
    void noTranslationYet();

private:
    // Several source strings can share a context, hence a multi-hash.
    QMultiHash<QString, QString> m_sources; // context -> source
    int m_unfinished = 0;
    int m_messages = 0;
};

void TestTranslations::initTestCase()
{
    // The path comes from the build, and the #error above stops the build when it is not defined.
    QFile file(QStringLiteral(STRELLX_TS_FILE));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // Each name element sets the context for the source elements that follow it.
        if (xml.name() == QLatin1String("name"))
            context = readText(xml);
        else if (xml.name() == QLatin1String("source")) {
            m_sources.insert(context, readText(xml));
            ++m_messages;
        } else if (xml.name() == QLatin1String("translation")
            && xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished"))
            ++m_unfinished;
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // The lower bound fails the run when the file read is nearly empty.
    QVERIFY(m_messages > 200);
}

void TestTranslations::sourceStrings_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    // Context and English source pairs; each must be found exactly, with the CRLF in one row
    // included.
    const char *rows[][2] = {
        { "MainWindow", "Strell X Editor" },
        { "MainWindow", "File" },
        { "MainWindow", "Load Configuration" },
        { "MainWindow", "Save Configuration" },
        { "MainWindow", "Load IR" },
        { "MainWindow", "Quit" },
        { "MainWindow", "Connection" },
        { "MainWindow", "Scan and Link" },
        { "MainWindow", "Unlink" },
        { "MainWindow", "Request Settings from Pedal" },
        { "MainWindow", "Upload Selected Effect" },
        { "MainWindow", "Get FX Stored on Pedal" },
        { "MainWindow", "Assign" },
        { "MainWindow", "Store Settings On Pedal" },
        { "MainWindow", "FX Bank" },
        { "MainWindow", "Bank III" },
        { "MainWindow", "Live OFF" },
        { "MainWindow", "Look" },
        { "MainWindow", "Channel" },
        { "MainWindow", "FX Bank Mode" },
        { "MainWindow", "Start Firmware Upgrade" },
        { "MainWindow", "Erase Settings" },
        { "MainWindow", "Editor Version: " },
        { "MainWindow", "Show Update Message" },
        { "MainWindow", "OMNI" },
        { "Catalogue", "Impulse Response" },
        { "PedalSettings", "Live ON" },
        { "PedalSettings", "Are you sure you want to delete all settings?" },
        { "PedalSettings", "Status: settings stored" },
        { "UploadController", "Upload the selected effect?" },
        { "UploadController", "Uploading..." },
        { "UploadController", "Upload complete" },
        { "ParameterModel", "Assign parameters?" },
        { "ParameterModel", "Preset Change" },
        { "ParameterModel", "Bank Select" },
        { "ParameterWindow", "FX Parameters" },
        { "ParameterWindow", "Bypass Toggle" },
        { "ParameterWindow", "Toggle the Reverse function for the current parameter" },
        { "ParameterWindow", "FS = footswitch short press - FL = footswitch long press - RMT = remote switch" },
        { "ParameterWindow", "Upload this effect to edit it on the pedal" },
        { "BootloaderEntry",
            "To enter Firmware Upgrade Mode keep B2(SAVE) button on the pedal pressed while clicking YES." },
        { "LinkController", "Connection to bootloader succeeded, ready for firmware upgrade" },
        { "LinkController", "Connection to bootloader failed" },
        { "LinkController", "No device found" },
        { "FirmwareFlasher", "Firmware Upgrade Complete, device will now restart" },
        { "FirmwareWindow", "Firmware Upgrade" },
        { "FirmwareWindow", "Upgrade Firmware" },
        { "DebugConsole", "Debug Console" },
        { "DebugConsole", "Save Log..." },
        { "StoredEffectController", "No effect found on pedal" },
        { "PedalMessages", "Memory Erased" },
        { "ImpulseResponseLoader", "Selected file data:\r\nName: " },
        { "ImpulseResponseLoader", "Wave Files (*.wav)" },
        { "EffectBrowser", "This effect is not available in Bank Mode" },
        { "NewVersionDialog", "New Version" },
    };
    // The row name is the source text, so a failing row names the missing string.
    for (const auto &row : rows)
        QTest::newRow(row[1]) << QString::fromUtf8(row[0]) << QString::fromUtf8(row[1]);
}

void TestTranslations::sourceStrings()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    // contains with a key and a value matches context and source together.
    QVERIFY2(m_sources.contains(context, source), qPrintable(context + QStringLiteral(": ") + source));
}

// No translation is shipped yet: every message waits for one.
void TestTranslations::noTranslationYet()
{
    // Equal counts mean one unfinished translation for each source string read.
    QCOMPARE(m_unfinished, m_messages);
}

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
