/*
 * Builds the settings form and sends each completed edit out at once, so the effect shows while
 * the window is open. Control signals lead to announce(), which reads the whole state through
 * choices() and emits choicesChanged only when it differs from the last one sent. The ward's
 * fields stay out of that path: their text counts only once accept() has moved it into
 * m_checkedWard. Cancelling fills the controls from m_original and announces that state, which
 * takes back what was sent earlier. showChoices() is the shared way in, for both opening and
 * cancelling.
 */
#include "views/settings_dialog.h"

#include "core/localization/app_localizations.h"
#include "models/care_texts.h"
#include "services/ward/ward_config.h"
#include "viewmodels/ward_texts.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/common/wheel_guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QTime>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace {

QString text(const AppLocalizations &l10n, const char *key, const TextParams &params = {})
{
    return l10n.text(QLatin1String(key), params);
}

void describe(QWidget *widget, const QString &name, const QString &description)
{
    widget->setAccessibleName(name);
    widget->setAccessibleDescription(description);
}

// A note under a group: wraps, and is read as part of the group.
QLabel *note(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    // Left to itself a label guesses the format, and wording that looks like markup would be
    // rendered as such.
    label->setTextFormat(Qt::PlainText);
    // A palette role instead of a fixed colour, so the note follows a change of palette.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Each entry carries its minutes as item data beside the worded text. selectMinutes() searches by
// that data and choices() reads it back, so neither depends on the wording. The box has no parent
// yet; the form row it is added to gives it one.
QComboBox *intervalBox()
{
    auto *box = new QComboBox;
    for (int minutes = AppSettings::minimumRepositionMinutes;
         minutes <= AppSettings::maximumRepositionMinutes;
         minutes += AppSettings::repositionStepMinutes)
        box->addItem(formatInterval(std::chrono::minutes(minutes)), minutes);
    return box;
}

void selectMinutes(QComboBox *box, int minutes)
{
    // The clamped value has to be one of the listed steps: for any other, findData() gives -1, the
    // box is left with no selection, and choices() would read 0 minutes.
    box->setCurrentIndex(box->findData(AppSettings::clampRepositionMinutes(minutes)));
}

// The settings' ward fields in the order of SettingsDialog::WardField.
std::array<QString *, 9> wardFields(WardSettings &ward)
{
    // These pointers lead into the caller's object: they can be read and written through, and are
    // good only while that object lives. A new member needs an entry here and a row in the
    // constructor at the same position.
    return {&ward.url,    &ward.wardId,   &ward.bedId,   &ward.bedLabel,    &ward.caFile,
            &ward.certFile, &ward.keyFile, &ward.user, &ward.passwordFile};
}

// The field a configuration problem is about, so that the focus goes where the mending is.
SettingsDialog::WardField fieldAtFault(const WardConfigProblem &problem,
                                       const WardSettings &ward)
{
    using F = SettingsDialog::WardField;
    // Several errors name one field outright. The pair errors depend on what was filled in, and
    // the file errors are matched by path.
    switch (problem.error) {
    case WardConfigError::badUrl:
    case WardConfigError::plainNotLoopback:
        return F::url;
    case WardConfigError::badWardId:
    case WardConfigError::missingWardId:
        return F::wardId;
    case WardConfigError::badBedId:
    case WardConfigError::missingBedId:
        return F::bedId;
    case WardConfigError::badLabel:
        return F::bedLabel;
    case WardConfigError::missingCa:
        return F::caFile;
    case WardConfigError::missingIdentity:
        return F::certFile;
    case WardConfigError::certWithoutKey:
        // The empty half of the pair is the one to mend: with a certificate given and no key, the
        // focus goes to the key.
        return ward.certFile.trimmed().isEmpty() ? F::certFile : F::keyFile;
    case WardConfigError::userWithoutPassword:
        return ward.user.trimmed().isEmpty() ? F::user : F::passwordFile;
    case WardConfigError::fileMissing:
    case WardConfigError::secretNotPrivate:
        // These errors carry the path in `subject`, which is compared with each file field in
        // turn. If one file serves as both certificate and key, the certificate's field wins
        // because it comes first.
        for (const auto &[field, path] : {std::pair{F::caFile, ward.caFile},
                                           std::pair{F::certFile, ward.certFile},
                                           std::pair{F::keyFile, ward.keyFile},
                                           std::pair{F::passwordFile, ward.passwordFile}}) {
            if (path.trimmed() == problem.subject)
                return field;
        }
        break;
    }
    // The fallback when no path matched, so that the caller gets a field to focus in every case.
    return F::url;
}

} // namespace

