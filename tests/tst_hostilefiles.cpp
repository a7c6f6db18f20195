// Files that are not files: a FIFO nobody writes to, a socket, a folder, a
// link to /dev/zero. Picked as a preset or an impulse response, they are
// refused at once with a message naming them; standing in for a settings
// file, they are skipped with a log line and the start goes on with the
// defaults. Everything runs on the test's own thread, so anything that waited
// for a FIFO's writer or read /dev/zero to its end would hang the test.
#include "support/CoreFixture.h"

#include "updates/PreferenceFile.h"

#include <QDir>
#include <QLocalServer>
#include <QtTest>

#include <sys/stat.h>

namespace {

enum class Kind { Fifo, Socket, Folder, LinkToZero };

// Makes `path` into the kind asked for; the description BoundedFile gives.
QString make(Kind kind, const QString &path, std::unique_ptr<QLocalServer> &server)
{
    QDir().mkpath(QFileInfo(path).path());
    switch (kind) {
    case Kind::Fifo:
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
        return QStringLiteral("a FIFO");
    case Kind::Socket:
        server = std::make_unique<QLocalServer>();
        server->setSocketOptions(QLocalServer::UserAccessOption);
        server->listen(path);
        return QStringLiteral("a socket");
    case Kind::Folder:
        QDir().mkpath(path);
        return QStringLiteral("a directory");
    case Kind::LinkToZero:
        QFile::link(QStringLiteral("/dev/zero"), path);
        return QStringLiteral("a character device");
    }
    return QString();
}

void kinds()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("FIFO without writer") << Kind::Fifo;
    QTest::newRow("socket") << Kind::Socket;
    QTest::newRow("folder") << Kind::Folder;
    QTest::newRow("link to /dev/zero") << Kind::LinkToZero;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestHostileFiles : public QObject
{
    Q_OBJECT

private slots:
    void presetRefused_data() { kinds(); }
    void presetRefused();
    void impulseResponseRefused_data() { kinds(); }
    void impulseResponseRefused();
    void settingsFilesSkipped_data() { kinds(); }
    void settingsFilesSkipped();
};

void TestHostileFiles::presetRefused()
{
    QFETCH(Kind, kind);
    CoreFixture fx;
    fx.start();
    // The pedal's effect is open in the parameter window, as loading needs.
    RunState &s = fx.core().state();
    s.setSelectedEffectName(QStringLiteral("Velvet Boost"));
    s.setStoredEffectName(s.selectedEffectName());
    s.setStoredEffectNumber(5);
    s.setStoredEffectVersion(3);
    s.setStoredEffectSelected(true);
    QVERIFY(fx.core().parameters().open(s.selectedEffectName(), QStringLiteral("Velvet Boost v3")));
    std::unique_ptr<QLocalServer> server;
    const QString path = QDir(fx.dir.path()).filePath(QStringLiteral("preset.txt"));
    const QString what = make(kind, path, server);

    fx.dialogs.fileAnswers = { path };
    fx.core().presets().load();

    QCOMPARE(fx.dialogs.informations.size(), 1);
    const QString message = fx.dialogs.informations.first();
    QVERIFY2(message.contains(path) && message.contains(what), qPrintable(message));
    QVERIFY(!message.contains(QStringLiteral("File loaded successfully")));
}

void TestHostileFiles::impulseResponseRefused()
{
    QFETCH(Kind, kind);
    CoreFixture fx;
    fx.start();
    fx.core().state().setSelectedEffectName(QStringLiteral("Basic IR Loader"));
    std::unique_ptr<QLocalServer> server;
    const QString path = QDir(fx.dir.path()).filePath(QStringLiteral("ir.wav"));
    const QString what = make(kind, path, server);

    fx.dialogs.fileAnswers = { path };
    fx.core().impulseResponses().loadImpulseResponse();

    QCOMPARE(fx.dialogs.informations,
        QStringList { QStringLiteral("Error loading file: \"%1\" is %2, not a regular file").arg(path, what) });
    QVERIFY(fx.core().impulseResponses().image().isEmpty());
}

// Mode.txt, ShowMessageVersionAtStartup.txt, CheckVersionAtStartup.txt.
void TestHostileFiles::settingsFilesSkipped()
{
    QFETCH(Kind, kind);
    CoreFixture fx;
    std::unique_ptr<QLocalServer> servers[3];
    const QStringList names { QStringLiteral("Mode.txt"), PreferenceFile::name(),
        VersionCheck::startupCheckFileName() };
    QStringList whats;
    for (int i = 0; i < names.size(); ++i)
        whats << make(kind, QDir(fx.settingsFolder()).filePath(names.at(i)), servers[i]);
    fx.start();

    for (int i = 0; i < names.size(); ++i) {
        const QString line = names.at(i)
            + QStringLiteral(" ignored: \"%1\" is %2, not a regular file")
                  .arg(QDir(fx.settingsFolder()).filePath(names.at(i)), whats.at(i));
        QVERIFY2(fx.log().contains(line), qPrintable(fx.log().lines().join(QLatin1Char('\n'))));
    }
    // The defaults: preset mode, the update message shown, the check at start.
    QVERIFY(!fx.core().state().bankMode());
    QVERIFY(fx.core().versionCheck().showUpdateMessage());
    QVERIFY(fx.core().versionCheck().checksAtStart());
    QVERIFY(fx.dialogs.informations.isEmpty());
}

QTEST_GUILESS_MAIN(TestHostileFiles)
#include "tst_hostilefiles.moc"
