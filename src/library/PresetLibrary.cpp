/*
 * Keeps a list of every .txt file in the preset folder and the backup folder, each read into an
 * Entry with its effect, date and, for backups, the operation taken from the file name. refresh()
 * rebuilds the list and emits changed(). While watching is on, a change in either folder or a new
 * backup from BackupStore triggers that refresh. filtered() and effectChoices() serve the library
 * window from the list, while load, rename and moveToTrash act on one file, the last two
 * refreshing after success.
 */
#include "PresetLibrary.h"

#include "backup/BackupName.h"
#include "backup/BackupStore.h"
#include "catalogue/Catalogue.h"
#include "core/DiagnosticLog.h"
#include "core/SettingsFolder.h"
#include "core/UserDialogs.h"
#include "files/BoundedFile.h"
#include "library/PresetLoader.h"
#include "presets/PresetFile.h"
#include "presets/PresetStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

const QString PresetLibrary::AllEffects = QStringLiteral("All effects");

PresetLibrary::PresetLibrary(SettingsFolder &folder, BackupStore &backups, Catalogue &catalogue, PresetLoader &loader,
    UserDialogs &dialogs, DiagnosticLog &log, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_backups(backups)
    , m_catalogue(catalogue)
    , m_loader(loader)
    , m_dialogs(dialogs)
    , m_log(log)
{
    // Both triggers are ignored while watching is off, so no folder is read while nobody looks.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (m_watching)
            refresh();
    });
    // A backup written by the editor itself shows at once.
    connect(&m_backups, &BackupStore::changed, this, [this] {
        if (m_watching)
            refresh();
    });
}

void PresetLibrary::setWatching(bool on)
{
    // Setting the same state again returns at once, with no extra refresh.
    if (on == m_watching)
        return;
    m_watching = on;
    if (!on) {
        // Qt warns when removePaths() is given an empty list, hence the check.
        if (!m_watcher.directories().isEmpty())
            m_watcher.removePaths(m_watcher.directories());
        return;
    }
    // A folder that cannot be made is logged and left unwatched; the refresh below still runs and
    // simply finds no files there.
    for (const QString &dir : { m_folder.presetFolder(), m_backups.folderPath() }) {
        if (!QDir().mkpath(dir))
            m_log.printLine(QStringLiteral("cannot create ") + dir);
        else
            m_watcher.addPath(dir);
    }
    refresh();
}

// Never fails: a file that cannot be read, or whose header does not parse, still gives an entry,
// with readable false and effect number and version left at -1.
PresetLibrary::Entry PresetLibrary::read(const QString &path, bool backup)
{
    const QFileInfo info(path);
    Entry entry;
    entry.path = path;
    // completeBaseName keeps inner dots, so "a.b.txt" gives "a.b".
    entry.name = info.completeBaseName();
    entry.backup = backup;
    entry.date = info.lastModified();
    if (backup) {
        // A backup whose file name parses takes its time and operation from the name instead of
        // the file's modification time.
        if (const std::optional<BackupName::Parts> parts = BackupName::parse(info.fileName())) {
            entry.date = parts->when;
            entry.operation = parts->operation;
        }
    }
    const BoundedFile::Contents contents = BoundedFile::read(path, PresetStore::FileSizeLimit);
    if (!contents.ok())
        return entry;
    const PresetFile::HeaderResult head = PresetFile::parseHeader(contents.bytes);
    if (!head.ok())
        return entry;
    entry.readable = true;
    entry.effectNumber = head.header->effectNumber;
    entry.effectVersion = head.header->effectVersion;
    // An effect number the catalogue does not know leaves effectName empty.
    entry.effectName = m_catalogue.effectNameForNumber(entry.effectNumber).value_or(QString());
    return entry;
}

void PresetLibrary::refresh()
{
    QList<Entry> entries;
    const QList<std::pair<QString, bool>> folders
        = { { m_folder.presetFolder(), false }, { m_backups.folderPath(), true } };
    for (const auto &[dir, backup] : folders) {
        for (const QFileInfo &info : QDir(dir).entryInfoList({ QStringLiteral("*.txt") }, QDir::Files))
            entries.append(read(info.filePath(), backup));
    }
    // Newest first, and equal dates go by locale-aware name. The sort is stable, so a preset and a
    // backup equal in both keep folder order, presets before backups.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.date != b.date)
            return a.date > b.date;
        return a.name.localeAwareCompare(b.name) < 0;
    });
    m_entries = entries;
    // Emitted on every refresh, whether or not anything differs.
    emit changed();
}

