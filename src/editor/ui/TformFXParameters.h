#pragma once

#include "shell/AppContext.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class ToggleSwitch;
struct ControlDescriptor;
class TformMain;
struct PedalCommand;

// The parameter window: the editor of one effect. It has no controls of its
// own; every show builds one row per parameter from the effect's control
// descriptor, then the bypass, preset and readback rows.
class TformFXParameters : public QWidget
{
    Q_OBJECT
public:
    TformFXParameters(AppContext &ctx, TformMain &main, QWidget *parent = nullptr);

    // Builds the window for `selectedEffectName`, sizes it and shows it.
    // False (nothing built, no table changed, the window left closed) when
    // the effect's descriptor or image does not fit the window's tables; the
    // user is told which effect it was.
    bool showForEffect();
    void closeWindow();
    void EnableDisableControls(bool AEnable);
    void SetAllControlsEnabled(bool enabled);
    bool isBuilt() const { return m_built; }
    // (N + R + 4) x 25 + 10
    int windowHeight() const;

    // Live parameter messages
    void PotParameterChange(QObject *Sender);
    void SwitchParameterOnSwitch(QObject *Sender);
    void ButtonParameterClick(QObject *Sender);
    void MultiSwitchOnChange(QObject *Sender);
    void sendPot(int i);
    void sendSwitch(int i);
    void showSwitchState(int i);
    void sendButton(int i);
    void sendMultiSwitch(int i);
    void bypass(bool setBypass);

    // Assignments, reverse and LEDs
    void boxAssignOnChange(QObject *Sender);
    void boxAssignRdbcksOnChange(QObject *Sender);
    void boxAssignBypassOnChange(QObject *Sender);
    void boxAssignPresetOnChange(QObject *Sender);
    void ReverseCheckBoxOnClick(QObject *Sender);
    void EnableRevCheckBoxes();
    void DisableBypassAndPresetAssignInBankMode();
    void setParameterAssignments();
    void setReverseParameters();
    void setReadbackLEDs();
    void btnAssignClick();

    // Reading settings back (from the main window's receivedBytes)
    void update_FXParameters();
    void setItems();
    void receive_assignments_from_device();
    void receive_reverse_data_from_device();
    void receive_mode();

    // Control tables (entries the current build does not fill are null)
    std::array<QSlider *, 16> trkPot {};
    std::array<ToggleSwitch *, 16> swParameter {};
    std::array<QPushButton *, 16> btnParameter {};
    std::array<QComboBox *, 16> cmbMultiSwitch {};
    std::array<QLabel *, 16> lblParameter {};
    std::array<QLabel *, 16> lblSwitchState {};
    std::array<QComboBox *, 16> boxAssign {};
    std::array<QCheckBox *, 16> chkReverse {};
    std::array<QComboBox *, 4> boxAssignRdbcks {};
    std::array<QLabel *, 4> lblReadback {};
    QComboBox *boxAssignBypass = nullptr;
    QComboBox *boxAssignPreset = nullptr;
    QLabel *lblBypass = nullptr;
    QLabel *lblPreset = nullptr;
    QFrame *lineSeparator = nullptr;

    // Text tables and counts (kept after the window closes)
    std::array<QString, 16> parameterLine;
    std::array<QString, 4> readbackName;
    std::array<QString, 16> switchOffText;
    std::array<QString, 16> switchOnText;
    std::array<QString, 16> parameterAddress;
    std::array<int, 16> multiSwitchPositions {};
    std::array<bool, 16> isButton {};
    std::array<int, 16> buttonLatch {};
    int numPots = 0;
    int numSwitches = 0;
    int numMultiSwitches = 0;
    int numParameters = 0;
    int numReadbacks = 0;

    // Settings tables
    QList<int> parameterValues;
    std::array<int, 16> parameterAssignment {};
    std::array<int, 16> reverseParameter {};
    std::array<int, 4> readbackLED {};
    int bypassAssignment = 255;
    int presetAssignment = 255;

    static const QStringList AssignmentItems;
    static const QStringList LedItems;
    static const QStringList BypassPresetItems;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void OnClose();
    // Destroys every control of the current build; the tables' control
    // entries go back to null.
    void destroyControls();
    void buildRows(const ControlDescriptor &descriptor);
    void assignmentChanged(int i);
    void readbackChanged(int r);
    void bypassPresetChanged(bool preset);
    // The parameter write of control i: its address and value x 8192.
    PedalCommand parameterMessage(int i, quint32 value, int pauseAfterMs = 0) const;

    AppContext &m_ctx;
    TformMain &m_main;
    bool m_built = false;
};
