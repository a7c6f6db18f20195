// The version check against a small web site on the loopback address, the
// update-message preference, the New Version window and the updater launch.
#include "support/EditorFixture.h"

#include "shell/ui/Mnemonics.h"
#include "updates/VersionRequest.h"
#include "updates/ui/NewVersionDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QNetworkProxy>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// A web site that answers every request with one canned HTTP answer and
// records the request lines it got.
class CannedSite : public QObject
{
public:
    CannedSite()
    {
        // Listens on a loopback port the system picks; base() reports it, so runs never depend on
        // a fixed port.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, since one newConnection signal can stand for
            // several.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Data arrives in pieces and is gathered per socket until the blank line that
                    // ends the headers appears; only then is the request answered.
                    m_buffers[socket] += socket->readAll();
                    const QByteArray &request = m_buffers[socket];
                    if (!request.contains("\r\n\r\n"))
                        return;
                    // Only the request line is recorded, for example "GET
                    // /download/strellx/strell-x-version.php HTTP/1.1"; headers are not kept.
                    requestLines.append(QString::fromLatin1(request.left(request.indexOf("\r\n"))));
                    socket->write(m_answer);
                    // Disconnecting after the answer, together with the "Connection: close"
                    // header, ends each exchange, so the client never waits for more.
                    socket->disconnectFromHost();
                });
                // Each socket deletes itself once its connection has closed.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    void answer(int status, const QByteArray &reason, const QByteArray &body)
    {
        // Builds the complete response once, and every later request gets the same bytes;
        // answer(200, "OK", "1.7") gives the status line "HTTP/1.1 200 OK" and "Content-Length:
        // 3", so the client reads exactly three body bytes.
        m_answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: text/plain\r\n"
            + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

    // Request lines in the order they arrived; tests count them to tell whether a check reached
    // the site.
    QStringList requestLines;

private:
    QTcpServer m_server;
    QByteArray m_answer;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // "<missing>" marks an absent or unreadable file; startupPreference_data uses the same marker
    // for a file that is not to be created.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &content)
{
    // Creates the folder first, so a preference can be written before the editor's start has
    // created the settings folder.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Test options pointed at the given site; the check at start is scheduled only when checkAtStart
// is true.
EditorCore::Options site(const QString &base, bool checkAtStart = false)
{
    EditorCore::Options options = EditorFixture::testOptions();
    options.websiteBase = base;
    options.checkVersionAtStart = checkAtStart;
    return options;
}

template <typename T> T *dialogControl(EditorFixture &fx, const char *name)
{
    // Looks up a control by object name in the New Version window; a wrong name gives nullptr.
    return fx.app->newVersionDialog()->findChild<T *>(QString::fromLatin1(name));
}

// The question asked before the updater runs; every updater row expects it exactly once.
const QString Confirmation
    = QStringLiteral("This action will update the STRELL X Editor to the latest version. Do you want to continue?");

} // namespace

class TestVersionCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void check_data();
    void check();
    void siteUnreachable();
    void startupCheckItem();
    void startupPreference_data();
    void startupPreference();
    void showUpdateMessageItem();
    void dontShowAgainBox();
    void preferenceNeverRecreated();
    void launchUpdater_data();
    void launchUpdater();
    void updaterPathsStayWholeArguments();
    void updateOpensDownloadPage();
    void webPages();
};