// The order matters here: the controls are built first, then filled by showChoices(), and only
// then are most of their change signals connected. m_announced starts as `current`, so opening the
// window sends nothing.
SettingsDialog::SettingsDialog(const SettingsChoices &current, const AppLocalizations &l10n,
                               QWidget *parent)
    : QDialog(parent)
    , m_l10n(l10n)
    , m_original(current)
    , m_announced(current)
    , m_light(new QRadioButton(text(l10n, "settings_theme_light")))
    , m_dark(new QRadioButton(text(l10n, "settings_theme_dark")))
    , m_followTimeOfDay(new QRadioButton(text(l10n, "settings_theme_follow")))
    , m_autoReconnect(new QCheckBox(text(l10n, "settings_auto_reconnect")))
    , m_alertSound(new QCheckBox(text(l10n, "settings_alert_sound")))
    , m_supineInterval(intervalBox())
    , m_seatedInterval(intervalBox())
    , m_asymmetryThreshold(new QDoubleSpinBox)
    , m_retentionDays(new QSpinBox)
    , m_reportBed(new QLineEdit)
    , m_reportPatient(new QLineEdit)
    , m_wardProblem(new QLabel)
    , m_checkedWard(current.ward)
{
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(text(l10n, "settings"));
    // Child widgets inherit this locale, so the threshold's spin box shows and reads its decimal
    // mark as the language writes it, 2.5 or 2,5.
    setLocale(l10n.locale());
    describe(this, text(l10n, "settings"), text(l10n, "a11y_settings"));

    // The hours come from the theme's own constants, so the note cannot drift from them; a
    // constant of 7 reads 07:00.
    const QString hours = text(l10n, "settings_theme_hours",
                               {{QStringLiteral("start"),
                                 QTime(nightStartHour, 0).toString(QStringLiteral("HH:mm"))},
                                {QStringLiteral("end"),
                                 QTime(dayStartHour, 0).toString(QStringLiteral("HH:mm"))}});
    auto *display = new QGroupBox(text(l10n, "settings_section_display"));
    auto *displayLayout = new QVBoxLayout(display);
    auto *themeLabel = new QLabel(text(l10n, "settings_theme"));
    displayLayout->addWidget(themeLabel);
    for (QRadioButton *button : {m_light, m_dark, m_followTimeOfDay}) {
        describe(button, button->text(), text(l10n, "a11y_settings_theme"));
        // The three buttons are exclusive because they share one parent, this group box. One
        // placed in another box could be checked alongside the others.
        displayLayout->addWidget(button);
    }
    displayLayout->addWidget(note(hours));

    auto *connection = new QGroupBox(text(l10n, "settings_section_connection"));
    auto *connectionLayout = new QVBoxLayout(connection);
    describe(m_autoReconnect, m_autoReconnect->text(), text(l10n, "a11y_settings_auto_reconnect"));
    connectionLayout->addWidget(m_autoReconnect);

    auto *repositioning = new QGroupBox(text(l10n, "settings_section_repositioning"));
    auto *repositioningLayout = new QFormLayout(repositioning);
    // Sideways scrolling is turned off further down, so a field that does not fit beside its label
    // has to move below it.
    repositioningLayout->setRowWrapPolicy(QFormLayout::WrapLongRows);
    describe(m_alertSound, m_alertSound->text(), text(l10n, "a11y_settings_alert_sound"));
    repositioningLayout->addRow(m_alertSound);
    const QString supine = text(l10n, "settings_interval_supine");
    const QString seated = text(l10n, "settings_interval_seated");
    describe(m_supineInterval, supine, text(l10n, "a11y_settings_interval"));
    describe(m_seatedInterval, seated, text(l10n, "a11y_settings_interval"));
    repositioningLayout->addRow(supine, m_supineInterval);
    repositioningLayout->addRow(seated, m_seatedInterval);

    auto *temperatures = new QGroupBox(text(l10n, "settings_section_temperature"));
    auto *temperaturesLayout = new QFormLayout(temperatures);
    temperaturesLayout->setRowWrapPolicy(QFormLayout::WrapLongRows);
    m_asymmetryThreshold->setDecimals(1);
    // The limits are whole tenths of a degree. Dividing by 10.0 keeps the fraction: 25 tenths give
    // 2.5, where an integer division would give 2.
    m_asymmetryThreshold->setRange(AppSettings::minimumAsymmetryTenths / 10.0,
                                   AppSettings::maximumAsymmetryTenths / 10.0);
    m_asymmetryThreshold->setSingleStep(0.1);
    // A value is taken when it is complete (Enter, the arrows, leaving the field), not at every
    // key: "2" on the way to "2.5" must not flag the sensors for a moment.
    m_asymmetryThreshold->setKeyboardTracking(false);
    const QString threshold = text(l10n, "settings_asymmetry_threshold");
    describe(m_asymmetryThreshold, threshold, text(l10n, "a11y_settings_asymmetry_threshold"));
    temperaturesLayout->addRow(threshold, m_asymmetryThreshold);

    auto *recording = new QGroupBox(text(l10n, "settings_section_recording"));
    auto *recordingLayout = new QFormLayout(recording);
    recordingLayout->setRowWrapPolicy(QFormLayout::WrapLongRows);
    m_retentionDays->setRange(AppSettings::minimumRetentionDays, AppSettings::maximumRetentionDays);
    // As with the threshold, a figure counts when it is complete: typing 30 must not announce 3 on
    // the way.
    m_retentionDays->setKeyboardTracking(false);
    const QString retention = text(l10n, "settings_retention_days");
    describe(m_retentionDays, retention, text(l10n, "a11y_settings_retention_days"));
    recordingLayout->addRow(retention, m_retentionDays);
    recordingLayout->addRow(note(text(l10n, "settings_retention_next_start")));

    // The shift report's header: who and where it is about. One short line each, nothing that could
    // reshape the page.
    auto *report = new QGroupBox(text(l10n, "settings_section_report"));
    auto *reportLayout = new QFormLayout(report);
    reportLayout->setRowWrapPolicy(QFormLayout::WrapLongRows);
    // Refuses control characters, line breaks and tabs among them. The lower bound of 0 matters:
    // editingFinished is emitted only for acceptable text, so an emptied field must match too for
    // its clearing to be announced.
    const QRegularExpression oneLine(
        QStringLiteral("[^\\x00-\\x1f\\x7f]{0,%1}").arg(AppSettings::maxLabelLength));
    for (const auto &[edit, key] : {std::pair{m_reportBed, "report_bed"},
                                     std::pair{m_reportPatient, "report_patient"}}) {
        edit->setMaxLength(AppSettings::maxLabelLength);
        // The line edit does not take ownership of its validator; making it the parent ties their
        // lifetimes together.
        edit->setValidator(new QRegularExpressionValidator(oneLine, edit));
        const QString label = text(l10n, key);
        describe(edit, label, text(l10n, "a11y_settings_report"));
        reportLayout->addRow(label, edit);
        // Taken when the field is left or Enter is pressed, not at every key.
        connect(edit, &QLineEdit::editingFinished, this, &SettingsDialog::announce);
    }
    reportLayout->addRow(note(text(l10n, "settings_report_note")));

    // Where this bed publishes its care state for the ward's station. Text fields, so nothing is
    // taken while it is half typed: OK checks the whole configuration (the files included).
    auto *wardGroup = new QGroupBox(text(l10n, "settings_section_ward"));
    auto *wardLayout = new QFormLayout(wardGroup);
    wardLayout->setRowWrapPolicy(QFormLayout::WrapLongRows);
    const struct
    {
        const char *label;
        bool isFile;
    } wardRows[] = {{"settings_ward_url", false},      {"settings_ward_id", false},
                    {"settings_ward_bed_id", false},   {"settings_ward_bed_label", false},
                    {"settings_ward_ca", true},        {"settings_ward_cert", true},
                    {"settings_ward_key", true},       {"settings_ward_user", false},
                    {"settings_ward_password_file", true}};
    for (const auto &row : wardRows) {
        auto *edit = new QLineEdit;
        const QString label = text(l10n, row.label);
        describe(edit, label, text(l10n, "a11y_settings_ward"));
        // The position in this list is the field's identity: wardEdit() indexes it by WardField
        // and wardFields() pairs with it by number. The rows above must therefore keep that order,
        // from the URL at 0 to the password file at 8.
        m_wardEdits << edit;
        if (!row.isFile) {
            wardLayout->addRow(label, edit);
            continue;
        }
        auto *line = new QWidget;
        auto *lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        auto *browse = new QPushButton(text(l10n, "settings_ward_browse"));
        describe(browse, text(l10n, "settings_ward_browse") + QStringLiteral(" ") + label,
                 text(l10n, "a11y_settings_ward"));
        // A button beside a text field must not take the dialog's Enter from OK.
        browse->setAutoDefault(false);
        lineLayout->addWidget(edit, 1);
        lineLayout->addWidget(browse);
        connect(browse, &QPushButton::clicked, this, [this, edit, label] {
            const QString chosen = QFileDialog::getOpenFileName(this, label, edit->text());
            // An empty name means the file dialog was cancelled, and the path already typed stays.
            // A chosen path is only text in the field until OK checks it.
            if (!chosen.isEmpty())
                edit->setText(chosen);
        });
        wardLayout->addRow(label, line);
    }
    // Possible only after the loop, since wardEdit() looks the field up in the list filled there.
    wardEdit(WardField::url)->setPlaceholderText(QStringLiteral("mqtts://host:8883"));
    m_wardProblem->setObjectName(QStringLiteral("settingsWardProblem"));
    m_wardProblem->setWordWrap(true);
    m_wardProblem->setTextFormat(Qt::PlainText);
    m_wardProblem->setForegroundRole(QPalette::Text);
    m_wardProblem->hide();
    wardLayout->addRow(m_wardProblem);
    wardLayout->addRow(note(text(l10n, "settings_ward_note")));

    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    for (QWidget *group : {display, connection, repositioning, temperatures, recording, report, wardGroup})
        contentLayout->addWidget(group);
    auto *decisionSupport = note(text(l10n, "settings_decision_support"));
    decisionSupport->setObjectName(QStringLiteral("settingsDecisionSupport"));
    contentLayout->addWidget(decisionSupport);
    contentLayout->addStretch(1);
    // On a small screen the groups scroll; the buttons stay in view.
    auto *scroll = new QScrollArea;
    scroll->setWidget(content);
    // The content takes the width of the view, which is what lets the notes wrap; otherwise it
    // would keep its own preferred size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Named like the window, and no Tab stop of its own: Tab goes straight to the first option,
    // and the area scrolls to whichever control takes the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    describe(scroll, text(l10n, "settings"), text(l10n, "a11y_settings"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    // Worded from the catalog, so the standard buttons follow the application's language even
    // where Qt's own translations are not loaded.
    m_ok->setText(text(l10n, "settings_ok"));
    m_cancel->setText(text(l10n, "settings_cancel"));
    describe(m_ok, m_ok->text(), text(l10n, "a11y_settings_ok"));
    describe(m_cancel, m_cancel->text(), text(l10n, "a11y_settings_cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(scroll, 1);
    outer->addWidget(buttons);

    showChoices(current);
    for (QRadioButton *button : {m_light, m_dark, m_followTimeOfDay})
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            // A change of theme toggles two buttons, the one left and the one picked; only the
            // picked one announces.
            if (on)
                announce();
        });
    for (QCheckBox *box : {m_autoReconnect, m_alertSound})
        connect(box, &QCheckBox::toggled, this, &SettingsDialog::announce);
    for (QComboBox *box : {m_supineInterval, m_seatedInterval})
        connect(box, &QComboBox::currentIndexChanged, this, &SettingsDialog::announce);
    connect(m_asymmetryThreshold, &QDoubleSpinBox::valueChanged, this, &SettingsDialog::announce);
    connect(m_retentionDays, &QSpinBox::valueChanged, this, &SettingsDialog::announce);
    // Scrolling the window over an interval or a threshold must not change it.
    WheelGuard::protect(this);
    // A stored ward that cannot be used (a file moved, a key made readable by others) says so
    // where it is mended.
    checkWard(false);

    resize(560, 640);
}

