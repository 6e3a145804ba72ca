#pragma once

#include "app/command_line.h"
#include "app/data_folder.h"
#include "core/settings/app_settings.h"

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// How a start uses the data folder.
enum class DataFolderUse {
    // The bedside keeps its recordings there: a folder that cannot be made ends the start.
    required,
    // The station only reads its settings there: without the folder it starts from the defaults.
    settingsOnly,
};

// The language of the help and error texts, known before the line is parsed: --lang, else the
// one stored in the data folder named on the line (or the default one), else Spanish. Read
// without creating or changing anything.
QString messageLanguage(const QStringList &arguments);

// What every start of the program does before it opens anything, the same way for the bedside
// window, the bedside without a screen and the station: the command line read with its texts in
// the user's language, the data folder prepared and the stored settings read. Nothing is printed
// or logged until report(), so that what the start decided can be looked at first.
class EarlyStart final
{
public:
    EarlyStart(const QStringList &arguments, const QList<CommandLineExtension> &extensions,
               DataFolderUse use = DataFolderUse::required);
    Q_DISABLE_COPY_MOVE(EarlyStart)

    // Prints what ends the start here (the help or version text, a bad line, a data folder that
    // cannot be used) and logs the settings' warnings; gives the exit status when the start
    // ends here, none to go on.
    std::optional<int> report() const;

    // The exit status when the start ends here (see report()), none to go on.
    std::optional<int> exitCode() const { return m_exitCode; }

    // The parsed line, for the other units' options.
    const QCommandLineParser &parser() const { return m_parser; }
    const CommandLineOutcome &outcome() const { return m_outcome; }
    const CommandLineOptions &options() const { return m_outcome.options; }

    // The prepared folder; none when it cannot be used (or the line was not for a run).
    const std::optional<DataFolder> &folder() const { return m_prepared.folder; }
    // The folder exists but cannot be written to: it is still read.
    bool folderReadOnly() const { return m_prepared.readOnly; }
    // Why the folder cannot be used or written to, in the language of the messages; empty when
    // it can.
    const QString &folderProblem() const { return m_prepared.error; }

    // The settings as stored: the defaults with --reset-settings (the file itself is removed
    // later, by a start that owns the folder), without a folder or without a file.
    const AppSettings &stored() const { return m_stored; }
    // What was wrong in the stored file and was replaced by a default (see SettingsStore::load).
    const QStringList &settingsWarnings() const { return m_settingsWarnings; }
    // With --reset-settings, removes the stored file; a start calls it once it owns the folder,
    // so that a second start never takes the settings from under a running one.
    void discardStoredSettingsIfAsked() const;
    // The language of this run: --lang over the stored one.
    QString languageCode() const;

private:
    DataFolderUse m_use;
    QCommandLineParser m_parser;
    CommandLineOutcome m_outcome;
    PreparedDataFolder m_prepared;
    AppSettings m_stored;
    QStringList m_settingsWarnings;
    std::optional<int> m_exitCode;
};
