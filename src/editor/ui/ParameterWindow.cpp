#include "ParameterWindow.h"

#include "core/ui/ToggleSwitch.h"
#include "editor/ParameterModel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace {

constexpr int TopMargin = 10;
constexpr int RowPitch = 25;
constexpr int RowHeight = 20;
constexpr int Width = 420;

int rowTop(int row)
{
    return TopMargin + RowPitch * row;
}

const QString AssignHint
    = QStringLiteral("FS = footswitch short press - FL = footswitch long press - RMT = remote switch");
const QString ReverseHint = QStringLiteral("Toggle the Reverse function for the current parameter");

template <typename W>
void setQuietly(W *widget, const std::function<void(W *)> &change)
{
    if (!widget)
        return;
    const QSignalBlocker quiet(widget);
    change(widget);
}

} // namespace

const QString ParameterWindow::UnstoredMark = QStringLiteral(" *");

ParameterWindow::ParameterWindow(ParameterModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("TformFXParameters"));
    setWindowTitle(QStringLiteral("FX Parameters"));
    // A fixed-size tool of the main window: title, system menu and minimize,
    // no resizing; whoever shows it places it.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(12);
    setFont(f);
    resize(373, 480);

    connect(&m_model, &ParameterModel::opened, this, &ParameterWindow::build);
    connect(&m_model, &ParameterModel::closed, this, [this] {
        removeRows();
        hide();
    });
    connect(&m_model, &ParameterModel::footerChanged, this, &ParameterWindow::showFooter);
}

const ParameterWindow::Row &ParameterWindow::rowAt(int i) const
{
    static const Row none;
    return i >= 0 && i < m_rows.size() ? m_rows[i] : none;
}

void ParameterWindow::closeEvent(QCloseEvent *event)
{
    // Closing the window removes the rows; the model says so to the others.
    if (m_model.isOpen())
        m_model.close();
    QWidget::closeEvent(event);
}

void ParameterWindow::removeRows()
{
    // The widgets go first, so that nothing of theirs reaches a parameter
    // that is gone.
    const QList<QWidget *> owned = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    m_rows.clear();
    m_readbackRows.clear();
    m_separator = nullptr;
    m_bypassLabel = m_presetLabel = nullptr;
    m_bypass = m_preset = nullptr;
    for (QWidget *w : owned) {
        w->disconnect(this);
        delete w;
    }
}

