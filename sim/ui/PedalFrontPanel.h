#pragma once

#include <QList>
#include <QWidget>

#include <array>

class PedalLed;
class QButtonGroup;
class QComboBox;
class QDial;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class SimulatedBackend;
class SimulatedPedal;

// The simulated pedal's front panel: its five knobs, three buttons, the
// footswitch (short and long press), the remote switch, the expression input,
// the bank buttons, the effect list and the two LEDs. Working a control makes
// the pedal act and report as its firmware does: every parameter assigned to
// the control takes the new value and is reported to the host, and the
// bypass and preset/bank functions assigned to a switch run.
class PedalFrontPanel : public QWidget
{
    Q_OBJECT
public:
    // The pedal's controls, numbered as in its assignment table.
    enum Control { KI = 0, KII, KIII, KIV, KV, B1, B2, B3, FS, FL, RMT, EXP, ControlCount };
    static constexpr int KnobCount = 5;
    static constexpr int BankCount = 3;
    static constexpr int RefreshMs = 100;
    // Holding the footswitch this long is a long press (FL).
    static constexpr int LongPressMs = 600;

    explicit PedalFrontPanel(SimulatedBackend &backend, QWidget *parent = nullptr);

    static QString controlName(int code);

    // What the panel's controls do, callable directly.
    // A knob (KI..KV) or the expression input reaches `value` (0..1023).
    void turnControl(int code, int value);
    // A switch (B1..B3, FS, FL, RMT) is pressed.
    void pressSwitch(int code);
    void selectBank(int bank);
    void pickEffect(int effectNumber);

    // Shows the pedal's present state: status line, LEDs, bank, effect and
    // what each control drives.
    void refresh();

    QDial *knob(int i) const { return m_knobs.at(i); }
    QSlider *expression() const { return m_expression; }
    // B1..B3, RMT; the footswitch is footswitch().
    QPushButton *switchButton(int code) const;
    QPushButton *footswitch() const { return m_footswitch; }
    QPushButton *bankButton(int bank) const { return m_bankButtons.at(bank); }
    QComboBox *effectPicker() const { return m_effectPicker; }
    PedalLed *ledSx() const { return m_ledSx; }
    PedalLed *ledDx() const { return m_ledDx; }
    QLabel *statusLine() const { return m_status; }
    QTimer *refreshTimer() const { return m_refreshTimer; }

private:
    SimulatedPedal &pedal();
    void buildEffectPicker();
    void nextEffect();
    void footswitchPressed();
    void footswitchReleased();
    void refreshLeds(SimulatedPedal &p);
    void refreshStatus(SimulatedPedal &p);
    void refreshAssignments(SimulatedPedal &p);
    void refreshBankAndEffect(SimulatedPedal &p);
    QString effectName(int effectNumber) const;

    SimulatedBackend &m_backend;

    QWidget *m_controls = nullptr;
    std::array<QDial *, KnobCount> m_knobs {};
    std::array<QPushButton *, 3> m_buttons {};
    QPushButton *m_remote = nullptr;
    QPushButton *m_footswitch = nullptr;
    QSlider *m_expression = nullptr;
    std::array<QPushButton *, BankCount> m_bankButtons {};
    QButtonGroup *m_bankGroup = nullptr;
    QComboBox *m_effectPicker = nullptr;
    PedalLed *m_ledSx = nullptr;
    PedalLed *m_ledDx = nullptr;
    QLabel *m_status = nullptr;
    // What each control drives, shown beneath it.
    std::array<QLabel *, ControlCount> m_drives {};

    QTimer *m_refreshTimer = nullptr;
    QTimer *m_longPress = nullptr;
    bool m_longPressFired = false;
    bool m_updatingPicker = false;
    int m_ticks = 0;
    // Effect numbers of the picker's entries, in order.
    QList<int> m_effectNumbers;
};
