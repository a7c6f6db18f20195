/*
 * Builds two lists once, at construction: effect names by number, taken from the "effect_list"
 * resource, and a flat table of entries from each catalogue category's resource. Each entry holds
 * its number, name, category and row. find and nameOf answer from these lists without reading the
 * resources again.
 */
#include "EffectIndex.h"

#include "catalogue/Catalogue.h"
#include "catalogue/ResourceStore.h"

namespace {

QStringList resourceLines(const QString &name)
{
    const std::optional<QByteArray> data = ResourceStore::load(name);
    return data ? splitResourceLines(*data) : QStringList();
}

QString normalised(const QString &name)
{
    // Underscores become spaces, runs of spaces collapse, and case is folded, so "Big_Muff  Pi"
    // and "big muff pi" compare equal.
    return QString(name).replace(QLatin1Char('_'), QLatin1Char(' ')).simplified().toCaseFolded();
}

} // namespace

EffectIndex::EffectIndex()
{
    // Keeps the text after the first ':' of each line, as "12:Chorus" gives "Chorus"; a line with
    // no ':' gives indexOf -1 and is kept whole.
    for (const QString &line : resourceLines(QStringLiteral("effect_list")))
        m_effectList << line.mid(line.indexOf(QLatin1Char(':')) + 1);
    const QStringList categories = Catalogue::categoryNames();
    for (int c = 0; c < categories.size(); ++c) {
        const QStringList names = resourceLines(Catalogue::categoryResourceName(c));
        for (int row = 0; row < names.size(); ++row)
            m_entries.append({ int(m_effectList.indexOf(names.at(row))), names.at(row), c, row });
    }
}

QString EffectIndex::nameOf(int number) const
{
    return m_effectList.value(number);
}

std::optional<EffectIndex::Entry> EffectIndex::find(const QString &nameOrNumber) const
{
    bool isNumber = false;
    const QString text = nameOrNumber.trimmed();
    const int number = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toInt(&isNumber, 16)
                                                                                 : text.toInt(&isNumber, 10);
    for (const Entry &entry : m_entries) {
        // Text that parses as a number is matched only by number, so "0x1F" looks for 31 and never
        // for a name; the first match in category order wins.
        if (isNumber ? entry.number == number : normalised(entry.name) == normalised(nameOrNumber))
            return entry;
    }
    return std::nullopt;
}