// Reads the state from the controls, apart from the ward. The report labels are trimmed here, so
// spaces around a name do not count as a change.
SettingsChoices SettingsDialog::choices() const
{
    SettingsChoices c;
    c.theme = m_dark->isChecked()              ? ThemeChoice::dark
              : m_followTimeOfDay->isChecked() ? ThemeChoice::followTimeOfDay
                                               : ThemeChoice::light;
    c.autoReconnect = m_autoReconnect->isChecked();
    c.alertSound = m_alertSound->isChecked();
    c.supineRepositionMinutes = m_supineInterval->currentData().toInt();
    c.seatedRepositionMinutes = m_seatedInterval->currentData().toInt();
    c.asymmetryThresholdC = AppSettings::clampAsymmetryThreshold(m_asymmetryThreshold->value());
    c.recordingRetentionDays = m_retentionDays->value();
    // This is the last accepted ward, not the text now in the fields. A theme change made while a
    // URL is half typed thus goes out with the old ward.
    c.ward = m_checkedWard;
    c.reportBedLabel = m_reportBed->text().trimmed();
    c.reportPatientLabel = m_reportPatient->text().trimmed();
    return c;
}

QRadioButton *SettingsDialog::themeButton(ThemeChoice theme) const
{
    switch (theme) {
    case ThemeChoice::light:
        return m_light;
    case ThemeChoice::dark:
        return m_dark;
    case ThemeChoice::followTimeOfDay:
        // Leaves the switch for the return below, which also serves a value outside the
        // enumerators, so the result is never left undefined.
        break;
    }
    return m_followTimeOfDay;
}

