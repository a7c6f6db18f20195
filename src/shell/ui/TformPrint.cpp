/*
 * Shows the shared diagnostic log in a read-only, unwrapped text view and carries two EEPROM
 * commands. Each line the log announces is queued in m_pending, and a 30 ms single-shot timer
 * appends the whole queue in one go in flush(), which then either jumps to the end or puts the
 * scroll bar back where the user left it. Lines logged before the window existed seed the queue.
 * Clearing goes through the shared log, whose cleared signal empties both the queue and the view.
 */
#include "TformPrint.h"

#include "protocol/Communication.h"
#include "protocol/PedalCommands.h"
#include "link/Clock.h"
#include "shell/DiagnosticLog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

TformPrint::TformPrint(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TformPrint"));
    setWindowTitle(QStringLiteral("Debug Console"));
    setWindowFlag(Qt::Window);
    resize(506, 676);

    btnClear = new QPushButton(QStringLiteral("Clear"), this);
    btnClear->setGeometry(8, 8, 60, 24);
    btnScrollTop = new QPushButton(QStringLiteral("UP"), this);
    btnScrollTop->setGeometry(72, 8, 44, 24);
    CheckBox1 = new QCheckBox(QStringLiteral("scroll"), this);
    CheckBox1->setGeometry(122, 8, 64, 24);
    CheckBox1->setChecked(true);
    btnEraseEeprom = new QPushButton(QStringLiteral("Erase EEPROM"), this);
    btnEraseEeprom->setGeometry(192, 8, 100, 24);
    btnReadEEPROM = new QPushButton(QStringLiteral("Read EEPROM"), this);
    btnReadEEPROM->setGeometry(296, 8, 96, 24);
    Label1 = new QLabel(QStringLiteral("E2P addr"), this);
    Label1->setGeometry(398, 8, 54, 24);
    cmbI2Caddr = new QComboBox(this);
    cmbI2Caddr->setGeometry(452, 8, 48, 24);
    cmbI2Caddr->addItems({QStringLiteral("50"), QStringLiteral("51")});
    // No address is selected at first, so currentText() is empty until the user picks 50 or 51,
    // and the EEPROM buttons pass on whatever text is current.
    cmbI2Caddr->setCurrentIndex(-1);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setGeometry(0, 40, 506, 636);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);

    connect(btnClear, &QPushButton::clicked, this, &TformPrint::btnClearClick);
    connect(btnScrollTop, &QPushButton::clicked, this, &TformPrint::btnScrollTopClick);
    connect(CheckBox1, &QCheckBox::toggled, this, &TformPrint::CheckBox1Change);
    connect(btnEraseEeprom, &QPushButton::clicked, this, &TformPrint::btnEraseEepromClick);
    connect(btnReadEEPROM, &QPushButton::clicked, this, &TformPrint::btnReadEEPROMClick);

    m_flushTimer = new QTimer(this);
    m_flushTimer->setSingleShot(true);
    // The timer is started only when idle, so a burst is shown at most 30 ms after its first line
    // instead of being pushed back by every new one.
    m_flushTimer->setInterval(30);
    connect(m_flushTimer, &QTimer::timeout, this, &TformPrint::flush);
    connect(&m_ctx.log, &DiagnosticLog::lineAdded, this, &TformPrint::onLineAdded);
    connect(&m_ctx.log, &DiagnosticLog::cleared, this, [this] {
        // Dropping the queue as well keeps a pending flush from bringing back lines logged before
        // the clear.
        m_pending.clear();
        Memo1->clear();
    });
    // Lines logged before the console existed.
    m_pending = m_ctx.log.lines();
    FormCreate();
}

void TformPrint::FormCreate()
{
    scrollToEnd = true;
}


void TformPrint::onLineAdded(const QString &text, bool scroll)
{
    m_pending.append(text);
    // The scroll rule is applied per line: a line appended while "scroll" is
    // checked takes the view to the end; AppendLine never moves it.
    if (scroll && scrollToEnd)
        m_pendingScroll = true;
    if (!m_flushTimer->isActive())
        m_flushTimer->start();
}

void TformPrint::flush()
{
    // Stopping first lets flush() be called directly without leaving the timer to run it again.
    m_flushTimer->stop();
    if (m_pending.isEmpty())
        return;
    QScrollBar *bar = Memo1->verticalScrollBar();
    // The position is read before appending, since appending can move the bar, and it is restored
    // when no queued line asked to scroll.
    const int keep = bar->value();
    // One append per batch: the joined lines still become separate lines in the view.
    Memo1->appendPlainText(m_pending.join(QLatin1Char('\n')));
    m_pending.clear();
    if (m_pendingScroll) {
        bar->setValue(bar->maximum());
        Memo1->horizontalScrollBar()->setValue(0);
    } else {
        bar->setValue(keep);
    }
    m_pendingScroll = false;
}

void TformPrint::btnClearClick()
{
    // The view itself is emptied through the log's cleared signal, not here.
    m_ctx.log.clear();
}

void TformPrint::btnScrollTopClick()
{
    // Flushing first means a queued line that asked to scroll cannot later pull the view back to
    // the end.
    flush();
    Memo1->verticalScrollBar()->setValue(0);
}

void TformPrint::CheckBox1Change()
{
    // Only lines added afterwards follow the new setting; a scroll already queued in
    // m_pendingScroll still happens.
    scrollToEnd = CheckBox1->isChecked();
}

void TformPrint::EraseEEPROM(const QString &i2cAddr)
{
    const PedalCommand erase = PedalCommands::eraseEeprom(i2cAddr);
    // The command's text is logged before it is sent, so the console shows what went out.
    m_ctx.log.PrintLine(QStringLiteral("erase message: ") + erase.text());
    m_ctx.comm.send(erase);
}

void TformPrint::ReadEEPROM(const QString &i2cAddr)
{
    const PedalCommand read = PedalCommands::readEeprom(i2cAddr);
    m_ctx.log.PrintLine(read.text());
    // The pedal sends the memory's content meanwhile; the read timer picks it
    // up once this handler has returned.
    m_ctx.comm.send(read);
}

void TformPrint::btnEraseEepromClick()
{
    EraseEEPROM(cmbI2Caddr->currentText());
}

void TformPrint::btnReadEEPROMClick()
{
    ReadEEPROM(cmbI2Caddr->currentText());
}
