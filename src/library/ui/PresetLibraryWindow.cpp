/*
 * A top-level window listing the preset library, where a text filter and an effect combo narrow
 * the list and buttons load, rename or trash the chosen file. Each row keeps its file's path under
 * PathRole on the name column, and every action reads it from there. Watching is turned on when
 * the window is shown and off when it is hidden. The effect choices and rows are rebuilt whenever
 * the library emits changed(). The m_showing flag marks a rebuild, so item changes the rebuild
 * makes are not taken as the user's renames.
 */
#include "PresetLibraryWindow.h"

#include "library/PresetLibrary.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Role under which the name column stores the full file path.
constexpr int PathRole = Qt::UserRole;

} // namespace

PresetLibraryWindow::PresetLibraryWindow(PresetLibrary &library, QWidget *parent)
    : QWidget(parent)
    , m_library(library)
{
    setObjectName(QStringLiteral("PresetLibraryWindow"));
    setWindowTitle(QStringLiteral("Preset Library"));
    setWindowFlags(Qt::Window);
    resize(640, 420);

    auto *layout = new QVBoxLayout(this);
    auto *filters = new QHBoxLayout;
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("edtLibraryFilter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter by name, effect or operation"));
    m_filter->setClearButtonEnabled(true);
    m_effect = new QComboBox(this);
    m_effect->setObjectName(QStringLiteral("cmbLibraryEffect"));
    m_effect->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    filters->addWidget(m_filter, 1);
    filters->addWidget(m_effect);
    layout->addLayout(filters);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstLibrary"));
    m_list->setHeaderLabels({ QStringLiteral("Name"), QStringLiteral("Effect"), QStringLiteral("Date"),
        QStringLiteral("Kind"), QStringLiteral("Fits the pedal") });
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the edit key starts editing, which leaves double-click free to load.
    m_list->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_list->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    for (int c : { EffectColumn, DateColumn, KindColumn, FitsColumn })
        m_list->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // The name column takes the spare width while the others fit their contents.
    m_list->header()->setStretchLastSection(false);
    layout->addWidget(m_list, 1);

    auto *buttons = new QHBoxLayout;
    m_load = new QPushButton(QStringLiteral("Load"), this);
    m_load->setObjectName(QStringLiteral("btnLibraryLoad"));
    m_rename = new QPushButton(QStringLiteral("Rename"), this);
    m_rename->setObjectName(QStringLiteral("btnLibraryRename"));
    m_trash = new QPushButton(QStringLiteral("Move to Trash"), this);
    m_trash->setObjectName(QStringLiteral("btnLibraryTrash"));
    buttons->addWidget(m_load);
    buttons->addWidget(m_rename);
    buttons->addWidget(m_trash);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(m_filter, &QLineEdit::textChanged, this, &PresetLibraryWindow::showEntries);
    connect(m_effect, &QComboBox::currentTextChanged, this, &PresetLibraryWindow::showEntries);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item, int column) {
        // A double click on the name edits nothing: it loads.
        Q_UNUSED(column)
        loadItem(item);
    });
    // With no row chosen this does nothing, as loadItem checks for null.
    connect(m_load, &QPushButton::clicked, this, [this] { loadItem(m_list->currentItem()); });
    connect(m_rename, &QPushButton::clicked, this, [this] {
        if (QTreeWidgetItem *item = m_list->currentItem())
            m_list->editItem(item, NameColumn);
    });
    connect(m_trash, &QPushButton::clicked, this, [this] {
        const QString path = currentPath();
        if (!path.isEmpty())
            m_library.moveToTrash(path);
    });
    // Only the user's edits of the name column rename. A refused rename rebuilds the list so the
    // old name shows again, and a successful one refreshes the library, which rebuilds it too.
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (column != NameColumn || m_showing)
            return;
        const QString path = item->data(NameColumn, PathRole).toString();
        if (!m_library.rename(path, item->text(NameColumn)))
            showEntries();
    });
    // The three buttons follow whether a row is chosen.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] {
        const bool chosen = m_list->currentItem() != nullptr;
        m_load->setEnabled(chosen);
        m_rename->setEnabled(chosen);
        m_trash->setEnabled(chosen);
    });
    // Choices come first, so the entries are filtered by the combo's updated text.
    connect(&m_library, &PresetLibrary::changed, this, [this] {
        showEffectChoices();
        showEntries();
    });
    showEffectChoices();
    showEntries();
}

