/*
 * Settles what a start needs before anything is opened: the command line, then the data folder,
 * then the stored settings. The constructor stops at the first step that ends the start or leaves
 * nothing to load, and the members it did not reach keep their initial values. The result stays in
 * members until report() prints or logs it, so a caller asks report() before it relies on the
 * folder.
 */
#include "app/early_start.h"

#include "app/console.h"
#include "core/localization/app_localizations.h"
#include "core/logging/log_categories.h"
#include "core/settings/settings_store.h"

#include <QFileInfo>
#include <QLocale>
#include <QSettings>

#include <cstdio>

QString messageLanguage(const QStringList &arguments)
{
    const CommandLineHints hints = readCommandLineHints(arguments);
    if (hints.languageCode)
        return *hints.languageCode;
    const QString folder = hints.dataDir.value_or(DataFolder::defaultPath());
    const QString path = SettingsStore::filePathIn(folder);
    if (QFileInfo::exists(path)) {
        const QSettings file(path, QSettings::IniFormat);
        // A stored code outside the supported list counts as no code at all, so the texts fall
        // back to Spanish.
        const QString stored = file.value(QString::fromLatin1(SettingsKeys::language)).toString();
        if (supportedLanguageCodes().contains(stored))
            return stored;
    }
    return QStringLiteral("es");
}

EarlyStart::EarlyStart(const QStringList &arguments, const QList<CommandLineExtension> &extensions,
                       DataFolderUse use)
    : m_use(use)
{
    const AppLocalizations messages{QLocale(messageLanguage(arguments))};
    m_outcome
        = parseCommandLine(arguments, messages, programCommandLineContext(), extensions, m_parser);
    if (m_outcome.action != CommandLineOutcome::Action::run) {
        m_exitCode = m_outcome.exitCode();
        return;
    }
    m_prepared = DataFolder::prepare(options().dataDir.value_or(DataFolder::defaultPath()),
                                     messages.languageCode());
    if (!m_prepared.folder) {
        // With settingsOnly the exit code stays empty and m_stored keeps its defaults, so the
        // start goes on without a folder.
        if (m_use == DataFolderUse::required)
            m_exitCode = CommandLineOutcome::usageErrorExitCode;
        return;
    }
    // With --reset-settings the stored file is left for now: a start removes it only once it
    // owns the folder, so that a second start never takes the settings from under an open window.
    if (options().resetSettings)
        return;
    SettingsStore::Loaded loaded
        = SettingsStore(SettingsStore::filePathIn(m_prepared.folder->path())).load();
    m_stored = std::move(loaded.settings);
    m_settingsWarnings = std::move(loaded.warnings);
}

std::optional<int> EarlyStart::report() const
{
    // The line's outcome is looked at first: when the line ended the start, the constructor
    // returned before preparing a folder, and the missing folder must not be reported as an error.
    if (const std::optional<int> finished = finishCommandLine(m_outcome))
        return finished;
    if (!m_prepared.folder) {
        if (m_use == DataFolderUse::required) {
            printLine(stderr, m_prepared.error);
            return m_exitCode;
        }
        qCWarning(lcSettings, "starting from the default settings: %s",
                  qPrintable(m_prepared.error));
    }
    for (const QString &warning : m_settingsWarnings)
        qCWarning(lcSettings, "%s", qPrintable(warning));
    return m_exitCode;
}

QString EarlyStart::languageCode() const
{
    return options().languageCode.value_or(m_stored.languageCode);
}

void EarlyStart::discardStoredSettingsIfAsked() const
{
    if (!options().resetSettings || !m_prepared.folder)
        return;
    const SettingsStore store(SettingsStore::filePathIn(m_prepared.folder->path()));
    // The constructor skipped the load, so this run already holds the defaults and a failed
    // removal is only logged.
    if (!store.reset())
        qCWarning(lcSettings, "cannot remove %s; starting from the defaults anyway",
                  qPrintable(store.filePath()));
}
