/*
 * Adds Alt-key marks ('&' before one letter) to the captions of a menu bar or menu, and strips
 * them for display. assignActions first collects the letters already marked among siblings, then
 * marks each unmarked caption with the letter choose picks, then recurses into submenus. Each
 * submenu gets a fresh set of taken letters, so marks only avoid clashes among siblings.
 */
#include "Mnemonics.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

namespace Mnemonics {
namespace {

// Only letters and digits can become marks; spaces and punctuation never do.
bool usable(QChar c)
{
    return c.isLetterOrNumber();
}

// The position in `text` of the letter to mark, given the letters taken.
qsizetype choose(const QString &text, const QSet<QChar> &taken)
{
    // First letters of words, then every other letter, then anything.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // For "Load IR" the word starts are 'L' (0) and 'I' (5); letters are compared lower-cased,
        // so "L" and "l" clash.
        const bool wordStart = i == 0 || !text.at(i - 1).isLetterOrNumber();
        if (wordStart && usable(text.at(i)) && !taken.contains(text.at(i).toLower()))
            return i;
    }
    for (qsizetype i = 0; i < text.size(); ++i)
        if (usable(text.at(i)) && !taken.contains(text.at(i).toLower()))
            return i;
    // This pass ignores taken letters, so two siblings can end up sharing a mark rather than one
    // having none.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (usable(text.at(i)))
            return i;
    // Only when the caption has no letter or digit at all, such as "..."; the caller then leaves
    // it unchanged.
    return -1;
}

void assignActions(const QList<QAction *> &actions)
{
    QSet<QChar> taken;
    // Marks already there are kept and count as taken.
    for (QAction *a : actions) {
        const QString text = a->text();
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        // "&&" is a literal ampersand, not a mark, so it takes nothing; only the first '&' is
        // looked at.
        if (at >= 0 && at + 1 < text.size() && text.at(at + 1) != QLatin1Char('&'))
            taken.insert(text.at(at + 1).toLower());
    }
    for (QAction *a : actions) {
        if (a->isSeparator() || a->property(SkipProperty).toBool())
            continue;
        QString text = a->text();
        // Any '&', including a literal "&&", leaves the caption as it is.
        if (text.contains(QLatin1Char('&')))
            continue;
        const qsizetype at = choose(text, taken);
        if (at < 0)
            continue;
        // With "File" already marked, "Firmware" finds 'f' taken at its only word start and
        // becomes "F&irmware".
        taken.insert(text.at(at).toLower());
        text.insert(at, QLatin1Char('&'));
        a->setText(text);
    }
    // Recursion runs after all siblings are marked, so each submenu's own pass is independent of
    // this level.
    for (QAction *a : actions)
        if (QMenu *sub = a->menu())
            assign(sub);
}

} // namespace

void assign(QMenuBar *bar)
{
    assignActions(bar->actions());
}

void assign(QMenu *menu)
{
    assignActions(menu->actions());
}

QString shownText(const QString &text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&&" skips the first '&' and keeps the second; a trailing lone '&' is kept as is.
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text.at(i);
    }
    return shown;
}

} // namespace Mnemonics