void SettingsDialog::showChoices(const SettingsChoices &choices)
{
    // Held to the end of the function. Without them each setter would announce a mixture, such as
    // the restored theme with the interval not yet restored. The caller announces once afterwards
    // if it wants the result known.
    const QSignalBlocker blockers[] = {
        QSignalBlocker(m_light),          QSignalBlocker(m_dark),
        QSignalBlocker(m_followTimeOfDay), QSignalBlocker(m_autoReconnect),
        QSignalBlocker(m_alertSound),     QSignalBlocker(m_supineInterval),
        QSignalBlocker(m_seatedInterval), QSignalBlocker(m_asymmetryThreshold),
        QSignalBlocker(m_retentionDays)};
    themeButton(choices.theme)->setChecked(true);
    m_autoReconnect->setChecked(choices.autoReconnect);
    m_alertSound->setChecked(choices.alertSound);
    selectMinutes(m_supineInterval, choices.supineRepositionMinutes);
    selectMinutes(m_seatedInterval, choices.seatedRepositionMinutes);
    // Where clamping alters a stored value, choices() no longer equals what was passed in, and the
    // next announce() emits even though the user changed nothing.
    m_asymmetryThreshold->setValue(AppSettings::clampAsymmetryThreshold(choices.asymmetryThresholdC));
    m_retentionDays->setValue(AppSettings::clampRetentionDays(choices.recordingRetentionDays));
    {
        const QSignalBlocker bedBlocker(m_reportBed);
        const QSignalBlocker patientBlocker(m_reportPatient);
        m_reportBed->setText(choices.reportBedLabel);
        m_reportPatient->setText(choices.reportPatientLabel);
    }
    // A copy, because wardFields() hands out writable pointers and cannot take the const original.
    WardSettings ward = choices.ward;
    const auto fields = wardFields(ward);
    for (std::size_t i = 0; i < fields.size(); ++i)
        m_wardEdits.at(qsizetype(i))->setText(*fields[i]);
    // Kept exactly as stored, neither trimmed nor checked, so that announcing another choice does
    // not look like a change of ward.
    m_checkedWard = choices.ward;
}