void TestVersionCheck::initTestCase()
{
    // The loopback site must be reached directly, whatever proxy the machine has.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

void TestVersionCheck::check_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reason");
    QTest::addColumn<QByteArray>("body");
    // menuText is the caption of the New Version menu item after a check; a caption that contains
    // "unknown" marks a failed check.
    QTest::addColumn<QString>("menuText");
    QTest::addColumn<bool>("newer");
    // What a check the user asked for says in a box (a newer version opens
    // the New Version window instead).
    QTest::addColumn<QString>("userMessage");

    const QString unknown = QStringLiteral("New version available: unknown (the site's answer is not a version)");
    const QString notVersion = QStringLiteral(
        "The web site's answer is not a version number, so the editor cannot tell whether an update exists.");
    const QString upToDate = QStringLiteral("The Strell X Editor is up to date (version 1.6).");

    QTest::newRow("newer") << 200 << QByteArray("OK") << QByteArray("1.7") << "New version available: 1.7" << true
                           << QString();
    QTest::newRow("same") << 200 << QByteArray("OK") << QByteArray("1.6") << "No update available" << false << upToDate;
    QTest::newRow("same with trailing zero")
        << 200 << QByteArray("OK") << QByteArray("1.6.0") << "No update available" << false << upToDate;
    // Number by number: 1.5.9 is older than 1.6, though 159 > 16.
    QTest::newRow("older, more numbers") << 200 << QByteArray("OK") << QByteArray("1.5.9") << "No update available"
                                         << false << upToDate;
    QTest::newRow("patch release") << 200 << QByteArray("OK") << QByteArray("1.6.1") << "New version available: 1.6.1"
                                   << true << QString();
    QTest::newRow("two-digit minor") << 200 << QByteArray("OK") << QByteArray("1.10") << "New version available: 1.10"
                                     << true << QString();
    QTest::newRow("trailing line end") << 200 << QByteArray("OK") << QByteArray("1.7\r\n")
                                       << "New version available: 1.7" << true << QString();
    // A 404 body is ignored, so its page is never read as a version.
    QTest::newRow("not found") << 404 << QByteArray("Not Found") << QByteArray("<html>gone</html>")
                               << "New version available: unknown (the site answered Not Found)" << false
                               << "Error: Not Found";
    // The status decides before the body: even a valid "1.7" behind a 500 answer yields no newer
    // version.
    QTest::newRow("server error") << 500 << QByteArray("Internal Server Error") << QByteArray("1.7")
                                  << "New version available: unknown (the site answered Internal Server Error)" << false
                                  << "Error: Internal Server Error";
    QTest::newRow("notice instead of a version")
        << 200 << QByteArray("OK") << QByteArray("Version info not available") << unknown << false << notVersion;
    // An empty body counts as not a version, just like the notice text.
    QTest::newRow("empty body") << 200 << QByteArray("OK") << QByteArray() << unknown << false << notVersion;
    QTest::newRow("html page") << 200 << QByteArray("OK") << QByteArray("<html><body>1.7</body></html>") << unknown
                               << false << notVersion;
}

void TestVersionCheck::check()
{
    QFETCH(int, status);
    QFETCH(QByteArray, reason);
    QFETCH(QByteArray, body);
    QFETCH(QString, menuText);
    QFETCH(bool, newer);
    QFETCH(QString, userMessage);
    // Failure is read from the caption, since only the failed rows contain "unknown".
    const bool failed = menuText.contains(QStringLiteral("unknown"));

    CannedSite canned;
    canned.answer(status, reason, body);
    EditorFixture fx({}, site(canned.base(), true));
    fx.start();
    VersionCheck &check = fx.core().versionCheck();
    // Start only schedules the check, and Update Now stays disabled until a newer version is
    // known.
    QVERIFY(check.isCheckScheduled());
    QCOMPARE(check.currentVersion(), QStringLiteral("1.6"));
    QVERIFY(check.showUpdateMessage());
    QVERIFY(!fx.action("menuUpdateNow")->isEnabled());

    // The check a moment after start: whatever comes back, no box.
    QAction *newVersion = fx.action("menuNewAppVersion");
    QSignalSpy finished(&check, &VersionCheck::checkFinished);
    // Moving the fixture's clock by the start delay fires the scheduled check, but the network
    // reply still arrives asynchronously; hence QTRY_COMPARE.
    fx.run(VersionCheck::StartDelayMs);
    QVERIFY(!check.isCheckScheduled());
    QTRY_COMPARE(finished.size(), 1);

    // Exactly one request, for the fixed version path below the site's base.
    QCOMPARE(canned.requestLines, QStringList { "GET /download/strellx/strell-x-version.php HTTP/1.1" });
    QCOMPARE(newVersion->text(), menuText);
    QCOMPARE(fx.action("menuUpdateNow")->isEnabled(), newer);
    QCOMPARE(fx.app->newVersionDialog()->isVisible(), newer);
    QCOMPARE(fx.dialogs.informations, QStringList());
    // A failure shows on the status label and in the log; otherwise the label holds just "Status:
    // ".
    QCOMPARE(fx.control<QLabel>("lblStatus")->text(),
        failed ? QStringLiteral("Status: update check failed") : QStringLiteral("Status: "));
    // The log carries the same wording the box would show for a requested check.
    if (failed)
        QVERIFY(fx.log().contains(userMessage));
    if (status == 200) {
        // The answer is kept and logged whole, line end and all.
        QCOMPARE(check.newVersion(), QString::fromUtf8(body));
        QVERIFY(fx.log().contains(QStringLiteral("currentAppVersion: 1.6")));
        QVERIFY(fx.log().contains(QStringLiteral("newAppVersion: ") + QString::fromUtf8(body)));
    } else {
        QCOMPARE(check.newVersion(), QString());
    }
    if (newer) {
        QCOMPARE(dialogControl<QLabel>(fx, "Label1")->text(),
            QStringLiteral("A new version of the Strell X Editor is available"));
        QCOMPARE(dialogControl<QLabel>(fx, "Label2")->text(),
            QStringLiteral("Your version: 1.6     New version: ") + menuText.section(' ', 3));
    }

    // Asked from the Info menu, the same answer is told.
    fx.app->newVersionDialog()->hide();
    // The window was hidden just before, so its visibility afterwards reflects this second check
    // alone; the site gets a second request.
    fx.action("menuCheckNow")->trigger();
    QTRY_COMPARE(finished.size(), 2);
    QCOMPARE(canned.requestLines.size(), 2);
    QCOMPARE(newVersion->text(), menuText);
    // A check the user asked for reports its result in a box, unless a newer version opens the
    // window instead; userMessage is empty for those rows.
    QCOMPARE(fx.dialogs.informations, userMessage.isEmpty() ? QStringList() : QStringList { userMessage });
    QCOMPARE(fx.app->newVersionDialog()->isVisible(), newer);
}

