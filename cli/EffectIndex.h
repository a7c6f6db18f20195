#pragma once

#include <QList>
#include <QString>

#include <optional>

// The effects of the catalogue as the command line names them: by the
// number the pedal reports (the line of the effect list) or by name, with
// the category and row where the editor's lists show them.
class EffectIndex
{
public:
    struct Entry
    {
        int number = -1; // -1 when the effect list has no line for it
        QString name;
        int category = -1;
        int row = -1;
    };

    EffectIndex();

    // In category order, each category's effects in list order.
    QList<Entry> entries() const { return m_entries; }
    // A name (any case, "_" for a space) or a number (decimal, or 0x hex).
    std::optional<Entry> find(const QString &nameOrNumber) const;
    // The catalogue name of effect number `number`, if there is one.
    QString nameOf(int number) const;

private:
    QList<Entry> m_entries;
    QStringList m_effectList; // names by number
};
