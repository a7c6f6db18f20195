/*
 * Shows the parameters of a ParameterModel as rows of widgets, placed at fixed pixel positions on
 * one content widget inside a scroll area. The model's opened signal makes build() create a row
 * per parameter, then the assignment selectors, the bypass and preset rows, the read-back rows,
 * the reverse boxes and the spare rows. Closing the window, or the model's closed signal, takes
 * them down again. Each widget sends its changes to a model setter. The model's changed signals
 * come back through showRow, showReadback and showFooter, which set the widgets with their signals
 * blocked, so a display update is never sent back to the model.
 */
#include "ParameterWindow.h"

#include "core/ui/ToggleSwitch.h"
#include "editor/ParameterModel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int TopMargin = 10;
constexpr int RowPitch = 25;
constexpr int RowHeight = 20;
constexpr int Width = 420;
// Page Up and Page Down move a knob a tenth of its range.
constexpr int KnobPageStep = 102;

// Row 0 starts at 10 px and row 4 at 10 + 25 * 4 = 110 px, which leaves 5 px between 20 px rows.
int rowTop(int row)
{
    return TopMargin + RowPitch * row;
}

// A knob's position as the readout shows it: 0 to 100 percent.
QString knobPercent(int position)
{
    // Rounded to whole percent: position 512 gives 512 * 100 / 1023 = 50.05, shown as "50%", and
    // 1023 gives "100%".
    return QStringLiteral("%1%").arg(qRound(position * 100.0 / 1023.0));
}

// Runs change with the widget's signals blocked, so a value written from the model does not fire
// the lambdas that write back to the model. A null widget is skipped, which lets showRow try every
// widget kind on each row.
template <typename W> void setQuietly(W *widget, const std::function<void(W *)> &change)
{
    if (!widget)
        return;
    const QSignalBlocker quiet(widget);
    change(widget);
}

} // namespace

// Appended to the caption by showTitle while setUnstoredMark(true) is in force.
const QString ParameterWindow::UnstoredMark = QStringLiteral(" *");

ParameterWindow::ParameterWindow(ParameterModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("TformFXParameters"));
    setWindowTitle(tr("FX Parameters"));
    // A fixed-size tool of the main window: title, system menu and minimize,
    // no resizing; whoever shows it places it.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // A 12 px pixel size keeps the text in proportion to the fixed pixel geometry of the rows;
    // Liberation Sans is the fallback where Arial is missing.
    QFont f;
    f.setFamilies({ QStringLiteral("Arial"), QStringLiteral("Liberation Sans") });
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(12);
    setFont(f);

    // The rows sit on one widget at their designed places; where the screen
    // is too small for the window, it scrolls.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrollParameters"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content keeps the size build() gives it instead of being stretched to the viewport, so
    // scroll bars appear once the viewport is smaller than the design size.
    m_scroll->setWidgetResizable(false);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("parameterRows"));
    // Size before any effect has been opened; build() replaces it with designSize().
    m_content->resize(373, 480);
    m_scroll->setWidget(m_content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    resize(373, 480);

    connect(&m_model, &ParameterModel::opened, this, &ParameterWindow::build);
    // The rows go before the window hides, so no row outlives the parameters it shows.
    connect(&m_model, &ParameterModel::closed, this, [this] {
        removeRows();
        hide();
    });
    connect(&m_model, &ParameterModel::footerChanged, this, &ParameterWindow::showFooter);
    connect(&m_model, &ParameterModel::previewChanged, this, &ParameterWindow::showPreview);
}

QSize ParameterWindow::designSize() const
{
    // 420 px wide; the height comes from the model and depends on how many rows it has.
    return { Width, m_model.windowHeight() };
}

QSize ParameterWindow::scrollingSize() const
{
    // Adds the width of one vertical scroll bar, as the style reports it, so the full 420 px of
    // rows still fits beside a scroll bar.
    return designSize() + QSize(m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll), 0);
}

