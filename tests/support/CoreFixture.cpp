/*
 * Builds the editor's test surroundings: a temporary folder holding the Documents and tmp folders
 * that TestPlatform reports, and a virtual clock that the run helpers advance. CoreFixture builds
 * EditorCore over these and attaches a RecordedLog to its log.
 */
#include "CoreFixture.h"

#include <QDir>

RecordedLog::RecordedLog(DiagnosticLog &log)
{
    // Lines are kept in the order they are emitted. The connection ends when this RecordedLog is
    // destroyed, because it is the connection's context object.
    connect(&log, &DiagnosticLog::lineAdded, this, [this](const QString &text) { m_lines.append(text); });
}

FixtureBase::FixtureBase(std::vector<std::shared_ptr<UsbBackend>> b)
    : backends(std::move(b))
{
    platform.documents = QDir(dir.path()).filePath(QStringLiteral("Documents"));
    platform.temp = QDir(dir.path()).filePath(QStringLiteral("tmp"));
    QDir().mkpath(platform.documents);
    QDir().mkpath(platform.temp);
}

EditorCore::Options FixtureBase::testOptions()
{
    EditorCore::Options options;
    options.websiteBase = QStringLiteral("http://127.0.0.1:9");
    options.checkVersionAtStart = false;
    // Their own read-back and questions would change every wire and dialog
    // record; their tests turn them on.
    options.automaticBackups = false;
    options.askAboutUnstoredChanges = false;
    return options;
}

void FixtureBase::run(int ms)
{
    clock.advanceMs(ms);
}

bool FixtureBase::settle(int limitMs)
{
    return runUntil([this] { return !core().session().isBusy(); }, limitMs);
}

bool FixtureBase::runUntil(const std::function<bool()> &done, int limitMs)
{
    // The value is widened to qint64 before scaling to microseconds: 60000 ms becomes 60,000,000
    // µs.
    return clock.runUntil(done, qint64(limitMs) * 1000);
}

QString FixtureBase::settingsFolder() const
{
    return QDir(platform.documents).filePath(QStringLiteral("Tavrin/Strell X"));
}

CoreFixture::CoreFixture(std::vector<std::shared_ptr<UsbBackend>> b, const EditorCore::Options &options)
    : FixtureBase(std::move(b))
{
    m_core = std::make_unique<EditorCore>(clock, dialogs, platform, backends, options);
    m_log = std::make_unique<RecordedLog>(m_core->log());
}

// The log recorder goes first, before the core whose log it listens to.
CoreFixture::~CoreFixture()
{
    m_log.reset();
    m_core.reset();
}
