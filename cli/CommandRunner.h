#pragma once

#include "CliRequest.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

class CliDialogs;
class Console;
class EditorCore;

// Runs one command of the command line on the editor's core, as the editor's
// windows would drive it: links the pedal with Scan and Link, lets the
// controllers do the work and waits for them, then tells how it went. Every
// command ends in an exit code (ExitCode); a failure's reason is printed on
// one line, the other texts the core showed as notes.
class CommandRunner : public QObject
{
    Q_OBJECT
public:
    CommandRunner(
        EditorCore &core, CliDialogs &dialogs, Console &console, const CliRequest &request, QObject *parent = nullptr);

    // The core's state at the start of a run, without the editor's settings
    // folder, run log or version check.
    void prepareCore();

    QCoro::Task<int> run();

    // Commands that need no pedal.
    static int listCatalogue(Console &console);

private:
    QCoro::Task<int> identify();
    QCoro::Task<int> settings();
    QCoro::Task<int> set();
    QCoro::Task<int> upload();
    QCoro::Task<int> presetSave();
    QCoro::Task<int> presetLoad();
    QCoro::Task<int> irLoad();
    QCoro::Task<int> eepromRead();
    QCoro::Task<int> eepromErase();
    QCoro::Task<int> flash();

    // Scan and Link in normal mode: 0 once the pedal has said which effect
    // it holds, otherwise the exit code after the reason is printed.
    QCoro::Task<int> linkPedal();
    // The same, and the pedal runs firmware the editor works with.
    QCoro::Task<int> linkCurrentPedal();
    // The same, and the pedal's settings have been read back into the model.
    QCoro::Task<int> linkWithSettings();
    // Selects the effect of `category` and `row` as a click on the lists does
    // (after choosing preset or FX bank mode); 0 or the exit code.
    int selectEffect(int category, int row, const QString &name);
    // Upload Selected Effect (an image of `bytes` bytes) and the pedal's
    // confirmation.
    QCoro::Task<int> uploadSelected(const QString &name, int bytes);
    // The content of the EEPROM asked for, with a bar; nullopt after the
    // reason is printed.
    QCoro::Task<std::optional<QByteArray>> readEeprom();
    // Until the line is free: whatever the controllers queued has gone out.
    QCoro::Task<> waitUntilIdle();

    // Prints the notes and the reason; returns `code`.
    int fail(int code, const QString &reason);
    // Prints the notes; returns ExitCode::Ok.
    int done();
    // The texts the core showed that the command has not said otherwise.
    void printNotes();
    // Texts the core showed that the command says in its own words.
    void consume(const QString &text) { m_consumed << text; }
    void consumePrefix(const QString &prefix) { m_consumedPrefixes << prefix; }
    // The last text the core showed and nobody has said yet, now said (as
    // the reason of a failure).
    QString lastMessage();
    // A text of the core without the advice that only makes sense in the
    // editor's windows ("click Upgrade Firmware", "Scan and Link").
    static QString withoutWindowAdvice(const QString &text);

    static QString bankName(int bank);
    QString uploadTarget() const;

    EditorCore &m_core;
    CliDialogs &m_dialogs;
    Console &m_console;
    CliRequest m_request;
    QStringList m_consumed;
    QStringList m_consumedPrefixes;
    // Added to the reason when the pedal does not answer the link.
    QString m_linkHint;

    bool m_answered = false;
    int m_effectNumber = 0;
    int m_effectVersion = 0;
    quint32 m_firmware = 0;
};