const ParameterWindow::Row &ParameterWindow::rowAt(int i) const
{
    // An index outside m_rows gets a default-constructed Row rather than an out-of-range read.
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
    const QList<QWidget *> owned = m_content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    m_rows.clear();
    m_readbackRows.clear();
    m_separator = nullptr;
    m_bypassLabel = m_presetLabel = nullptr;
    m_bypass = m_preset = nullptr;
    m_assignHeader = m_reverseHeader = m_previewHint = nullptr;
    for (QWidget *w : owned) {
        // Drops the widget's connections to this window's lambdas, so any signal a widget emits
        // while it is deleted does not reach the model.
        w->disconnect(this);
        delete w;
    }
}

void ParameterWindow::build()
{
    // A rebuild starts from an empty content widget and empty row lists.
    removeRows();
    const int n = m_model.numParameters();
    QWidget *rows = m_content;
    auto label = [rows](const QString &text, int x, int top, int width, const char *name, const QString &hint) {
        auto *l = new QLabel(text, rows);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(x, top, width, RowHeight);
        if (!hint.isEmpty())
            l->setToolTip(hint);
        l->show();
        return l;
    };
    auto selector = [rows](const QStringList &items, int top, const QString &name, const QString &hint) {
        auto *c = new QComboBox(rows);
        c->setObjectName(name);
        c->setGeometry(300, top, 70, RowHeight);
        c->addItems(items);
        // The selector starts with nothing chosen, and its signal is connected only after it is
        // created, so this -1 is never sent; showRow or showFooter sets the real position.
        c->setCurrentIndex(-1);
        if (!hint.isEmpty())
            c->setToolTip(hint);
        c->show();
        return c;
    };

    const QString switchHint = tr("FS = footswitch short press - FL = footswitch long press - RMT = remote switch");
    const QString reverseHint = tr("Toggle the Reverse function for the current parameter");
    const QString assignHint = tr("The pedal control that moves this parameter: KI to KV knobs, B1 to B3 buttons, "
                                  "FS/FL footswitch short/long press, RMT remote switch, EXP expression pedal, "
                                  "-- none. Assign sends them to the pedal.");

    // Rows are appended in parameter order. The lambdas below look a row up as m_rows[i] by the
    // parameter's index, so this only holds while parameter(i) reports index i.
    for (int i = 0; i < n; ++i)
        buildRow(m_model.parameter(i));

    // Assignment selectors and reverse boxes, in parameter order.
    for (Row &row : m_rows) {
        const int i = row.parameter->index();
        row.assign
            = selector(ParameterModel::AssignmentItems, rowTop(i), QStringLiteral("boxAssign%1").arg(i), assignHint);
        // The selector's index goes straight to the model as the assignment position of parameter
        // i.
        connect(row.assign, &QComboBox::currentIndexChanged, this, [this, i](int p) { m_model.setAssignment(i, p); });
    }

    m_separator = new QFrame(rows);
    m_separator->setObjectName(QStringLiteral("lineSeparator"));
    m_separator->setFrameShape(QFrame::VLine);
    m_separator->setFrameShadow(QFrame::Plain);
    // Spans the parameter rows: with n = 5 it is qRound(122.5) = 123 px tall, from y 10 to 133,
    // ending just above the bypass row at rowTop(5) = 135.
    m_separator->setGeometry(280, TopMargin, 1, qRound(n * 24.5));
    m_separator->show();

    const QString bypassText = tr("Bypass Toggle");
    // Bypass sits in row n and preset in row n + 1, directly below the last parameter.
    m_bypassLabel = label(bypassText, 10, rowTop(n), 150, "lblBypass", bypassText);
    m_bypass = selector(ParameterModel::BypassPresetItems, rowTop(n), QStringLiteral("boxAssignBypass"), switchHint);
    connect(m_bypass, &QComboBox::currentIndexChanged, this, [this](int p) { m_model.setBypassPosition(p); });
    // The model supplies the preset row's label text and tooltip.
    m_presetLabel = label(m_model.presetLabel(), 10, rowTop(n + 1), 150, "lblPreset", m_model.presetLabel());
    m_preset
        = selector(ParameterModel::BypassPresetItems, rowTop(n + 1), QStringLiteral("boxAssignPreset"), switchHint);
    connect(m_preset, &QComboBox::currentIndexChanged, this, [this](int p) { m_model.setPresetPosition(p); });

    for (int r = 0; r < m_model.numReadbacks(); ++r) {
        Readback *rb = m_model.readback(r);
        ReadbackRow row;
        row.readback = rb;
        row.name = label(rb->name(), 10, rowTop(n + 2 + r), 150, "", rb->name());
        // The label lambda takes a fixed name, so the read-back label is named afterwards with its
        // index, for example "lblReadback1".
        row.name->setObjectName(QStringLiteral("lblReadback%1").arg(r));
        // Read-back r sits in row n + 2 + r, below the bypass and preset rows.
        row.led = selector(ParameterModel::LedItems, rowTop(n + 2 + r), QStringLiteral("boxAssignRdbcks%1").arg(r), {});
        connect(row.led, &QComboBox::currentIndexChanged, this, [this, r](int p) { m_model.setLed(r, p); });
        // The index check makes a changed signal that arrives after removeRows has emptied
        // m_readbackRows do nothing.
        connect(rb, &Readback::changed, this, [this, r] {
            if (r < m_readbackRows.size())
                showReadback(m_readbackRows[r]);
        });
        m_readbackRows.append(row);
    }

    for (Row &row : m_rows) {
        const int i = row.parameter->index();
        row.reverse = new QCheckBox(rows);
        row.reverse->setObjectName(QStringLiteral("chkReverse%1").arg(i));
        row.reverse->setGeometry(380, rowTop(i), 20, RowHeight);
        row.reverse->setToolTip(reverseHint);
        connect(row.reverse, &QCheckBox::toggled, this, [this, i](bool on) { m_model.setReverse(i, on); });
        row.reverse->show();
        connect(row.parameter, &Parameter::changed, this, [this, i] {
            // Same guard for parameters: once removeRows has cleared m_rows, a late change signal
            // finds no row and does nothing.
            if (i < m_rows.size())
                showRow(m_rows[i]);
        });
    }

    // Below the rows, in the window's two spare rows: what the two columns
    // on the right are for, and while the effect is only previewed, how to
    // edit it.
    const int spare = n + m_model.numReadbacks() + 2;
    m_assignHeader = label(tr("Assign"), 300, rowTop(spare), 70, "lblAssignHeader",
        tr("Which pedal control moves each parameter (sent with Assign on the main window)"));
    m_assignHeader->setAlignment(Qt::AlignCenter);
    m_reverseHeader = label(tr("Rev."), 370, rowTop(spare), 40, "lblReverseHeader",
        tr("Reverse: the assigned pedal control moves the parameter the other way round"));
    m_reverseHeader->setAlignment(Qt::AlignCenter);
    m_previewHint
        = label(tr("Upload this effect to edit it on the pedal"), 10, rowTop(spare + 1), 400, "lblPreviewHint", {});

    // Every widget exists by now, so each row, the footer, the preview hint and the title take the
    // model's current state at once.
    for (const Row &row : std::as_const(m_rows))
        showRow(row);
    for (const ReadbackRow &row : std::as_const(m_readbackRows))
        showReadback(row);
    showFooter();
    showPreview();
    showTitle();
    // The content gets its full designed size so the scroll area can scroll it; the window is
    // fixed to the same size until it is fitted to the screen.
    m_content->setFixedSize(designSize());
    // Whoever shows the window fits it to the screen; until then it has its
    // designed size.
    setFixedSize(designSize());
}