QLineEdit *SettingsDialog::wardEdit(WardField field) const
{
    return m_wardEdits.at(qsizetype(field));
}

WardSettings SettingsDialog::wardFromFields() const
{
    WardSettings ward;
    const auto fields = wardFields(ward);
    // Writes through the pointers into `ward`. Anything in WardSettings that wardFields() does not
    // list stays at its default here.
    for (std::size_t i = 0; i < fields.size(); ++i)
        *fields[i] = m_wardEdits.at(qsizetype(i))->text().trimmed();
    // The label is free text as the ward names the bed; only its ends are trimmed.
    return ward;
}

// Judges the text in the fields, not m_checkedWard, and returns whether it can be used. Editing a
// field does not clear the message; it stays until the next check. With `focusField` false the
// focus is left alone, as when the window is being opened.
bool SettingsDialog::checkWard(bool focusField)
{
    const WardSettings ward = wardFromFields();
    const std::optional<WardConfigProblem> problem = wardSettingsProblem(ward);
    if (!problem) {
        m_wardProblem->clear();
        m_wardProblem->hide();
        return true;
    }
    const QString message = wardProblemText(*problem, m_l10n);
    m_wardProblem->setText(message);
    m_wardProblem->setAccessibleName(message);
    m_wardProblem->show();
    if (focusField) {
        QLineEdit *edit = wardEdit(fieldAtFault(*problem, ward));
        edit->setFocus(Qt::OtherFocusReason);
        // With the faulty text selected, typing replaces it.
        edit->selectAll();
    }
    return false;
}