void PresetLibraryWindow::showEvent(QShowEvent *event)
{
    // Turning watching on refreshes the library, so the list is current each time the window
    // opens.
    m_library.setWatching(true);
    QWidget::showEvent(event);
}

void PresetLibraryWindow::hideEvent(QHideEvent *event)
{
    // Folder changes are not followed while the window is hidden.
    m_library.setWatching(false);
    QWidget::hideEvent(event);
}

void PresetLibraryWindow::showEffectChoices()
{
    const QString chosen = m_effect->currentText();
    // Blocks currentTextChanged while the combo is refilled, so the list is not rebuilt once per
    // step; the changed() handler rebuilds it afterwards.
    const QSignalBlocker quiet(m_effect);
    m_effect->clear();
    m_effect->addItems(m_library.effectChoices());
    const int at = m_effect->findText(chosen);
    // Keeps the chosen effect while it is still offered, otherwise falls back to index 0, which is
    // AllEffects.
    m_effect->setCurrentIndex(at >= 0 ? at : 0);
}

void PresetLibraryWindow::showEntries()
{
    // Remembers the chosen file so the same row can be chosen again after the rebuild.
    const QString chosen = currentPath();
    m_showing = true;
    m_list->clear();
    const QLocale locale;
    for (const PresetLibrary::Entry &e : m_library.filtered(m_filter->text(), m_effect->currentText())) {
        // The effect column shows the catalogue name, "effect 7" for a readable preset with
        // unknown number 7, or "(not a preset)".
        const QString effect = e.effectName.isEmpty()
            ? (e.readable ? QStringLiteral("effect %1").arg(e.effectNumber) : QStringLiteral("(not a preset)"))
            : e.effectName;
        auto *item = new QTreeWidgetItem(m_list,
            { e.name, effect, locale.toString(e.date, QLocale::ShortFormat),
                e.backup ? QStringLiteral("Backup") : QStringLiteral("Preset"),
                m_library.fitsPedal(e) ? QStringLiteral("yes") : QString() });
        item->setData(NameColumn, PathRole, e.path);
        // Every row is editable, backups included, but editing starts only from the edit key or
        // Rename.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setToolTip(NameColumn, e.path);
        if (!e.operation.isEmpty())
            item->setToolTip(KindColumn, QStringLiteral("Made before ") + e.operation);
        if (e.path == chosen)
            m_list->setCurrentItem(item);
    }
    // When the old choice is gone the first row is chosen, so a non-empty list always has a
    // current row.
    if (!m_list->currentItem() && m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    const bool chosenRow = m_list->currentItem() != nullptr;
    m_load->setEnabled(chosenRow);
    m_rename->setEnabled(chosenRow);
    m_trash->setEnabled(chosenRow);
    // Cleared only at the end, so item changes made during the rebuild never reach rename.
    m_showing = false;
}

int PresetLibraryWindow::rowOf(const QString &path) const
{
    for (int r = 0; r < m_list->topLevelItemCount(); ++r)
        if (m_list->topLevelItem(r)->data(NameColumn, PathRole).toString() == path)
            return r;
    return -1;
}

QString PresetLibraryWindow::currentPath() const
{
    // No chosen row gives an empty path, which the trash button ignores.
    const QTreeWidgetItem *item = m_list ? m_list->currentItem() : nullptr;
    return item ? item->data(NameColumn, PathRole).toString() : QString();
}

void PresetLibraryWindow::loadItem(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The returned task is not awaited here; the loader reports problems in its own dialogs.
    m_library.load(item->data(NameColumn, PathRole).toString());
}