void ParameterWindow::showPreview()
{
    // Before the first build the hint does not exist and there is nothing to show or hide.
    if (m_previewHint)
        m_previewHint->setVisible(m_model.isPreview());
}

void ParameterWindow::setUnstoredMark(bool on)
{
    // Nothing changes when the mark is already in the asked state; while no effect is open, the
    // title is only recomputed at the next build.
    if (on == m_unstoredMark)
        return;
    m_unstoredMark = on;
    if (m_model.isOpen())
        showTitle();
}

void ParameterWindow::showTitle()
{
    // A caption C reads "C *" while the mark is on.
    setWindowTitle(m_model.caption() + (m_unstoredMark ? UnstoredMark : QString()));
}

void ParameterWindow::buildRow(Parameter *parameter)
{
    // The parameter's index fixes the row's vertical place, so rows for indexes 0, 1 and 2 sit at
    // 10, 35 and 60 px.
    const int i = parameter->index();
    const int top = rowTop(i);
    Row row;
    row.parameter = parameter;
    QWidget *rows = m_content;
    // Object names take the index, so "lblParameter%1" becomes "lblParameter3" for index 3.
    auto label = [rows, i](const QString &text, int x, int width, const QString &name) {
        auto *l = new QLabel(text, rows);
        l->setObjectName(name.arg(i));
        l->setGeometry(x, rowTop(i), width, RowHeight);
        l->show();
        return l;
    };

    switch (parameter->kind()) {
    case Parameter::Kind::Knob: {
        row.name = label(parameter->name(), 10, 150, QStringLiteral("lblParameter%1"));
        row.name->setToolTip(parameter->definition().line);
        // The readout lies in the name column's free end, where a switch row
        // shows its state.
        row.value = label(QString(), 120, 38, QStringLiteral("lblPotValue%1"));
        row.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row.knob = new QSlider(Qt::Horizontal, rows);
        row.knob->setObjectName(QStringLiteral("trkPot%1").arg(i));
        row.knob->setGeometry(160, top, 100, RowHeight);
        row.knob->setRange(0, 1023);
        row.knob->setPageStep(KnobPageStep);
        // Every position change goes to the model; values the model sets come back through showRow
        // with signals blocked and are not sent again.
        connect(row.knob, &QSlider::valueChanged, this, [this, i](int v) { m_model.setKnob(i, v); });
        // A drag is one change, however many values it sends.
        connect(row.knob, &QSlider::sliderPressed, this, [this, i] { m_model.beginDrag(i); });
        connect(row.knob, &QSlider::sliderReleased, this, [this, i] { m_model.endDrag(i); });
        row.knob->show();
        break;
    }
    case Parameter::Kind::Button:
        row.name = label(parameter->name(), 10, 150, QStringLiteral("lblParameter%1"));
        // The state label reaches into the button; it lies below it and lets
        // every click through.
        row.state = label(QString(), 120, 100, QStringLiteral("lblSwitchState%1"));
        // The state label covers x 120 to 220 and the button x 190 to 240; letting mouse events
        // through keeps the overlap clickable.
        row.state->setAttribute(Qt::WA_TransparentForMouseEvents);
        row.button = new QPushButton(parameter->name(), rows);
        row.button->setObjectName(QStringLiteral("btnParameter%1").arg(i));
        row.button->setGeometry(190, top, 50, RowHeight);
        // Focus is cleared after the click so the button does not keep a focus frame; the button
        // is looked up again through button(i).
        connect(row.button, &QPushButton::clicked, this, [this, i] {
            m_model.clickButton(i);
            if (QPushButton *b = button(i))
                b->clearFocus();
        });
        row.button->show();
        break;
    case Parameter::Kind::Switch:
        row.name = label(parameter->name(), 10, 150, QStringLiteral("lblParameter%1"));
        row.state = label(parameter->stateText(), 120, 100, QStringLiteral("lblSwitchState%1"));
        // The same overlap as with a button: the label reaches over the toggle at x 190 to 230.
        row.state->setAttribute(Qt::WA_TransparentForMouseEvents);
        row.toggle = new ToggleSwitch(rows);
        row.toggle->setObjectName(QStringLiteral("swParameter%1").arg(i));
        row.toggle->setGeometry(190, top, 40, RowHeight);
        connect(row.toggle, &QAbstractButton::toggled, this, [this, i](bool on) { m_model.setSwitch(i, on); });
        row.toggle->show();
        break;
    case Parameter::Kind::Selector: {
        auto *name = new QLabel(parameter->name(), rows);
        name->setObjectName(QStringLiteral("lblParameter%1").arg(i));
        name->setWordWrap(true);
        // The name wraps inside 100 px and the label is made as tall as the wrapped text needs,
        // but never lower than one row.
        name->setGeometry(10, top, 100, qMax(RowHeight, name->heightForWidth(100)));
        name->show();
        row.name = name;
        row.selector = new QComboBox(rows);
        row.selector->setObjectName(QStringLiteral("cmbMultiSwitch%1").arg(i));
        row.selector->setGeometry(160, top, 100, RowHeight);
        row.selector->addItems(parameter->definition().positions);
        // Nothing is chosen and nothing sent until showRow sets the model's position.
        row.selector->setCurrentIndex(-1);
        connect(row.selector, &QComboBox::currentIndexChanged, this, [this, i](int p) { m_model.setSelector(i, p); });
        row.selector->show();
        break;
    }
    }
    m_rows.append(row);
}

