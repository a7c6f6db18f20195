#pragma once

#include "shell/AppContext.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// The debug console: shows the diagnostic log and carries the two EEPROM
// maintenance tools.
class TformPrint : public QWidget
{
    Q_OBJECT
public:
    explicit TformPrint(AppContext &ctx, QWidget *parent = nullptr);

    void FormCreate();
    void btnClearClick();
    void btnScrollTopClick();
    void CheckBox1Change();
    void EraseEEPROM(const QString &i2cAddr);
    void ReadEEPROM(const QString &i2cAddr);
    void btnEraseEepromClick();
    void btnReadEEPROMClick();

    // Brings the view up to date with the log now (it is otherwise refreshed
    // in batches, so that a burst of thousands of lines stays cheap).
    void flush();

    bool scrollToEnd = true;

    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *btnClear = nullptr;
    QPushButton *btnScrollTop = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *btnEraseEeprom = nullptr;
    QPushButton *btnReadEEPROM = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *cmbI2Caddr = nullptr;

private:
    void onLineAdded(const QString &text, bool scroll);

    AppContext &m_ctx;
    QStringList m_pending;
    bool m_pendingScroll = false;
    QTimer *m_flushTimer = nullptr;
};