void TestVersionCheck::siteUnreachable()
{
    // A port nobody listens on: the check ends with a message, not a hang.
    QTcpServer closed;
    // Listening and then closing again yields a loopback port that nothing listens on afterwards,
    // so the connection is refused instead of timing out.
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();

    EditorFixture fx({}, site(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    fx.start();
    fx.action("menuCheckNow")->trigger();
    QTRY_VERIFY(!fx.dialogs.informations.isEmpty());
    // Exactly one box, whose text starts with the fixed prefix followed by the network error.
    QCOMPARE(fx.dialogs.informations.size(), 1);
    QVERIFY2(fx.dialogs.informations.first().startsWith(QStringLiteral("Cannot check for a new editor version: ")),
        qPrintable(fx.dialogs.informations.first()));
    // An unreachable site gets its own caption, distinct from the one for a status answer.
    QCOMPARE(fx.action("menuNewAppVersion")->text(),
        QStringLiteral("New version available: unknown (the site could not be reached)"));
    QVERIFY(!fx.action("menuUpdateNow")->isEnabled());
    QVERIFY(!fx.app->newVersionDialog()->isVisible());

    // The request itself says why, without a status.
    const auto answerOf = [](const QString &address) {
        // Each call builds its own request, waits up to QSignalSpy's default timeout for finished,
        // and reads the WebAnswer from the signal's first argument.
        VersionRequest request(address);
        QSignalSpy spy(&request, &VersionRequest::finished);
        request.start();
        // No signal at all fails the checks below.
        return spy.wait() ? spy.first().first().value<WebAnswer>() : WebAnswer { true };
    };
    const WebAnswer answer = answerOf(QStringLiteral("http://127.0.0.1:%1/x").arg(port));
    QVERIFY(!answer.answered);
    QVERIFY(!answer.failure.isEmpty());
    // A text that is not an address also ends with answered false, rather than with no signal.
    QVERIFY(!answerOf(QStringLiteral("not an address")).answered);
}

// The check at start can be turned off; the choice is kept for the next start.
void TestVersionCheck::startupCheckItem()
{
    CannedSite canned;
    // This site would report a newer version, so any check that ran would show in the caption.
    canned.answer(200, "OK", "1.7");
    const QString name = QStringLiteral("CheckVersionAtStartup.txt");
    {
        EditorFixture fx({}, site(canned.base(), true));
        fx.start();
        QAction *item = fx.action("menuCheckAtStart");
        // The caption as shown, its Alt key marked.
        QCOMPARE(item->text(), QStringLiteral("Check &for New Version at Start"));
        // shownText drops the "&" that marks the Alt key.
        QCOMPARE(Mnemonics::shownText(item->text()), QStringLiteral("Check for New Version at Start"));
        QVERIFY(item->isChecked());
        QVERIFY(fx.core().versionCheck().isCheckScheduled());
        // Each toggle rewrites CheckVersionAtStartup.txt at once, with "NO" or "YES".
        item->trigger();
        QVERIFY(!item->isChecked());
        QCOMPARE(readFile(QDir(fx.settingsFolder()).filePath(name)), QByteArray("NO"));
        item->trigger();
        QCOMPARE(readFile(QDir(fx.settingsFolder()).filePath(name)), QByteArray("YES"));
    }
    // A start that finds "NO" asks nobody.
    EditorFixture fx({}, site(canned.base(), true));
    // The preference is written before start, so start reads "NO".
    writeFile(QDir(fx.settingsFolder()).filePath(name), "NO");
    fx.start();
    QVERIFY(!fx.action("menuCheckAtStart")->isChecked());
    QVERIFY(!fx.core().versionCheck().isCheckScheduled());
    // Twice the start delay gives ample time, yet the caption stays bare and the site sees no
    // request.
    fx.run(VersionCheck::StartDelayMs * 2);
    QCOMPARE(fx.action("menuNewAppVersion")->text(), QStringLiteral("New version available:"));
    QVERIFY(canned.requestLines.isEmpty());
}

void TestVersionCheck::startupPreference_data()
{
    QTest::addColumn<QByteArray>("content"); // "<missing>": no file
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("windowShown");
    QTest::addColumn<QByteArray>("fileAfter");

    // A missing file is created at start, holding "YES".
    QTest::newRow("missing") << QByteArray("<missing>") << true << true << QByteArray("YES");
    QTest::newRow("YES") << QByteArray("YES") << true << true << QByteArray("YES");
    QTest::newRow("NO") << QByteArray("NO") << false << false << QByteArray("NO");
    // Only the exact bytes "NO" turn the message off; "no" and "NO\n" count as showing it, and
    // start leaves such files as they are.
    QTest::newRow("lower case") << QByteArray("no") << true << true << QByteArray("no");
    QTest::newRow("NO with line end") << QByteArray("NO\n") << true << true << QByteArray("NO\n");
}

void TestVersionCheck::startupPreference()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, checked);
    QFETCH(bool, windowShown);
    QFETCH(QByteArray, fileAfter);

    CannedSite canned;
    canned.answer(200, "OK", "1.7");
    EditorFixture fx({}, site(canned.base(), true));
    const QString path = QDir(fx.settingsFolder()).filePath(QStringLiteral("ShowMessageVersionAtStartup.txt"));
    if (content != "<missing>")
        writeFile(path, content);
    fx.start();
    QCOMPARE(fx.action("menuShowUpdateMsg")->isChecked(), checked);
    QCOMPARE(readFile(path), fileAfter);

    // The check at start runs in every row; the preference decides only whether the window opens,
    // not the caption or Update Now.
    fx.run(VersionCheck::StartDelayMs);
    QTRY_COMPARE(fx.action("menuNewAppVersion")->text(), QStringLiteral("New version available: 1.7"));
    QVERIFY(fx.action("menuUpdateNow")->isEnabled());
    QCOMPARE(fx.app->newVersionDialog()->isVisible(), windowShown);
}