// Every row carries only some widget kinds; setQuietly skips the null ones, so one pass fits knob,
// button, switch and selector rows alike.
void ParameterWindow::showRow(const Row &row)
{
    const Parameter *p = row.parameter;
    setQuietly<QSlider>(row.knob, [p](QSlider *w) {
        w->setValue(p->position());
        w->setEnabled(p->isControlEnabled());
        // The tooltip gives the raw position, for example "Gain: 512 of 1023", beside the percent
        // readout.
        w->setToolTip(tr("%1: %2 of 1023 (Page Up/Down: 10 %)").arg(p->name()).arg(p->position()));
    });
    setQuietly<QLabel>(row.value, [p](QLabel *w) {
        w->setText(knobPercent(p->position()));
        w->setEnabled(p->isLabelEnabled());
    });
    setQuietly<ToggleSwitch>(row.toggle, [p](ToggleSwitch *w) {
        w->setOn(p->isOn());
        w->setEnabled(p->isControlEnabled());
    });
    setQuietly<QPushButton>(row.button, [p](QPushButton *w) {
        // A push button shows the model's down state rather than its own press.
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
    // The assignment selector and the reverse box each have their own enable rule, separate from
    // the control's.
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
        // Both the LED position and whether it can be changed come from the read-back.
        w->setCurrentIndex(rb->ledPosition());
        w->setEnabled(rb->isLedEnabled());
    });
    setQuietly<QLabel>(row.name, [rb](QLabel *w) { w->setEnabled(rb->isLabelEnabled()); });
}

void ParameterWindow::showFooter()
{
    // One enable state covers all footer and header labels.
    const bool labels = m_model.areLabelsEnabled();
    setQuietly<QComboBox>(m_bypass, [this](QComboBox *w) {
        w->setCurrentIndex(m_model.bypassPosition());
        w->setEnabled(m_model.isBypassEnabled());
    });
    setQuietly<QComboBox>(m_preset, [this](QComboBox *w) {
        w->setCurrentIndex(m_model.presetPosition());
        w->setEnabled(m_model.isPresetEnabled());
    });
    // Before the first build these pointers are null and are skipped.
    for (QWidget *w : { static_cast<QWidget *>(m_bypassLabel), static_cast<QWidget *>(m_presetLabel),
             static_cast<QWidget *>(m_separator), static_cast<QWidget *>(m_assignHeader),
             static_cast<QWidget *>(m_reverseHeader), static_cast<QWidget *>(m_previewHint) })
        if (w)
            w->setEnabled(labels);
}
