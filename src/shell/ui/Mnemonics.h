#pragma once

#include <QString>

class QMenu;
class QMenuBar;

// Alt keys for a menu bar, its menus and their items. Each caption gets one
// letter marked: the first letter of one of its words that no sibling has
// taken, else any other letter or digit of it not taken, else its first
// character. The captions read as before; only the mark is added.
namespace Mnemonics {

// Items with this property set to true keep their text as it is (lines
// whose text the program rewrites, such as "Editor Version: ").
inline constexpr char SkipProperty[] = "strellxNoMnemonic";

void assign(QMenuBar *bar);
void assign(QMenu *menu);
// The caption without its mark ("&File" -> "File", "&&" -> "&").
QString shownText(const QString &text);

} // namespace Mnemonics