void TestVersionCheck::showUpdateMessageItem()
{
    EditorFixture fx;
    fx.start();
    QAction *item = fx.action("menuShowUpdateMsg");
    const QString path = QDir(fx.settingsFolder()).filePath(QStringLiteral("ShowMessageVersionAtStartup.txt"));
    // Start has already created the file with "YES".
    QCOMPARE(readFile(path), QByteArray("YES"));

    item->trigger(); // unchecks
    QVERIFY(!item->isChecked());
    QCOMPARE(readFile(path), QByteArray("NO"));
    QVERIFY(fx.core().versionCheck().showUpdateMessage()); // the running program keeps its choice

    item->trigger();
    QCOMPARE(readFile(path), QByteArray("YES"));
}

void TestVersionCheck::dontShowAgainBox()
{
    EditorFixture fx;
    fx.start();
    const QString path = QDir(fx.settingsFolder()).filePath(QStringLiteral("ShowMessageVersionAtStartup.txt"));
    QCheckBox *box = dialogControl<QCheckBox>(fx, "CheckBox1");
    QCOMPARE(box->text(), QStringLiteral("Don't Show This Message Again"));

    // Ticking writes "NO", unticking writes nothing back, so the file keeps "NO".
    box->click();
    QVERIFY(box->isChecked());
    QCOMPARE(readFile(path), QByteArray("NO"));
    box->click();
    QVERIFY(!box->isChecked());
    QCOMPARE(readFile(path), QByteArray("NO"));
    // The box changes only the file; the running check still shows update messages.
    QVERIFY(fx.core().versionCheck().showUpdateMessage());
}

