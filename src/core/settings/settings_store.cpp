/*
 * Turns the settings struct into INI entries and back, treating what the file holds as text to be
 * parsed. On loading, the file as a whole is judged first, by its readability and its version;
 * after that each key stands alone, so one bad value does not cost the others. Enumerations are
 * read by comparing the text with the same spellings that saving writes, which keeps the two
 * directions in step. Saving rewrites the whole file and brings the numeric settings into range
 * again. The store itself holds only the path.
 */
#include "core/settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <array>
#include <algorithm>
#include <cmath>

#include <utility>

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// load() matches the stored text against these names, so changing one makes the value in files
// already saved unusable.
QString postureName(PatientPostureMode mode)
{
    return mode == PatientPostureMode::seated ? QStringLiteral("seated") : QStringLiteral("supine");
}

QString themeName(ThemeChoice theme)
{
    switch (theme) {
    case ThemeChoice::light:
        return QStringLiteral("light");
    case ThemeChoice::dark:
        return QStringLiteral("dark");
    case ThemeChoice::followTimeOfDay:
        // Leaves the switch for the final return, so every path returns a value; with no default
        // label, a compiler can warn when an enumerator is added.
        break;
    }
    return QStringLiteral("auto");
}

// The ward's stored fields with their keys, for reading and writing them alike.
std::array<std::pair<const char *, QString *>, 9> wardFields(WardSettings &ward)
{
    // The pointers lead into `ward`, so the array must not outlive it. load() writes through them,
    // save() reads through them.
    return {{{SettingsKeys::wardUrl, &ward.url},
             {SettingsKeys::wardId, &ward.wardId},
             {SettingsKeys::wardBedId, &ward.bedId},
             {SettingsKeys::wardBedLabel, &ward.bedLabel},
             {SettingsKeys::wardCaFile, &ward.caFile},
             {SettingsKeys::wardCertFile, &ward.certFile},
             {SettingsKeys::wardKeyFile, &ward.keyFile},
             {SettingsKeys::wardUser, &ward.user},
             {SettingsKeys::wardPasswordFile, &ward.passwordFile}}};
}

int windowMinutes(HistoryWindow window)
{
    // The count is taken as seconds: 300 gives 5.
    return int(duration(window).count() / 60);
}

// Reads one value of the file into `target` when it is present and `parse` accepts it; otherwise
// leaves the default and notes why.
class Reader final
{
public:
    // Keeps references only: the file and the warning list must both outlive the reader.
    Reader(const QSettings &file, QStringList &warnings)
        : m_file(file)
        , m_warnings(warnings)
    {}

    // `target` must already hold its default, because a rejected value leaves it untouched. A
    // missing key is no fault and returns without a warning.
    template<typename T, typename Parse>
    void read(const char *name, T &target, Parse parse)
    {
        const QString k = key(name);
        if (!m_file.contains(k))
            return;
        const QString text = m_file.value(k).toString();
        // The warning quotes at most 80 characters of the value, so a corrupt entry cannot flood
        // it. Both placeholders are filled by one arg() call, so a "%1" inside the value is not
        // expanded.
        if (std::optional<T> value = parse(text))
            target = std::move(*value);
        else
            m_warnings << QStringLiteral(
                              "setting %1 has an unusable value \"%2\"; using the default")
                              .arg(k, text.left(80));
    }

private:
    const QSettings &m_file;
    QStringList &m_warnings;
};

// Accepts exactly the two words QSettings writes for a bool; "1", "yes" or "True" are rejected and
// leave the default.
std::optional<bool> parseBool(const QString &text)
{
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

} // namespace

SettingsStore::SettingsStore(QString filePath)
    : m_filePath(std::move(filePath))
{}

