#pragma once

#include <QObject>
#include <QString>

// The run-wide flags and the effect selection state, with a change signal for
// each, so that windows follow them instead of reading public flags.
class RunState : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // A pedal was linked in normal mode during this run; never cleared.
    bool pedalLinked() const { return m_pedalLinked; }
    void setPedalLinked(bool on) { set(m_pedalLinked, on, &RunState::pedalLinkedChanged); }
    // The link is meant for the microcontroller's bootloader.
    bool firmwareUpgradeMode() const { return m_firmwareUpgradeMode; }
    void setFirmwareUpgradeMode(bool on) { set(m_firmwareUpgradeMode, on, &RunState::firmwareUpgradeModeChanged); }
    // FX bank mode rather than preset mode.
    bool bankMode() const { return m_bankMode; }
    void setBankMode(bool on) { set(m_bankMode, on, &RunState::bankModeChanged); }
    // A settings read-back is being applied: the parameters send nothing.
    bool requestInProgress() const { return m_requestInProgress; }
    void setRequestInProgress(bool on) { set(m_requestInProgress, on, &RunState::requestInProgressChanged); }
    // A message from the pedal is being applied: knobs send nothing back.
    bool pedalEventInProgress() const { return m_pedalEventInProgress; }
    void setPedalEventInProgress(bool on) { m_pedalEventInProgress = on; }

    QString selectedEffectName() const { return m_selectedEffectName; }
    void setSelectedEffectName(const QString &name)
    {
        set(m_selectedEffectName, name, &RunState::selectedEffectNameChanged);
    }
    // The display name of the category last clicked.
    QString currentCategory() const { return m_currentCategory; }
    void setCurrentCategory(const QString &name) { m_currentCategory = name; }
    // The selected effect is the one identified on the pedal.
    bool storedEffectSelected() const { return m_storedEffectSelected; }
    void setStoredEffectSelected(bool on) { m_storedEffectSelected = on; }

    // What the pedal last said it holds.
    QString storedEffectName() const { return m_storedEffectName; }
    void setStoredEffectName(const QString &name) { m_storedEffectName = name; }
    int storedEffectNumber() const { return m_storedEffectNumber; }
    void setStoredEffectNumber(int n) { m_storedEffectNumber = n; }
    int storedEffectVersion() const { return m_storedEffectVersion; }
    void setStoredEffectVersion(int v) { m_storedEffectVersion = v; }
    quint32 firmwareVersion() const { return m_firmwareVersion; }
    void setFirmwareVersion(quint32 v) { set(m_firmwareVersion, v, &RunState::firmwareVersionChanged); }
    // The newest firmware the editor carries.
    quint32 requiredFirmwareVersion() const { return m_requiredFirmwareVersion; }
    void setRequiredFirmwareVersion(quint32 v) { m_requiredFirmwareVersion = v; }

signals:
    void pedalLinkedChanged(bool on);
    void firmwareUpgradeModeChanged(bool on);
    void bankModeChanged(bool on);
    void requestInProgressChanged(bool on);
    void selectedEffectNameChanged(const QString &name);
    void firmwareVersionChanged(quint32 version);

private:
    template <typename T, typename Signal> void set(T &field, const T &value, Signal signal)
    {
        if (field == value)
            return;
        field = value;
        emit(this->*signal)(value);
    }

    bool m_pedalLinked = false;
    bool m_firmwareUpgradeMode = false;
    bool m_bankMode = false;
    bool m_requestInProgress = false;
    bool m_pedalEventInProgress = false;
    QString m_selectedEffectName;
    QString m_currentCategory;
    bool m_storedEffectSelected = false;
    QString m_storedEffectName;
    int m_storedEffectNumber = 0;
    int m_storedEffectVersion = 0;
    quint32 m_firmwareVersion = 0;
    quint32 m_requiredFirmwareVersion = 4;
};