void TestVersionCheck::preferenceNeverRecreated()
{
    // Only the program start creates the file; later choices only replace it.
    EditorFixture fx;
    fx.start();
    const QString path = QDir(fx.settingsFolder()).filePath(QStringLiteral("ShowMessageVersionAtStartup.txt"));
    // The file is removed after start; neither the menu item nor the window's box writes a new
    // one, and no box appears.
    QVERIFY(QFile::remove(path));
    fx.action("menuShowUpdateMsg")->trigger();
    dialogControl<QCheckBox>(fx, "CheckBox1")->click();
    QVERIFY(!QFile::exists(path));
    QVERIFY(fx.dialogs.informations.isEmpty());
}

void TestVersionCheck::launchUpdater_data()
{
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<int>("answer"); // UserDialogs::Answer
    QTest::addColumn<bool>("elevationSucceeds");
    // launched means the editor asked to run the updater elevated, whether or not elevation then
    // succeeded.
    QTest::addColumn<bool>("launched");
    QTest::addColumn<QStringList>("messages");

    const int yes = int(UserDialogs::Answer::Yes), no = int(UserDialogs::Answer::No),
              closed = int(UserDialogs::Answer::Closed);
    const QStringList failed { "Failed to launch updater. Please run as administrator." };
    QTest::newRow("window, yes") << false << yes << true << true << QStringList();
    // Refused elevation still counts as launched, but ends in the run-as-administrator message.
    QTest::newRow("window, elevation refused") << false << yes << false << true << failed;
    QTest::newRow("window, no") << false << no << true << false << QStringList();
    // A closed question declines, just as "No" does.
    QTest::newRow("window, question closed") << false << closed << true << false << QStringList();
    QTest::newRow("menu, yes") << true << yes << true << true << QStringList();
    QTest::newRow("menu, elevation refused") << true << yes << false << true << failed;
    QTest::newRow("menu, no") << true << no << true << false << QStringList();
}

// Where the maker ships an updater program (not on Linux).
void TestVersionCheck::launchUpdater()
{
    QFETCH(bool, fromMenu);
    QFETCH(int, answer);
    QFETCH(bool, elevationSucceeds);
    QFETCH(bool, launched);
    QFETCH(QStringList, messages);

    CannedSite canned;
    canned.answer(200, "OK", "1.7");
    EditorCore::Options options = site(canned.base(), true);
    options.updateMethod = VersionCheck::UpdateMethod::Updater;
    EditorFixture fx({}, options);
    fx.start();
    fx.run(VersionCheck::StartDelayMs);
    // Update Now is enabled only once the site's "1.7" is known to be newer than 1.6.
    QTRY_VERIFY(fx.action("menuUpdateNow")->isEnabled());
    fx.platform.elevationSucceeds = elevationSucceeds;
    fx.dialogs.confirmAnswers = { UserDialogs::Answer(answer) };
    if (fromMenu)
        fx.action("menuUpdateNow")->trigger();
    else
        dialogControl<QPushButton>(fx, "btnLaunchUpdate")->click();

    QCOMPARE(fx.dialogs.confirmations, QStringList { Confirmation });
    QCOMPARE(fx.dialogs.informations, messages);
    // Listed before the checks below: a declined or refused update leaves no folder in temp.
    const QStringList leftInTemp = QDir(fx.platform.temp).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (!launched) {
        QVERIFY(fx.platform.elevatedPrograms.isEmpty());
        QCOMPARE(fx.platform.quitCalls, 0);
        QVERIFY(leftInTemp.isEmpty());
        return;
    }
    // The updater comes from the folder of the editor's executable, under its own file name.
    QCOMPARE(fx.platform.elevatedPrograms, QStringList { "/opt/strellx/STRELL_X_Win_Updater.exe" });
    QCOMPARE(fx.platform.elevatedArguments.size(), 1);
    const QStringList arguments = fx.platform.elevatedArguments.first();
    // Two arguments: the downloaded package, then the editor's executable path.
    QCOMPARE(arguments.size(), 2);
    QCOMPARE(arguments.at(1), QStringLiteral("/opt/strellx/strellx-editor"));
    // The package goes into a folder made for this run, readable by its
    // owner only, never a fixed name in the shared folder.
    const QFileInfo package(arguments.at(0));
    QCOMPARE(package.fileName(), QStringLiteral("STRELL_X_Editor_Update.exe"));
    // 15 is the length of "strellx-update-"; the rest of the folder name varies per run.
    QCOMPARE(package.dir().dirName().left(15), QStringLiteral("strellx-update-"));
    // The package folder sits directly inside temp, not deeper.
    QCOMPARE(QFileInfo(package.dir().absolutePath()).dir().absolutePath(), QDir(fx.platform.temp).absolutePath());
    if (!elevationSucceeds) {
        // Refused: the editor stays, and the folder goes.
        QCOMPARE(fx.platform.quitCalls, 0);
        QVERIFY(leftInTemp.isEmpty());
        return;
    }
    // 0x0077 covers QFileDevice's group and other permission bits, none of which may be set on the
    // package folder.
    QCOMPARE(QFileInfo(package.dir().absolutePath()).permissions() & 0x0077, QFileDevice::Permissions());
    // The updater works on after the editor has ended.
    QCOMPARE(fx.platform.quitCalls, 1);
}

