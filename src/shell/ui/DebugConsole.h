#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <deque>

class EditorCore;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The debug console: the latest lines of the diagnostic log, "Save Log..."
// for the whole run's log, and the two EEPROM tools. Its controls are laid
// out by their text, so they fit at every look and scale. The view keeps the last MaxLines lines (the whole log is in
// the run's log file); lines are taken in batches, one batch per turn of the
// event loop, so that a burst of thousands never holds the window. While the
// console is hidden the lines wait, and the view catches up once it is shown.
class DebugConsole : public QWidget
{
    Q_OBJECT
public:
    // A whole EEPROM dump (16,384 lines) fits.
    static constexpr int MaxLines = 20000;
    static constexpr int BatchLines = 1000;

    explicit DebugConsole(EditorCore &core, QWidget *parent = nullptr);

    // Brings the view up to date with the log now.
    void flush();
    QPlainTextEdit *logView() const { return m_logView; }
    bool scrollsToEnd() const { return m_scrollToEnd; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void addLine(const QString &text, bool scroll);
    void takeBatch();
    void showBusy(bool busy);

    EditorCore &m_core;
    bool m_scrollToEnd = true;

    QPlainTextEdit *m_logView = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_scrollTop = nullptr;
    QCheckBox *m_scroll = nullptr;
    QPushButton *m_saveLog = nullptr;
    QPushButton *m_eraseEeprom = nullptr;
    QPushButton *m_readEeprom = nullptr;
    QLabel *m_addressLabel = nullptr;
    QComboBox *m_address = nullptr;

    struct Pending
    {
        QString text;
        bool scroll;
    };
    std::deque<Pending> m_pending;
    QTimer m_batchTimer;
};
