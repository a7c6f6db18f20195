#pragma once

#include "TestSupport.h"

#include "core/Platform.h"
#include "shell/EditorCore.h"
#include "sim/VirtualClock.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

// Records what the editor asks of the operating system; the documents and
// temporary folders lie in a fresh temporary folder.
class TestPlatform : public Platform
{
public:
    QString documentsFolder() const override { return documents; }
    QString tempFolder() const override { return temp; }
    QString executablePath() const override { return executable; }
    void openUrl(const QString &url) override { openedUrls.append(url); }
    bool runElevated(const QString &program, const QStringList &arguments) override
    {
        elevatedPrograms.append(program);
        elevatedArguments.append(arguments);
        return elevationSucceeds;
    }
    void quit() override { ++quitCalls; }

    QString documents, temp, executable = QStringLiteral("/opt/strellx/strellx-editor");
    QStringList openedUrls;
    QStringList elevatedPrograms;
    QList<QStringList> elevatedArguments;
    bool elevationSucceeds = true;
    int quitCalls = 0;
};

// Every line the diagnostic log gets, kept for the test to read.
class RecordedLog : public QObject
{
    Q_OBJECT
public:
    explicit RecordedLog(DiagnosticLog &log);
    const QStringList &lines() const { return m_lines; }
    int lineCount() const { return int(m_lines.size()); }
    bool contains(const QString &text) const { return m_lines.contains(text); }
    int indexOf(const QString &text, int from = 0) const { return int(m_lines.indexOf(text, from)); }
    void clear() { m_lines.clear(); }

private:
    QStringList m_lines;
};

// What every test run of the editor has: a virtual clock, recorded dialogs,
// a temporary documents folder, and the bridges the test gives it.
class FixtureBase
{
public:
    explicit FixtureBase(std::vector<std::shared_ptr<UsbBackend>> backends);
    virtual ~FixtureBase() = default;

    // The options of a test run: a web site that is not there, and no
    // version check a second after start unless the test asks for it.
    static EditorCore::Options testOptions();

    virtual EditorCore &core() = 0;

    // Lets `ms` of virtual time pass, with everything due on the way.
    void run(int ms);
    // Runs until no exchange with the pedal runs or waits (at most `limitMs`
    // of virtual time); false when one still does.
    bool settle(int limitMs = 60000);
    // Runs until `done` holds; false when it still does not after `limitMs`.
    bool runUntil(const std::function<bool()> &done, int limitMs = 60000);
    // Runs until the operation has ended.
    template <typename T> bool finish(QCoro::Task<T> &task, int limitMs = 60000)
    {
        return runUntil([&task] { return task.isReady(); }, limitMs);
    }

    QString settingsFolder() const;

    QTemporaryDir dir;
    VirtualClock clock;
    RecordingDialogs dialogs;
    TestPlatform platform;
    std::vector<std::shared_ptr<UsbBackend>> backends;
};

// The editor's core without a window.
class CoreFixture : public FixtureBase
{
public:
    explicit CoreFixture(
        std::vector<std::shared_ptr<UsbBackend>> backends = {}, const EditorCore::Options &options = testOptions());
    ~CoreFixture() override;

    EditorCore &core() override { return *m_core; }
    // The program start.
    void start() { m_core->start(); }

    RecordedLog &log() { return *m_log; }

private:
    std::unique_ptr<EditorCore> m_core;
    std::unique_ptr<RecordedLog> m_log;
};