void TestVersionCheck::updaterPathsStayWholeArguments()
{
    // Blanks and quotes in the folders must neither split a path nor add an
    // argument of their own.
    EditorCore::Options options = EditorFixture::testOptions();
    options.updateMethod = VersionCheck::UpdateMethod::Updater;
    EditorFixture fx({}, options);
    // An executable path that holds blanks, quotes and an ampersand.
    fx.platform.executable = QStringLiteral("/home/a b/My \"Editor\" & co/strellx-editor");
    // A temp folder whose name holds quotes and a word that looks like an option.
    fx.platform.temp = QDir(fx.dir.path()).filePath(QStringLiteral("x\" --evil \"y"));
    QVERIFY(QDir().mkpath(fx.platform.temp));
    fx.start();
    // Called directly: reaching the launch needs no site and no check.
    fx.core().versionCheck().launchUpdate();
    // The updater path keeps the executable's folder exactly, quotes and all.
    QCOMPARE(fx.platform.elevatedPrograms, QStringList { "/home/a b/My \"Editor\" & co/STRELL_X_Win_Updater.exe" });
    const QStringList arguments = fx.platform.elevatedArguments.first();
    QVERIFY2(
        arguments.at(0).startsWith(fx.platform.temp + QStringLiteral("/strellx-update-")), qPrintable(arguments.at(0)));
    QCOMPARE(arguments.at(1), QStringLiteral("/home/a b/My \"Editor\" & co/strellx-editor"));
}

// On Linux the package tools install updates: "Update Now" opens the
// download page and the editor goes on.
void TestVersionCheck::updateOpensDownloadPage()
{
    CannedSite canned;
    canned.answer(200, "OK", "1.7");
    EditorCore::Options options = site(canned.base(), true);
    options.updateMethod = VersionCheck::UpdateMethod::DownloadPage;
    EditorFixture fx({}, options);
    fx.start();
    // Update Now is disabled until a check finds a newer version, as it is with the updater.
    QVERIFY(!fx.action("menuUpdateNow")->isEnabled());
    fx.run(VersionCheck::StartDelayMs);
    QTRY_VERIFY(fx.action("menuUpdateNow")->isEnabled());

    fx.action("menuUpdateNow")->trigger();
    // The menu item and the window's button each open the page once, giving two entries.
    dialogControl<QPushButton>(fx, "btnLaunchUpdate")->click();
    const QString page = canned.base() + QStringLiteral("/download/strellx/");
    // The page is the site's base plus "/download/strellx/".
    QCOMPARE(fx.platform.openedUrls, (QStringList { page, page }));
    // No question, no elevation and no quit: the editor keeps running.
    QVERIFY(fx.dialogs.confirmations.isEmpty());
    QVERIFY(fx.dialogs.informations.isEmpty());
    QVERIFY(fx.platform.elevatedPrograms.isEmpty());
    QCOMPARE(fx.platform.quitCalls, 0);
    QVERIFY(fx.log().contains(QStringLiteral("opening the download page ") + page));
}

void TestVersionCheck::webPages()
{
    // No check at start, so nothing is requested from this address; only the two pages are opened.
    EditorFixture fx({}, site(QStringLiteral("https://site.example")));
    fx.start();
    fx.action("menuSupport")->trigger();
    // The window's button works even while the window is hidden.
    dialogControl<QPushButton>(fx, "btnSeeWhatsNew")->click();
    QCOMPARE(fx.platform.openedUrls,
        (QStringList {
            "https://site.example/contact-us/", "https://site.example/download/strellx/update/whatsnew.html" }));
}

QTEST_MAIN(TestVersionCheck)
#include "tst_versioncheck.moc"
