#pragma once

#include <QList>
#include <QWidget>

class ParameterModel;
class Parameter;
class Readback;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class ToggleSwitch;

// The parameter window: one row per parameter of the effect the model holds
// (a knob, a switch, a push button or a selector, with its assignment and
// reverse box), then the bypass, preset and readback rows. The rows are made
// whenever the model opens and removed when it closes; every change the user
// makes goes to the model, and every change of the model is shown.
class ParameterWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ParameterWindow(ParameterModel &model, QWidget *parent = nullptr);

    // The window's client size as designed for the effect shown (420 wide,
    // the model's height); a smaller screen gets a smaller window that
    // scrolls.
    QSize designSize() const;
    // The designed size with room for a vertical scroll bar, for a screen
    // too low for the designed size.
    QSize scrollingSize() const;
    // The rows lie on this widget, inside a scroll area that fills the window.
    QWidget *content() const { return m_content; }

    // The row widgets, for the tests; null where the row has none.
    QLabel *nameLabel(int i) const { return rowAt(i).name; }
    QSlider *knob(int i) const { return rowAt(i).knob; }
    ToggleSwitch *switchControl(int i) const { return rowAt(i).toggle; }
    QPushButton *button(int i) const { return rowAt(i).button; }
    QComboBox *selector(int i) const { return rowAt(i).selector; }
    QLabel *stateLabel(int i) const { return rowAt(i).state; }
    // The knob's value as the user reads it, beside the knob.
    QLabel *valueLabel(int i) const { return rowAt(i).value; }
    QComboBox *assignSelector(int i) const { return rowAt(i).assign; }
    QCheckBox *reverseBox(int i) const { return rowAt(i).reverse; }
    QLabel *readbackLabel(int r) const
    {
        return r >= 0 && r < m_readbackRows.size() ? m_readbackRows[r].name : nullptr;
    }
    QComboBox *ledSelector(int r) const
    {
        return r >= 0 && r < m_readbackRows.size() ? m_readbackRows[r].led : nullptr;
    }
    QLabel *bypassLabel() const { return m_bypassLabel; }
    QComboBox *bypassSelector() const { return m_bypass; }
    QLabel *presetLabel() const { return m_presetLabel; }
    QComboBox *presetSelector() const { return m_preset; }
    QFrame *separator() const { return m_separator; }
    // The column headers below the rows, and the preview line.
    QLabel *assignHeader() const { return m_assignHeader; }
    QLabel *reverseHeader() const { return m_reverseHeader; }
    QLabel *previewHint() const { return m_previewHint; }

    // The caption's mark while the pedal plays changes not stored on it.
    void setUnstoredMark(bool on);
    bool hasUnstoredMark() const { return m_unstoredMark; }
    static const QString UnstoredMark; // " *"

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct Row
    {
        Parameter *parameter = nullptr;
        QLabel *name = nullptr;
        QSlider *knob = nullptr;
        ToggleSwitch *toggle = nullptr;
        QPushButton *button = nullptr;
        QComboBox *selector = nullptr;
        QLabel *state = nullptr;
        QLabel *value = nullptr;
        QComboBox *assign = nullptr;
        QCheckBox *reverse = nullptr;
    };
    struct ReadbackRow
    {
        Readback *readback = nullptr;
        QLabel *name = nullptr;
        QComboBox *led = nullptr;
    };

    const Row &rowAt(int i) const;
    void build();
    void removeRows();
    void buildRow(Parameter *parameter);
    void showRow(const Row &row);
    void showReadback(const ReadbackRow &row);
    void showFooter();
    void showTitle();
    void showPreview();

    ParameterModel &m_model;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QList<Row> m_rows;
    QList<ReadbackRow> m_readbackRows;
    QFrame *m_separator = nullptr;
    QLabel *m_bypassLabel = nullptr;
    QComboBox *m_bypass = nullptr;
    QLabel *m_presetLabel = nullptr;
    QComboBox *m_preset = nullptr;
    bool m_unstoredMark = false;
    QLabel *m_assignHeader = nullptr;
    QLabel *m_reverseHeader = nullptr;
    QLabel *m_previewHint = nullptr;
};