void SettingsDialog::announce()
{
    const SettingsChoices now = choices();
    // Signals also arrive without a change: leaving a report field untouched still emits
    // editingFinished.
    if (now == m_announced)
        return;
    // Stored before the signal goes out, so that a slot leading back here finds nothing new and
    // the calls do not recurse.
    m_announced = now;
    emit choicesChanged(now);
}

void SettingsDialog::accept()
{
    // A figure typed but not yet confirmed (OK pressed from the keyboard) counts.
    m_asymmetryThreshold->interpretText();
    // Each of these emits valueChanged if the typed figure differs, so it is announced even when
    // the ward check below keeps the window open.
    m_retentionDays->interpretText();
    // A ward that cannot be used is not stored: the window stays open with the reason. One left
    // as it was stored is not held against the other choices.
    const WardSettings ward = wardFromFields();
    // The fields are trimmed before this comparison, so a stored ward with spaces around a value
    // counts as changed and is checked.
    if (ward != m_original.ward && !checkWard(true))
        return;
    // Has to come before announce(), because choices() takes the ward from here. The same call
    // picks up text in a report field that has not been left yet.
    m_checkedWard = ward;
    announce();
    QDialog::accept();
}

// Cancel, Esc and closing the window all end here. Edits have already been sent out, so restoring
// the controls is not enough: the original state must be announced as well. An interval changed
// from 120 to 180 minutes, for example, goes out again as 120. If nothing was announced since
// opening, the comparison in announce() normally keeps this silent.
void SettingsDialog::reject()
{
    showChoices(m_original);
    announce();
    QDialog::reject();
}
