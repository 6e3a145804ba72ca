/*
 * Turns a requested path into a usable DataFolder or an error text in the given language. The
 * constructor is private, so a path becomes a folder through prepare(), which creates what is
 * missing before checking kind and access. The other methods build file names on the canonical
 * path it stored.
 */
#include "app/data_folder.h"

#include "core/localization/app_localizations.h"
#include "core/logging/log_categories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr QFileDevice::Permissions ownerOnlyFolder
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

QString DataFolder::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

PreparedDataFolder DataFolder::prepare(const QString &path, const QString &languageCode)
{
    const AppLocalizations l10n{QLocale(languageCode)};
    auto failure = [&](const char *key) {
        return PreparedDataFolder{
            std::nullopt, l10n.text(QLatin1String(key),
                                    {{QStringLiteral("path"), QDir::toNativeSeparators(path)}})};
    };

    const QString absolute = QFileInfo(path).absoluteFilePath();
    QFileInfo info(absolute);
    if (!info.exists()) {
        // Missing parents get default permissions; just the last folder is made owner-only. For
        // a/b/c with only a present, mkpath() makes b and mkdir() makes c.
        const QFileInfo parent(info.absolutePath());
        if (!parent.exists() && !QDir().mkpath(parent.absoluteFilePath()))
            return failure("data_folder_cannot_create");
        // Created with its final permissions at once: there is no moment when others could enter.
        if (!QDir().mkdir(absolute, ownerOnlyFolder))
            return failure("data_folder_cannot_create");
        // QFileInfo caches what it saw; without this, isDir() would still answer for the missing
        // folder.
        info.refresh();
    }
    if (!info.isDir())
        return failure("data_folder_not_a_folder");
    // Without the execute bit nothing inside can be opened, so no folder is returned, unlike the
    // read-only case below.
    if (!info.isExecutable())
        return failure("data_folder_not_writable");
    const auto others = info.permissions()
                        & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                           | QFileDevice::ReadOther | QFileDevice::WriteOther
                           | QFileDevice::ExeOther);
    // Qt keeps one hex digit per class of user: owner at bit 12, group at 4, others at 0. For
    // 0x7750 the shifts give 7, 5 and 0, printed as 750.
    if (others) {
        // Not changed: the user may share it on purpose. Said once, at start.
        qCWarning(lcSettings,
                  "the data folder %s is open to other users (mode %03o); recordings are health "
                  "data, consider chmod 700",
                  qPrintable(QDir::toNativeSeparators(absolute)),
                  unsigned(((info.permissions().toInt() >> 12) & 07) << 6
                           | ((info.permissions().toInt() >> 4) & 07) << 3
                           | (info.permissions().toInt() & 07)));
    }
    if (!info.isWritable()) {
        // Still usable for reading: the recording commands read from it and the window shows the
        // live view without recording.
        PreparedDataFolder readOnly = failure("data_folder_not_writable");
        // Folder and error are both set here, so a filled error alone does not mean failure.
        readOnly.folder = DataFolder(info.canonicalFilePath());
        readOnly.readOnly = true;
        return readOnly;
    }
    return PreparedDataFolder{DataFolder(info.canonicalFilePath()), {}};
}

QString DataFolder::filePath(const QString &name) const
{
    return QDir(m_path).filePath(name);
}

bool DataFolder::ensurePrivateFile(const QString &name) const
{
    QFile file(filePath(name));
    if (file.exists())
        return file.setPermissions(ownerOnlyFile);
    // NewOnly makes the open fail if the file appeared after the check above, and the permissions
    // apply from its creation.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnlyFile))
        return false;
    file.close();
    return true;
}