QList<PresetLibrary::Entry> PresetLibrary::filtered(const QString &text, const QString &effect) const
{
    QList<Entry> out;
    // Text of only spaces trims to empty and filters nothing.
    const QString needle = text.trimmed();
    for (const Entry &e : m_entries) {
        // An empty effect or AllEffects lets every entry through; any other choice drops entries
        // whose effect is unknown.
        if (!effect.isEmpty() && effect != AllEffects && e.effectName != effect)
            continue;
        // An entry is kept when any of the three fields contains the text, ignoring case.
        if (!needle.isEmpty() && !e.name.contains(needle, Qt::CaseInsensitive)
            && !e.effectName.contains(needle, Qt::CaseInsensitive)
            && !e.operation.contains(needle, Qt::CaseInsensitive))
            continue;
        out.append(e);
    }
    return out;
}

QStringList PresetLibrary::effectChoices() const
{
    QStringList names;
    for (const Entry &e : m_entries)
        if (!e.effectName.isEmpty() && !names.contains(e.effectName))
            names.append(e.effectName);
    names.sort(Qt::CaseInsensitive);
    // AllEffects always comes first, even when no entry has a known effect.
    names.prepend(AllEffects);
    return names;
}

bool PresetLibrary::fitsPedal(const Entry &entry) const
{
    // An unreadable entry never fits, so its -1 number and version are never compared.
    return entry.readable && m_loader.fitsPedal(entry.effectNumber, entry.effectVersion);
}

QCoro::Task<bool> PresetLibrary::load(QString path)
{
    const bool applied = co_await m_loader.load(path);
    co_return applied;
}

bool PresetLibrary::rename(const QString &path, const QString &newName)
{
    // "Clean.TXT" becomes "Clean": the suffix is dropped in any case and added back below as
    // lower-case ".txt".
    QString name = newName.trimmed();
    if (name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
        name.chop(4);
    const QFileInfo info(path);
    // Names that fileSafe would change and names starting with a dot are refused along with empty
    // ones; the message quotes the name as typed.
    if (name.isEmpty() || name != BackupName::fileSafe(name) || name.startsWith(QLatin1Char('.'))) {
        m_dialogs.information(QStringLiteral("\"%1\" cannot be a preset's name: it is empty or holds one of "
                                             "< > : \" / \\ | ? *.")
                                  .arg(newName));
        return false;
    }
    // An unchanged name counts as success without touching the file.
    if (name == info.completeBaseName())
        return true;
    const QString target = info.dir().filePath(name + QStringLiteral(".txt"));
    // Checked before renaming, so the user is told plainly that the name is taken.
    if (QFileInfo::exists(target)) {
        m_dialogs.information(QStringLiteral("There is already a preset named \"%1\".").arg(name));
        return false;
    }
    if (!QFile::rename(path, target)) {
        m_dialogs.information(QStringLiteral("\"%1\" could not be renamed.").arg(info.fileName()));
        return false;
    }
    m_log.printLine(
        QStringLiteral("preset renamed: ") + info.fileName() + QStringLiteral(" to ") + name + QStringLiteral(".txt"));
    // Refreshes at once, even while not watching, so the caller sees the new name.
    refresh();
    return true;
}

bool PresetLibrary::moveToTrash(const QString &path)
{
    // Qt makes the trash inside the desktop's data folder but not that
    // folder itself; without it the file would land in "files/" below the
    // current folder.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        QDir().mkpath(data);
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash)) {
        m_dialogs.information(QStringLiteral("\"%1\" could not be moved to the trash; it was left where it is.")
                                  .arg(QFileInfo(path).fileName()));
        return false;
    }
    m_log.printLine(QStringLiteral("moved to the trash: ") + path);
    refresh();
    return true;
}
