/*
 * Lists the backup store's entries in a single-selection list with date, effect and operation
 * columns. It lets the user set how many backups the store keeps, and passes the chosen entry's
 * file path to the preset loader to restore. showBackups rebuilds the rows from the store when the
 * window is built, each time it is shown, and whenever the store reports a change while the window
 * is visible. Each row carries its path as user-role data in column 0, and restoreRow reads it
 * back by row index.
 */
#include "RestoreBackupWindow.h"

#include "backup/BackupStore.h"
#include "library/PresetLoader.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

RestoreBackupWindow::RestoreBackupWindow(BackupStore &store, PresetLoader &loader, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_loader(loader)
{
    setObjectName(QStringLiteral("RestoreBackupWindow"));
    setWindowTitle(QStringLiteral("Restore Backup"));
    setWindowFlags(Qt::Window);
    resize(560, 360);

    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("A backup is made of what the pedal holds before anything replaces it. "
                                            "Newest first:"),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstBackups"));
    m_list->setHeaderLabels({ QStringLiteral("Date"), QStringLiteral("Effect"), QStringLiteral("Before") });
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_list, 1);
    m_empty = new QLabel(QStringLiteral("No backups yet."), this);
    m_empty->setObjectName(QStringLiteral("lblNoBackups"));
    layout->addWidget(m_empty);

    auto *row = new QHBoxLayout;
    auto *keptLabel = new QLabel(QStringLiteral("Backups kept:"), this);
    m_kept = new QSpinBox(this);
    m_kept->setObjectName(QStringLiteral("spnBackupsKept"));
    // QSpinBox clamps setValue to this range, so a kept count outside 1..MostKept from the store
    // is shown at the nearest bound.
    m_kept->setRange(1, BackupStore::MostKept);
    m_kept->setValue(m_store.keptCount());
    keptLabel->setBuddy(m_kept);
    row->addWidget(keptLabel);
    row->addWidget(m_kept);
    row->addStretch(1);
    m_restore = new QPushButton(QStringLiteral("Restore"), this);
    m_restore->setObjectName(QStringLiteral("btnRestoreBackup"));
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnCloseBackups"));
    row->addWidget(m_restore);
    row->addWidget(close);
    layout->addLayout(row);

    // editingFinished fires on Return or loss of focus, not on each arrow step, so the store is
    // written once per edit.
    connect(m_kept, &QSpinBox::editingFinished, this, [this] { m_store.setKeptCount(m_kept->value()); });
    // With no current item, row() is -1; restoreRow then finds no item and does nothing.
    connect(m_restore, &QPushButton::clicked, this, [this] { restoreRow(m_list->currentIndex().row()); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
        [this](QTreeWidgetItem *item) { restoreRow(m_list->indexOfTopLevelItem(item)); });
    connect(m_list, &QTreeWidget::currentItemChanged, this,
        [this] { m_restore->setEnabled(m_list->currentItem() != nullptr); });
    // Changes while the window is hidden are skipped; showEvent rebuilds the list anyway.
    connect(&m_store, &BackupStore::changed, this, [this] {
        if (isVisible())
            showBackups();
    });
    showBackups();
}

void RestoreBackupWindow::showEvent(QShowEvent *event)
{
    // Re-read on every show so the spin box matches the store rather than an edit that was never
    // committed.
    m_kept->setValue(m_store.keptCount());
    showBackups();
    QWidget::showEvent(event);
}

void RestoreBackupWindow::showBackups()
{
    // clear() deletes the previous items, so no current item survives the rebuild.
    m_list->clear();
    const QLocale locale;
    for (const BackupStore::Entry &e : m_store.list()) {
        auto *item
            = new QTreeWidgetItem(m_list, { locale.toString(e.when, QLocale::ShortFormat), e.effect, e.operation });
        // The path is what restoreRow hands to the loader; the displayed columns are never read
        // back.
        item->setData(0, Qt::UserRole, e.path);
        item->setToolTip(0, e.fileName);
    }
    // Making the first row current lets Restore act at once without a click.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    m_empty->setVisible(m_list->topLevelItemCount() == 0);
    m_restore->setEnabled(m_list->currentItem() != nullptr);
}

void RestoreBackupWindow::restoreRow(int row)
{
    // topLevelItem returns null for any row out of range, including -1.
    QTreeWidgetItem *item = m_list->topLevelItem(row);
    if (!item)
        return;
    const QString path = item->data(0, Qt::UserRole).toString();
    // The restore asks its own questions; this list has done its part.
    hide();
    m_loader.restore(path);
}
