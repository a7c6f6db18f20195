/*
 * Shows the diagnostic log in a read-only view fed through a queue. addLine stores each line with
 * its scroll decision, and a zero-interval single-shot timer lets takeBatch move up to BatchLines
 * of them per turn of the event loop. While the console is hidden the queue only grows, capped at
 * MaxLines, and showEvent restarts the draining; flush empties the queue at once. The EEPROM
 * buttons pass the chosen address text to the core's tools and are disabled while the session is
 * busy.
 */
#include "DebugConsole.h"

#include "shell/EditorCore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

DebugConsole::DebugConsole(EditorCore &core, QWidget *parent)
    : QWidget(parent)
    , m_core(core)
{
    setObjectName(QStringLiteral("TformPrint"));
    setWindowTitle(tr("Debug Console"));
    setWindowFlag(Qt::Window);

    m_clear = new QPushButton(tr("Clear"), this);
    m_clear->setObjectName(QStringLiteral("btnClear"));
    m_scrollTop = new QPushButton(tr("UP"), this);
    m_scrollTop->setObjectName(QStringLiteral("btnScrollTop"));
    m_scroll = new QCheckBox(tr("scroll"), this);
    m_scroll->setObjectName(QStringLiteral("CheckBox1"));
    m_scroll->setChecked(true);
    m_saveLog = new QPushButton(tr("Save Log..."), this);
    m_saveLog->setObjectName(QStringLiteral("btnSaveLog"));
    m_saveLog->setToolTip(tr("Save the whole log of this run, from the start, to a file"));
    m_eraseEeprom = new QPushButton(tr("Erase EEPROM"), this);
    m_eraseEeprom->setObjectName(QStringLiteral("btnEraseEeprom"));
    m_readEeprom = new QPushButton(tr("Read EEPROM"), this);
    m_readEeprom->setObjectName(QStringLiteral("btnReadEEPROM"));
    m_addressLabel = new QLabel(tr("E2P addr"), this);
    m_addressLabel->setObjectName(QStringLiteral("Label1"));
    m_address = new QComboBox(this);
    m_address->setObjectName(QStringLiteral("cmbI2Caddr"));
    m_address->addItems({ QStringLiteral("50"), QStringLiteral("51") });
    m_address->setCurrentIndex(-1);
    m_address->setMinimumContentsLength(2);
    m_address->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    m_logView = new QPlainTextEdit(this);
    m_logView->setObjectName(QStringLiteral("Memo1"));
    m_logView->setReadOnly(true);
    m_logView->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Each line of a joined batch becomes its own block, so the cap counts lines and the oldest
    // drop out first.
    m_logView->setMaximumBlockCount(MaxLines);

    // Two rows of controls sized to their text, the log below them.
    auto *logRow = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *> { m_clear, m_scrollTop, m_scroll, m_saveLog })
        logRow->addWidget(w);
    logRow->addStretch();
    auto *eepromRow = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *> { m_eraseEeprom, m_readEeprom, m_addressLabel, m_address })
        eepromRow->addWidget(w);
    eepromRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 0, 0);
    layout->addLayout(logRow);
    layout->addLayout(eepromRow);
    layout->addWidget(m_logView, 1);
    resize(506, 676);

    // Only the console's queue and view are emptied; the diagnostic log itself keeps its lines.
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_pending.clear();
        m_logView->clear();
    });
    connect(m_scrollTop, &QPushButton::clicked, this, [this] {
        // Waiting lines are taken first, so no later batch moves the view away from the top.
        flush();
        m_logView->verticalScrollBar()->setValue(0);
    });
    connect(m_scroll, &QCheckBox::toggled, this, [this](bool on) { m_scrollToEnd = on; });
    connect(m_saveLog, &QPushButton::clicked, this, [this] { m_core.saveLog(); });
    connect(m_eraseEeprom, &QPushButton::clicked, this, [this] { m_core.eeprom().erase(m_address->currentText()); });
    connect(m_readEeprom, &QPushButton::clicked, this, [this] { m_core.eeprom().read(m_address->currentText()); });
    connect(&m_core.session(), &PedalSession::busyChanged, this, &DebugConsole::showBusy);

    // A zero interval fires on the next turn of the event loop, which gives one batch per turn.
    m_batchTimer.setSingleShot(true);
    m_batchTimer.setInterval(0);
    connect(&m_batchTimer, &QTimer::timeout, this, &DebugConsole::takeBatch);
    // Lines logged before the console existed.
    for (const DiagnosticLog::Line &line : m_core.log().startupLines())
        addLine(line.text, line.scroll);
    // Connected after the replay, so live lines queue behind the start-up ones in log order.
    connect(&m_core.log(), &DiagnosticLog::lineAdded, this, &DebugConsole::addLine);
}

void DebugConsole::showBusy(bool busy)
{
    // Each tool is an exchange of its own: not while another runs.
    m_eraseEeprom->setEnabled(!busy);
    m_readEeprom->setEnabled(!busy);
}

void DebugConsole::addLine(const QString &text, bool scroll)
{
    // The scroll rule is taken per line, as it stands when the line comes: a
    // line printed while "scroll" is checked takes the view to the end; an
    // appended one never moves it.
    m_pending.push_back({ text, scroll && m_scrollToEnd });
    // More than the view keeps would only be scrolled out again.
    while (m_pending.size() > size_t(MaxLines))
        m_pending.pop_front();
    // Laying out lines nobody sees would cost the thread for nothing.
    if (isVisible() && !m_batchTimer.isActive())
        m_batchTimer.start();
}

// addLine does not arm the timer while the console is hidden, so showing it starts draining what
// waited.
void DebugConsole::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_pending.empty())
        m_batchTimer.start();
}

// The queued lines are joined into one append. The view goes to the end if any of them asked to
// scroll, and otherwise back to where it was. Example: 2,500 waiting lines arrive as 1,000, 1,000
// and 500 over three turns.
void DebugConsole::takeBatch()
{
    if (m_pending.empty())
        return;
    QStringList lines;
    bool scroll = false;
    const size_t count = qMin(m_pending.size(), size_t(BatchLines));
    lines.reserve(qsizetype(count));
    for (size_t i = 0; i < count; ++i) {
        lines << m_pending.front().text;
        scroll = scroll || m_pending.front().scroll;
        m_pending.pop_front();
    }
    QScrollBar *bar = m_logView->verticalScrollBar();
    // Appending may move the bar, so its position is kept to be restored.
    const int keep = bar->value();
    m_logView->appendPlainText(lines.join(QLatin1Char('\n')));
    if (scroll) {
        bar->setValue(bar->maximum());
        // Lines do not wrap, so the view is also brought back to the left edge.
        m_logView->horizontalScrollBar()->setValue(0);
    } else {
        bar->setValue(keep);
    }
    // Rearmed only while visible; a hidden console resumes in showEvent.
    if (!m_pending.empty() && isVisible())
        m_batchTimer.start();
}

// Drains every batch now, then stops a timer that would find nothing.
void DebugConsole::flush()
{
    while (!m_pending.empty())
        takeBatch();
    m_batchTimer.stop();
}
