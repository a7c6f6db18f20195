/*
 * Maps each overwriting operation to the label used in backup file names and in the question after
 * a failed backup. A value outside the enum gives an empty string.
 */
#include "OverwriteHook.h"

QString overwriteName(Overwrite operation)
{
    switch (operation) {
    case Overwrite::Upload:
        return QStringLiteral("Upload Effect");
    case Overwrite::UploadToBank:
        return QStringLiteral("Upload to FX Bank");
    case Overwrite::PresetLoad:
        return QStringLiteral("Load Preset");
    case Overwrite::RestoreBackup:
        return QStringLiteral("Restore Backup");
    case Overwrite::StoreSettings:
        return QStringLiteral("Store Settings");
    case Overwrite::EraseSettings:
        return QStringLiteral("Erase Settings");
    case Overwrite::FirmwareUpgrade:
        return QStringLiteral("Firmware Upgrade");
    }
    return QString();
}
