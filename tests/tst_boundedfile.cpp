// Reading user and settings files that may be anything: FIFOs and devices are
// refused before they can block or stream without end, sizes are checked
// against what is read rather than what the file reports.
#include "files/BoundedFile.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Make {
    Regular, // a file holding `content`
    LinkToFile, // a symlink to such a file
    Directory,
    Fifo, // no writer: opening it for reading would block
    Socket, // a listening UNIX socket
    LinkToZero, // a symlink to /dev/zero, which reports size 0 and never ends
    Missing,
    Dangling, // a symlink to a missing file
    Unreadable, // mode 000
    ProcFile, // /proc/self/status: reports size 0, holds more
};

} // namespace

Q_DECLARE_METATYPE(Make)

class TestBoundedFile : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data();
    void refusals();
};

void TestBoundedFile::refusals_data()
{
    QTest::addColumn<Make>("make");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("limit");
    // "%1" stands for the path; empty when the file is read.
    QTest::addColumn<QString>("readError");
    QTest::addColumn<QString>("openError");
    QTest::addColumn<bool>("regular"); // what the name leads to, links followed

    const qint64 k64 = 64 * 1024;
    const QByteArray atLimit(int(k64), 'a');
    const QString larger = QStringLiteral("\"%1\" is larger than 64 KiB");

    QTest::newRow("small file") << Make::Regular << QByteArray("PRESET") << k64 << QString() << QString() << true;
    QTest::newRow("empty file") << Make::Regular << QByteArray() << k64 << QString() << QString() << true;
    QTest::newRow("exactly the limit") << Make::Regular << atLimit << k64 << QString() << QString() << true;
    QTest::newRow("one byte over") << Make::Regular << atLimit + 'b' << k64 << larger << larger << true;
    QTest::newRow("link to a file") << Make::LinkToFile << QByteArray("YES") << k64 << QString() << QString() << true;

    const auto notRegular = [](const char *kind) {
        return QStringLiteral("\"%1\" is ") + QLatin1String(kind) + QStringLiteral(", not a regular file");
    };
    QTest::newRow("directory") << Make::Directory << QByteArray() << k64 << notRegular("a directory")
                               << notRegular("a directory") << false;
    QTest::newRow("FIFO without writer") << Make::Fifo << QByteArray() << k64 << notRegular("a FIFO")
                                         << notRegular("a FIFO") << false;
    QTest::newRow("UNIX socket") << Make::Socket << QByteArray() << k64 << notRegular("a socket")
                                 << notRegular("a socket") << false;
    QTest::newRow("link to /dev/zero") << Make::LinkToZero << QByteArray() << k64 << notRegular("a character device")
                                       << notRegular("a character device") << false;

    const QString missing = QStringLiteral("\"%1\" does not exist");
    QTest::newRow("missing") << Make::Missing << QByteArray() << k64 << missing << missing << false;
    QTest::newRow("dangling link") << Make::Dangling << QByteArray() << k64 << missing << missing << false;
    const QString denied = QStringLiteral("\"%1\" cannot be read: Permission denied");
    QTest::newRow("unreadable") << Make::Unreadable << QByteArray("x") << k64 << denied << denied << true;

    // Opening goes by the reported size (0 here); reading counts what comes.
    QTest::newRow("reports 0, holds more") << Make::ProcFile << QByteArray() << qint64(16)
                                           << QStringLiteral("\"%1\" is larger than 16 bytes") << QString() << true;
}

void TestBoundedFile::refusals()
{
    QFETCH(Make, make);
    QFETCH(QByteArray, content);
    QFETCH(qint64, limit);
    QFETCH(QString, readError);
    QFETCH(QString, openError);
    QFETCH(bool, regular);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Mode.txt"));
    const QString target = dir.filePath(QStringLiteral("target.txt"));
    const auto writeTo = [&content](const QString &name) {
        QFile f(name);
        return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
    };
    QLocalServer server;
    QString used = path;

    switch (make) {
    case Make::Regular:
        QVERIFY(writeTo(path));
        break;
    case Make::LinkToFile:
        QVERIFY(writeTo(target));
        QVERIFY(QFile::link(target, path));
        break;
    case Make::Directory:
        QVERIFY(QDir().mkdir(path));
        break;
    case Make::Fifo:
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case Make::Socket:
        QVERIFY2(server.listen(path), qPrintable(server.errorString()));
        break;
    case Make::LinkToZero:
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        break;
    case Make::Missing:
        break;
    case Make::Dangling:
        QVERIFY(QFile::link(target, path));
        break;
    case Make::Unreadable:
        if (::geteuid() == 0)
            QSKIP("root reads a file of mode 000");
        QVERIFY(writeTo(path));
        QVERIFY(QFile::setPermissions(path, {}));
        break;
    case Make::ProcFile:
        used = QStringLiteral("/proc/self/status");
        break;
    }

    // On this thread: a FIFO opened the blocking way would hang the test here.
    const BoundedFile::Contents read = BoundedFile::read(used, limit);
    QCOMPARE(read.error, readError.isEmpty() ? QString() : readError.arg(used));
    QCOMPARE(read.bytes, read.ok() ? content : QByteArray());

    const BoundedFile::Stream stream = BoundedFile::open(used, limit);
    QCOMPARE(stream.error, openError.isEmpty() ? QString() : openError.arg(used));
    QCOMPARE(stream.ok(), openError.isEmpty());
    if (stream.ok() && make != Make::ProcFile) {
        QCOMPARE(stream.size, qint64(content.size()));
        QVERIFY(!stream.file->isSequential());
        QCOMPARE(stream.file->readAll(), content);
    }
    QCOMPARE(BoundedFile::checkRegularFile(used), regular ? QString() : readError.arg(used));
}

QTEST_GUILESS_MAIN(TestBoundedFile)
#include "tst_boundedfile.moc"