void ParameterWindow::build()
{
    removeRows();
    const int n = m_model.numParameters();
    auto label = [this](const QString &text, int x, int top, int width, const char *name, const QString &hint) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(x, top, width, RowHeight);
        if (!hint.isEmpty())
            l->setToolTip(hint);
        l->show();
        return l;
    };
    auto selector = [this](const QStringList &items, int top, const QString &name, const QString &hint) {
        auto *c = new QComboBox(this);
        c->setObjectName(name);
        c->setGeometry(300, top, 70, RowHeight);
        c->addItems(items);
        c->setCurrentIndex(-1);
        if (!hint.isEmpty())
            c->setToolTip(hint);
        c->show();
        return c;
    };

    for (int i = 0; i < n; ++i)
        buildRow(m_model.parameter(i));

    // Assignment selectors and reverse boxes, in parameter order.
    for (Row &row : m_rows) {
        const int i = row.parameter->index();
        row.assign = selector(ParameterModel::AssignmentItems, rowTop(i), QStringLiteral("boxAssign%1").arg(i), {});
        connect(row.assign, &QComboBox::currentIndexChanged, this, [this, i](int p) { m_model.setAssignment(i, p); });
    }

    m_separator = new QFrame(this);
    m_separator->setObjectName(QStringLiteral("lineSeparator"));
    m_separator->setFrameShape(QFrame::VLine);
    m_separator->setFrameShadow(QFrame::Plain);
    m_separator->setGeometry(280, TopMargin, 1, qRound(n * 24.5));
    m_separator->show();

    const QString bypassText = QStringLiteral("Bypass Toggle");
    m_bypassLabel = label(bypassText, 10, rowTop(n), 150, "lblBypass", bypassText);
    m_bypass = selector(ParameterModel::BypassPresetItems, rowTop(n), QStringLiteral("boxAssignBypass"), AssignHint);
    connect(m_bypass, &QComboBox::currentIndexChanged, this, [this](int p) { m_model.setBypassPosition(p); });
    m_presetLabel = label(m_model.presetLabel(), 10, rowTop(n + 1), 150, "lblPreset", m_model.presetLabel());
    m_preset = selector(ParameterModel::BypassPresetItems, rowTop(n + 1), QStringLiteral("boxAssignPreset"), AssignHint);
    connect(m_preset, &QComboBox::currentIndexChanged, this, [this](int p) { m_model.setPresetPosition(p); });

    for (int r = 0; r < m_model.numReadbacks(); ++r) {
        Readback *rb = m_model.readback(r);
        ReadbackRow row;
        row.readback = rb;
        row.name = label(rb->name(), 10, rowTop(n + 2 + r), 150, "", rb->name());
        row.name->setObjectName(QStringLiteral("lblReadback%1").arg(r));
        row.led = selector(ParameterModel::LedItems, rowTop(n + 2 + r), QStringLiteral("boxAssignRdbcks%1").arg(r), {});
        connect(row.led, &QComboBox::currentIndexChanged, this, [this, r](int p) { m_model.setLed(r, p); });
        connect(rb, &Readback::changed, this, [this, r] {
            if (r < m_readbackRows.size())
                showReadback(m_readbackRows[r]);
        });
        m_readbackRows.append(row);
    }

    for (Row &row : m_rows) {
        const int i = row.parameter->index();
        row.reverse = new QCheckBox(this);
        row.reverse->setObjectName(QStringLiteral("chkReverse%1").arg(i));
        row.reverse->setGeometry(380, rowTop(i), 20, RowHeight);
        row.reverse->setToolTip(ReverseHint);
        connect(row.reverse, &QCheckBox::toggled, this, [this, i](bool on) { m_model.setReverse(i, on); });
        row.reverse->show();
        connect(row.parameter, &Parameter::changed, this, [this, i] {
            if (i < m_rows.size())
                showRow(m_rows[i]);
        });
    }

    for (const Row &row : std::as_const(m_rows))
        showRow(row);
    for (const ReadbackRow &row : std::as_const(m_readbackRows))
        showReadback(row);
    showFooter();
    showTitle();
    setFixedSize(Width, m_model.windowHeight());
}

void ParameterWindow::setUnstoredMark(bool on)
{
    if (on == m_unstoredMark)
        return;
    m_unstoredMark = on;
    if (m_model.isOpen())
        showTitle();
}

void ParameterWindow::showTitle()
{
    setWindowTitle(m_model.caption() + (m_unstoredMark ? UnstoredMark : QString()));
}

void ParameterWindow::buildRow(Parameter *parameter)
{
    const int i = parameter->index();
    const int top = rowTop(i);
    Row row;
    row.parameter = parameter;
    auto label = [this, i](const QString &text, int x, int width, const QString &name) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name.arg(i));
        l->setGeometry(x, rowTop(i), width, RowHeight);
        l->show();
        return l;
    };

    switch (parameter->kind()) {
    case Parameter::Kind::Knob: {
        row.name = label(parameter->name(), 10, 150, QStringLiteral("lblParameter%1"));
        row.name->setToolTip(parameter->definition().line);
        row.knob = new QSlider(Qt::Horizontal, this);
        row.knob->setObjectName(QStringLiteral("trkPot%1").arg(i));
        row.knob->setGeometry(160, top, 100, RowHeight);
        row.knob->setRange(0, 1023);
        connect(row.knob, &QSlider::valueChanged, this, [this, i](int v) { m_model.setKnob(i, v); });
        // A drag is one change, however many values it sends.
        connect(row.knob, &QSlider::sliderPressed, this, [this, i] { m_model.beginDrag(i); });
        connect(row.knob, &QSlider::sliderReleased, this, [this, i] { m_model.endDrag(i); });
        row.knob->show();
        break;
    }
    case Parameter::Kind::Button:
        row.name = label(parameter->name(), 10, 150, QStringLiteral("lblParameter%1"));
        row.button = new QPushButton(parameter->name(), this);
        row.button->setObjectName(QStringLiteral("btnParameter%1").arg(i));
        row.button->setGeometry(190, top, 50, RowHeight);
        connect(row.button, &QPushButton::clicked, this, [this, i] {
            m_model.clickButton(i);
            if (QPushButton *b = button(i))
                b->clearFocus();
        });
        row.button->show();
        row.state = label(QString(), 120, 100, QStringLiteral("lblSwitchState%1"));
        break;
    case Parameter::Kind::Switch:
        row.name = label(parameter->name(), 10, 150, QStringLiteral("lblParameter%1"));
        row.toggle = new ToggleSwitch(this);
        row.toggle->setObjectName(QStringLiteral("swParameter%1").arg(i));
        row.toggle->setGeometry(190, top, 40, RowHeight);
        connect(row.toggle, &QAbstractButton::toggled, this, [this, i](bool on) { m_model.setSwitch(i, on); });
        row.toggle->show();
        row.state = label(parameter->stateText(), 120, 100, QStringLiteral("lblSwitchState%1"));
        break;
    case Parameter::Kind::Selector: {
        auto *name = new QLabel(parameter->name(), this);
        name->setObjectName(QStringLiteral("lblParameter%1").arg(i));
        name->setWordWrap(true);
        name->setGeometry(10, top, 100, qMax(RowHeight, name->heightForWidth(100)));
        name->show();
        row.name = name;
        row.selector = new QComboBox(this);
        row.selector->setObjectName(QStringLiteral("cmbMultiSwitch%1").arg(i));
        row.selector->setGeometry(160, top, 100, RowHeight);
        row.selector->addItems(parameter->definition().positions);
        row.selector->setCurrentIndex(-1);
        connect(row.selector, &QComboBox::currentIndexChanged, this, [this, i](int p) { m_model.setSelector(i, p); });
        row.selector->show();
        break;
    }
    }
    m_rows.append(row);
}

