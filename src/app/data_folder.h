#pragma once

#include <QString>

#include <optional>

struct PreparedDataFolder;

// The folder holding the settings and the recordings: --data-dir, or the platform's application
// data folder. Recordings are health data, so a folder this program creates is readable by its
// owner only (0700) and so are the files it creates there (0600).
class DataFolder final
{
public:
    // The folder used without --data-dir (QStandardPaths::AppDataLocation).
    static QString defaultPath();

    // Creates `path` (and missing parents) if needed; the folder itself is created 0700. A folder
    // that already exists keeps its permissions: --data-dir may name one the user made (a warning
    // is logged when others may enter it). Fails when the path cannot be created or is not a
    // folder; a folder that cannot be written to is returned marked read-only, with the error
    // text that says so.
    static PreparedDataFolder prepare(const QString &path, const QString &languageCode);

    QString path() const { return m_path; }
    QString filePath(const QString &name) const;

    // Creates the file `name` in the folder with permissions 0600 if it does not exist yet, and
    // narrows an existing one to 0600. False when neither works.
    bool ensurePrivateFile(const QString &name) const;

private:
    explicit DataFolder(QString canonicalPath)
        : m_path(std::move(canonicalPath))
    {}

    QString m_path;
};

// The outcome of DataFolder::prepare(): the folder, or a finished, localized error text (also set
// for a read-only folder).
struct PreparedDataFolder
{
    std::optional<DataFolder> folder;
    QString error;
    bool readOnly = false;
};
