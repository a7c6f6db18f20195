#pragma once

#include <QWidget>

class BackupStore;
class PresetLoader;
class QLabel;
class QPushButton;
class QSpinBox;
class QTreeWidget;

// "File > Restore Backup...": the backups, newest first, with the time each
// was made, the effect it holds and the operation that followed; the chosen
// one is restored on the pedal. Also the setting of how many are kept.
class RestoreBackupWindow : public QWidget
{
    Q_OBJECT
public:
    RestoreBackupWindow(BackupStore &store, PresetLoader &loader, QWidget *parent = nullptr);

    QTreeWidget *list() const { return m_list; }
    // Restores the backup in `row` of the list.
    void restoreRow(int row);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showBackups();

    BackupStore &m_store;
    PresetLoader &m_loader;
    QTreeWidget *m_list = nullptr;
    QLabel *m_empty = nullptr;
    QPushButton *m_restore = nullptr;
    QSpinBox *m_kept = nullptr;
};