// Although const, this may rename the file on disk: a file that fails the check as a whole is
// moved away before any setting is read from it.
SettingsStore::Loaded SettingsStore::load() const
{
    Loaded loaded;
    const QFileInfo info(m_filePath);
    // No file is the ordinary first start: defaults, and no warning.
    if (!info.exists())
        return loaded;

    QSettings file(m_filePath, QSettings::IniFormat);
    // status() reports a file that QSettings could not access or parse; isReadable() adds the case
    // where permissions keep this user out.
    const bool unreadable = file.status() != QSettings::NoError || !info.isReadable();
    // A file that does not say which format it holds is not one of ours, or was cut short.
    const bool foreign
        = file.value(key(SettingsKeys::version)).toString() != QString::number(formatVersion);
    // A missing version key reads as an empty string, which differs from "1", so it counts as
    // foreign too.
    if (unreadable || foreign) {
        // Set aside rather than deleted: nothing the user had is lost, and the next save starts a
        // clean file.
        const QString aside = m_filePath + QStringLiteral(".damaged");
        // QFile::rename() does not overwrite, so an earlier copy has to go first; only the latest
        // damaged file is kept.
        QFile::remove(aside);
        // A failed rename does not stop the start: the defaults are returned all the same, and the
        // warning leaves out the "kept as" part.
        const bool moved = QFile::rename(m_filePath, aside);
        loaded.warnings << QStringLiteral(
                               "settings file %1 is damaged; starting from the defaults%2")
                               .arg(m_filePath,
                                    moved ? QStringLiteral(" (kept as %1)").arg(aside) : QString());
        return loaded;
    }

    // The struct already holds every default here; the reads below replace only what they accept.
    AppSettings &s = loaded.settings;
    Reader reader(file, loaded.warnings);
    reader.read(SettingsKeys::socketUrl, s.socketUrl, [](const QString &text) {
        // Empty (the default) or what the URL field could have produced; the launcher checks it
        // again.
        return text.isEmpty() || text.startsWith(QLatin1String("ws://"))
                       || text.startsWith(QLatin1String("wss://"))
                   ? std::optional<QString>(text)
                   : std::nullopt;
    });
    // Exact codes only: "es-ES" or "ES" leaves the default.
    reader.read(SettingsKeys::language, s.languageCode, [](const QString &text) {
        const bool known = text == QLatin1String("es") || text == QLatin1String("en")
                           || text == QLatin1String("fr");
        return known ? std::optional<QString>(text) : std::nullopt;
    });
    reader.read(SettingsKeys::postureMode, s.postureMode,
                [](const QString &text) -> std::optional<PatientPostureMode> {
                    for (PatientPostureMode mode :
                         {PatientPostureMode::seated, PatientPostureMode::supine}) {
                        if (text == postureName(mode))
                            return mode;
                    }
                    return std::nullopt;
                });
    // Texts are compared, not numbers, so a spelling such as "05" is rejected even though it means
    // an offered window.
    reader.read(SettingsKeys::historyWindow, s.historyWindow,
                [](const QString &text) -> std::optional<HistoryWindow> {
                    for (HistoryWindow window :
                         {HistoryWindow::fiveMinutes, HistoryWindow::tenMinutes,
                          HistoryWindow::fifteenMinutes}) {
                        if (text == QString::number(windowMinutes(window)))
                            return window;
                    }
                    return std::nullopt;
                });
    reader.read(SettingsKeys::theme, s.theme,
                [](const QString &text) -> std::optional<ThemeChoice> {
                    for (ThemeChoice theme :
                         {ThemeChoice::light, ThemeChoice::dark, ThemeChoice::followTimeOfDay}) {
                        if (text == themeName(theme))
                            return theme;
                    }
                    return std::nullopt;
                });
    reader.read(SettingsKeys::autoReconnect, s.autoReconnect, parseBool);
    reader.read(SettingsKeys::alertSound, s.alertSound, parseBool);
    // Unlike the figures further down, an integer off the range or step is adjusted, not dropped:
    // 50 becomes 45 with a warning. Text that is no integer gets the reader's warning and leaves
    // the default, which is already on a step, so the clamp then changes nothing and adds no
    // second warning.
    auto readMinutes = [&](const char *name, int &target) {
        reader.read(name, target, [](const QString &text) -> std::optional<int> {
            bool ok = false;
            const int minutes = text.toInt(&ok);
            return ok ? std::optional<int>(minutes) : std::nullopt;
        });
        const int clamped = AppSettings::clampRepositionMinutes(target);
        if (clamped != target) {
            loaded.warnings << QStringLiteral(
                                   "setting %1 = %2 is outside 15..240 in steps of 15; using %3")
                                   .arg(key(name))
                                   .arg(target)
                                   .arg(clamped);
            target = clamped;
        }
    };
    // A label printed on every report: short, one line, nothing that could reshape the page.
    const auto parseLabel = [](const QString &text) -> std::optional<QString> {
        // Trimming comes first, so surrounding blanks and a trailing newline neither count towards
        // the length nor trip the control character test. A tab or newline inside the label
        // rejects it whole.
        const QString trimmed = text.trimmed();
        if (trimmed.size() > AppSettings::maxLabelLength
            || std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
            return std::nullopt;
        return trimmed;
    };
    reader.read(SettingsKeys::reportBedLabel, s.bedLabel, parseLabel);
    reader.read(SettingsKeys::reportPatientLabel, s.patientLabel, parseLabel);
    readMinutes(SettingsKeys::supineRepositionMinutes, s.supineRepositionMinutes);
    readMinutes(SettingsKeys::seatedRepositionMinutes, s.seatedRepositionMinutes);
    // Clinical and housekeeping figures: a value outside its range or off its step is not guessed
    // at (a typo of 30 for 3.0 must not become the maximum); it gives the default.
    reader.read(SettingsKeys::asymmetryThreshold, s.asymmetryThresholdC,
                [](const QString &text) -> std::optional<double> {
                    bool ok = false;
                    const double celsius = text.toDouble(&ok);
                    if (!ok || !std::isfinite(celsius))
                        return std::nullopt;
                    // Only the dialog's own choices: 0.5 to 3.0 in steps of 0.1.
                    const double onStep = AppSettings::clampAsymmetryThreshold(celsius);
                    // 0.75 would be moved to 0.8, a distance of 0.05, and is rejected. The
                    // tolerance only absorbs binary rounding, and the value returned is the
                    // clamped one, so that it compares equal to the same choice made through the
                    // clamp.
                    return std::abs(onStep - celsius) < 1e-6 ? std::optional<double>(onStep)
                                                              : std::nullopt;
                });
    reader.read(SettingsKeys::recordingRetentionDays, s.recordingRetentionDays,
                [](const QString &text) -> std::optional<int> {
                    bool ok = false;
                    const int days = text.toInt(&ok);
                    // The clamp serves as the range test: 0 would become 1, so it is rejected and
                    // the default of 30 stays.
                    if (!ok || days != AppSettings::clampRetentionDays(days))
                        return std::nullopt;
                    return days;
                });
    // Not checked and never warned about; a missing key gives the empty array, which is also the
    // default.
    s.windowGeometry = file.value(key(SettingsKeys::windowGeometry)).toByteArray();
    // Text as typed; whether it makes a usable ward is decided when the ward starts.
    for (const auto &[name, field] : wardFields(s.ward))
        *field = file.value(key(name)).toString();
    return loaded;
}

// False can come from creating the file, from writing it or from the final permission change; in
// the last case the values are already stored.
bool SettingsStore::save(const AppSettings &settings) const
{
    // The file exists with its final permissions before anything is written to it; QSettings'
    // atomic save keeps the permissions of the file it replaces.
    QFile target(m_filePath);
    if (!target.exists()) {
        // NewOnly makes the open fail if the file has appeared since the check, so an existing
        // file is never truncated here.
        if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
            return false;
        target.close();
    }
    {
        // The inner scope destroys this object before the permissions are set, so that nothing is
        // written after them.
        QSettings file(m_filePath, QSettings::IniFormat);
        // Drops every old key, among them ward fields that have since been emptied and are skipped
        // below.
        file.clear();
        // Without this entry the next load() would set the file aside as foreign.
        file.setValue(key(SettingsKeys::version), formatVersion);
        file.setValue(key(SettingsKeys::socketUrl), settings.socketUrl);
        file.setValue(key(SettingsKeys::autoReconnect), settings.autoReconnect);
        file.setValue(key(SettingsKeys::language), settings.languageCode);
        file.setValue(key(SettingsKeys::postureMode), postureName(settings.postureMode));
        file.setValue(key(SettingsKeys::historyWindow), windowMinutes(settings.historyWindow));
        file.setValue(key(SettingsKeys::theme), themeName(settings.theme));
        // Clamped on the way out as well, so load() finds nothing to correct whatever the caller
        // put in the struct.
        file.setValue(key(SettingsKeys::supineRepositionMinutes),
                      AppSettings::clampRepositionMinutes(settings.supineRepositionMinutes));
        file.setValue(key(SettingsKeys::seatedRepositionMinutes),
                      AppSettings::clampRepositionMinutes(settings.seatedRepositionMinutes));
        file.setValue(key(SettingsKeys::alertSound), settings.alertSound);
        file.setValue(key(SettingsKeys::reportBedLabel), settings.bedLabel);
        file.setValue(key(SettingsKeys::reportPatientLabel), settings.patientLabel);
        file.setValue(key(SettingsKeys::windowGeometry), settings.windowGeometry);
        // Written with a point and one decimal whatever the locale, so the file reads back exactly.
        file.setValue(key(SettingsKeys::asymmetryThreshold),
                      QString::number(
                          AppSettings::clampAsymmetryThreshold(settings.asymmetryThresholdC), 'f', 1));
        file.setValue(key(SettingsKeys::recordingRetentionDays),
                      AppSettings::clampRetentionDays(settings.recordingRetentionDays));
        // A copy, because wardFields() hands out non-const pointers and `settings` is const.
        WardSettings ward = settings.ward;
        for (const auto &[name, field] : wardFields(ward)) {
            // An empty field gets no key; load() reads a missing key as an empty string, so the
            // round trip still holds.
            if (!field->isEmpty())
                file.setValue(key(name), *field);
        }
        // Writes now, while an error can still be returned; left to the destructor, a failure
        // would go unnoticed.
        file.sync();
        if (file.status() != QSettings::NoError)
            return false;
    }
    // A file that existed before this call skipped the creation step, so this is where wider
    // permissions are narrowed.
    return target.setPermissions(ownerOnly);
}

QString SettingsStore::filePathIn(const QString &dataFolder)
{
    // Only composes the path; neither the folder nor the file has to exist.
    return QDir(dataFolder).filePath(QStringLiteral("settings.ini"));
}

bool SettingsStore::reset() const
{
    // A file that is already absent counts as success, so repeated calls are fine. A ".damaged"
    // copy set aside by load() stays.
    return !QFile::exists(m_filePath) || QFile::remove(m_filePath);
}