void ParameterWindow::showRow(const Row &row)
{
    const Parameter *p = row.parameter;
    setQuietly<QSlider>(row.knob, [p](QSlider *w) {
        w->setValue(p->position());
        w->setEnabled(p->isControlEnabled());
    });
    setQuietly<ToggleSwitch>(row.toggle, [p](ToggleSwitch *w) {
        w->setOn(p->isOn());
        w->setEnabled(p->isControlEnabled());
    });
    setQuietly<QPushButton>(row.button, [p](QPushButton *w) {
        w->setDown(p->isDown());
        w->setEnabled(p->isControlEnabled());
    });
    setQuietly<QComboBox>(row.selector, [p](QComboBox *w) {
        w->setCurrentIndex(p->position());
        w->setEnabled(p->isControlEnabled());
    });
    setQuietly<QLabel>(row.state, [p](QLabel *w) {
        w->setText(p->stateText());
        w->setEnabled(p->isLabelEnabled());
    });
    setQuietly<QLabel>(row.name, [p](QLabel *w) { w->setEnabled(p->isLabelEnabled()); });
    setQuietly<QComboBox>(row.assign, [p](QComboBox *w) {
        w->setCurrentIndex(p->assignPosition());
        w->setEnabled(p->isAssignEnabled());
    });
    setQuietly<QCheckBox>(row.reverse, [p](QCheckBox *w) {
        w->setChecked(p->isReverseChecked());
        w->setEnabled(p->isReverseEnabled());
    });
}

void ParameterWindow::showReadback(const ReadbackRow &row)
{
    const Readback *rb = row.readback;
    setQuietly<QComboBox>(row.led, [rb](QComboBox *w) {
        w->setCurrentIndex(rb->ledPosition());
        w->setEnabled(rb->isLedEnabled());
    });
    setQuietly<QLabel>(row.name, [rb](QLabel *w) { w->setEnabled(rb->isLabelEnabled()); });
}

void ParameterWindow::showFooter()
{
    const bool labels = m_model.areLabelsEnabled();
    setQuietly<QComboBox>(m_bypass, [this](QComboBox *w) {
        w->setCurrentIndex(m_model.bypassPosition());
        w->setEnabled(m_model.isBypassEnabled());
    });
    setQuietly<QComboBox>(m_preset, [this](QComboBox *w) {
        w->setCurrentIndex(m_model.presetPosition());
        w->setEnabled(m_model.isPresetEnabled());
    });
    for (QWidget *w : {static_cast<QWidget *>(m_bypassLabel), static_cast<QWidget *>(m_presetLabel),
                       static_cast<QWidget *>(m_separator)})
        if (w)
            w->setEnabled(labels);
}
