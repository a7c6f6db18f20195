#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// One parameter of the effect in the parameter window: what its row shows
// (the knob's position, the switch, the selector's position, its assignment,
// its reverse box) and which of its controls can be used. Changes come
// through ParameterModel, which applies the rules of each control; the
// window only shows them and hands the user's changes on.
class Parameter : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Knob, Switch, Button, Selector };

    struct Definition
    {
        Kind kind = Kind::Knob;
        QString line; // the descriptor line, unchanged
        QString name; // the name label's text
        quint16 address = 0; // from the effect image
        QString offText; // switch only
        QString onText;
        QStringList positions; // selector only
    };

    Parameter(int index, Definition definition, bool editable, QObject *parent = nullptr);

    int index() const { return m_index; }
    Kind kind() const { return m_def.kind; }
    const Definition &definition() const { return m_def; }
    QString name() const { return m_def.name; }
    quint16 address() const { return m_def.address; }
    int positionCount() const { return int(m_def.positions.size()); }

    // Knob: 0..1023. Switch: 1 on, 0 off. Selector: the position, -1 none.
    int position() const { return m_position; }
    bool isOn() const { return m_position != 0; }
    // Push button pressed on the pedal (shown held down).
    bool isDown() const { return m_down; }
    // The switch's state label: its ON or OFF text; empty for a button.
    QString stateText() const { return m_stateText; }
    // Position on the assignment selector: 0 "KI" .. 11 "EXP", 12 "--",
    // -1 nothing chosen yet.
    int assignPosition() const { return m_assignPosition; }
    bool isReverseChecked() const { return m_reverseChecked; }

    bool isControlEnabled() const { return m_controlEnabled; }
    bool isLabelEnabled() const { return m_labelEnabled; }
    bool isAssignEnabled() const { return m_assignEnabled; }
    bool isReverseEnabled() const { return m_reverseEnabled; }

signals:
    // Something the row shows has changed.
    void changed();

private:
    friend class ParameterModel;
    template <typename T> bool update(T &field, const T &value)
    {
        if (field == value)
            return false;
        field = value;
        emit changed();
        return true;
    }

    int m_index;
    Definition m_def;
    int m_position;
    bool m_down = false;
    QString m_stateText;
    int m_assignPosition = -1;
    bool m_reverseChecked = false;
    bool m_controlEnabled;
    bool m_labelEnabled = true;
    bool m_assignEnabled;
    bool m_reverseEnabled = false;
};

// One readback of the effect: a value the pedal can show on one of its LEDs.
class Readback : public QObject
{
    Q_OBJECT
public:
    Readback(int index, const QString &name, bool editable, QObject *parent = nullptr)
        : QObject(parent)
        , m_index(index)
        , m_name(name)
        , m_ledEnabled(editable)
    {
    }

    int index() const { return m_index; }
    QString name() const { return m_name; }
    // Position on the LED selector: 0 "SX", 1 "DX", 2 "RED", 3 "GREEN",
    // 4 "--", -1 nothing chosen yet.
    int ledPosition() const { return m_ledPosition; }
    bool isLedEnabled() const { return m_ledEnabled; }
    bool isLabelEnabled() const { return m_labelEnabled; }

signals:
    void changed();

private:
    friend class ParameterModel;
    int m_index;
    QString m_name;
    int m_ledPosition = -1;
    bool m_ledEnabled;
    bool m_labelEnabled = true;
};
