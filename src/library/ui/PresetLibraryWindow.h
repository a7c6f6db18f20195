#pragma once

#include <QWidget>

class PresetLibrary;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The preset library panel: the presets and backups with their effect, date
// and whether they fit the effect the pedal holds; a text filter and an
// effect filter. Double-click (or Load) puts a preset on the pedal; a name
// is edited in place (F2 or Rename); Move to Trash uses the desktop's trash.
// While it is open it follows the folders' changes.
class PresetLibraryWindow : public QWidget
{
    Q_OBJECT
public:
    enum Column { NameColumn, EffectColumn, DateColumn, KindColumn, FitsColumn };

    explicit PresetLibraryWindow(PresetLibrary &library, QWidget *parent = nullptr);

    QTreeWidget *list() const { return m_list; }
    QLineEdit *textFilter() const { return m_filter; }
    QComboBox *effectFilter() const { return m_effect; }
    // The row of the entry with this path, or -1.
    int rowOf(const QString &path) const;
    // The entries as they stand (after a change of the pedal's effect too).
    void showEntries();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString currentPath() const;
    void loadItem(QTreeWidgetItem *item);
    void showEffectChoices();

    PresetLibrary &m_library;
    QLineEdit *m_filter = nullptr;
    QComboBox *m_effect = nullptr;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_load = nullptr;
    QPushButton *m_rename = nullptr;
    QPushButton *m_trash = nullptr;
    bool m_showing = false;
};
