// The settings window as a clinician uses it: opened from the header, every change in force at
// once and stored, Cancel (button, Escape or closing the window) returning everything to how it
// was, OK keeping a figure typed but not yet confirmed, and every control named and described.

#include "core/localization/app_localizations.h"
#include "core/settings/settings_store.h"
#include "viewmodels/care_controller.h"
#include "viewmodels/controller_test_support.h"
#include "viewmodels/settings_keeper.h"
#include "app/app.h"
#include "views/dashboard_screen.h"
#include "app/screen_test_support.h"
#include "views/settings_dialog.h"
#include "views/settings_link.h"
#include "viewmodels/ward_texts.h"
#include "views/widgets/clinical_layout.h"
#include "views/widgets/common/action_button.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/dashboard_header.h"
#include "views/widgets/live_dashboard_content.h"
#include "views/widgets/temperature_section.h"

#include <QAccessible>
#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One window with its settings file, keeper and link, as the launcher wires them.
struct Harness
{
    // The App comes first because the keeper takes its controller, and the link takes its screen
    // and the keeper by reference. The window is shown at the end since the tests click in it. The
    // language becomes the start locale; tests that compare translated text or type a decimal
    // comma pass their own.
    explicit Harness(const QString &language = QStringLiteral("en"))
        : store(dir.filePath(QStringLiteral("settings.ini")))
    {
        // The factory is handed this pointer, so the clock has to exist before the factory is
        // made; otherwise it would be given an empty one.
        clock = std::make_shared<ManualClock>();
        const DashboardControllerFactory factory = fakeControllerFactory(channels, clock);
        AppStart start;
        start.locale = QLocale(language);
        app = std::make_unique<App>(theme, start, factory);
        keeper = std::make_unique<SettingsKeeper>(store, AppSettings{}, app->screen()->controller());
        link = std::make_unique<SettingsLink>(*app->screen(), *keeper);
        app->resize(1000, 800);
        app->show();
    }

    SettingsDialog *open()
    {
        // A simulated click on the header button, so the way from button to dialog is tested too.
        // The dialog is read straight after it, without waiting, so the link has to create it
        // during the click.
        QTest::mouseClick(app->screen()->header()->settingsButton(), Qt::LeftButton);
        return link->dialog();
    }
    TemperatureSection &temperatures() const
    {
        return *app->screen()->readingArea()->clinicalLayout()->temperatureSection();
    }
    const RepositionSettings &care() const { return app->screen()->careController().settings(); }
    // Loads through the store instead of asking the keeper, so a change that never got past the
    // keeper's memory would show as a mismatch.
    AppSettings stored() const { return store.load().settings; }

    // The order of the members matters. The folder comes before the store, whose path is taken
    // from it in the initializer list. Destruction runs the other way: the link goes first, then
    // the keeper, then the App, so what the link was given by reference outlives it, and the
    // folder is removed last.
    QTemporaryDir dir;
    SettingsStore store;
    Theme theme;
    std::shared_ptr<ManualClock> clock;
    FakeChannels channels;
    std::unique_ptr<App> app;
    std::unique_ptr<SettingsKeeper> keeper;
    std::unique_ptr<SettingsLink> link;
};

// Every choice changed from the defaults.
void changeEverything(SettingsDialog &dialog)
{
    dialog.themeButton(ThemeChoice::dark)->click();
    // click() toggles a check box, so these two turn reconnecting and the sound off because both
    // start on. On a dialog that is not at the defaults they could turn them on instead.
    dialog.autoReconnectBox()->click();
    dialog.alertSoundBox()->click();
    // The lists carry minutes as item data, so an entry is found by value and not by position or
    // translated text. findData() gives -1 for a length that is not offered, which would clear the
    // selection. With steps of 15 minutes from 15, 90 is at index 5 and 45 at index 2.
    dialog.supineIntervalBox()->setCurrentIndex(dialog.supineIntervalBox()->findData(90));
    dialog.seatedIntervalBox()->setCurrentIndex(dialog.seatedIntervalBox()->findData(45));
    dialog.asymmetryThresholdBox()->setValue(2.5);
    dialog.retentionDaysBox()->setValue(90);
}

} // namespace

// Qt Test calls the private slots in turn and feeds a test from the slot of the same name ending
// in _data. Every test makes its own Harness, so it has its own folder and settings file and
// starts from the defaults whatever ran before it.
class SettingsLinkTest final : public QObject
{
    Q_OBJECT

private slots:
    void everyChoiceAppliesAtOnceAndIsStored();
    void cancelReturnsEverythingToHowItWas_data();
    void cancelReturnsEverythingToHowItWas();
    void okTakesAFigureTypedButNotConfirmed();
    void startsFromTheChoicesInForce();
    void everyControlIsNamedAndDescribedAndReachedByTab_data();
    void everyControlIsNamedAndDescribedAndReachedByTab();
    void readableAtTheNarrowestWindow();
    void wardSettingsAreCheckedBeforeTheyAreStored_data();
    void wardSettingsAreCheckedBeforeTheyAreStored();
    void anUnusableStoredWardIsShownWhereItIsMended();
    void reportLabelsAreStoredAndReachTheReport();
};

void SettingsLinkTest::everyChoiceAppliesAtOnceAndIsStored()
{
    Harness h;
    // The spy is in place before the window opens, so the count of 1 further down also proves that
    // filling in the dialog sends no theme change.
    QSignalSpy themes(h.link.get(), &SettingsLink::themeChoiceChanged);
    SettingsDialog *dialog = h.open();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Settings"));

    changeEverything(*dialog);
    // In force while the window is still open...
    QVERIFY(dialog->isVisible());
    QVERIFY(!h.app->screen()->controller().autoReconnect());
    QVERIFY(!h.care().alertSound());
    QCOMPARE(h.care().interval(PatientPostureMode::supine), std::chrono::minutes(90));
    QCOMPARE(h.care().interval(PatientPostureMode::seated), std::chrono::minutes(45));
    QCOMPARE(h.temperatures().asymmetryThreshold(), 2.5);
    QCOMPARE(themes.size(), 1);
    QCOMPARE(themes.constFirst().constFirst().value<ThemeChoice>(), ThemeChoice::dark);
    // ...and already in the file.
    AppSettings expected;
    // Fields not set here, such as the ward and the report labels, are expected to stay at their
    // defaults. A new choice in changeEverything() needs its line here as well.
    expected.theme = ThemeChoice::dark;
    expected.autoReconnect = false;
    expected.alertSound = false;
    expected.supineRepositionMinutes = 90;
    expected.seatedRepositionMinutes = 45;
    expected.asymmetryThresholdC = 2.5;
    expected.recordingRetentionDays = 90;
    QCOMPARE(h.stored(), expected);

    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QTRY_VERIFY(!h.link->dialog()); // closed and deleted
    // OK has nothing left to apply, so the file, the threshold and the number of theme signals
    // have to be the same as before the click. The dialog pointer is dead by now.
    QCOMPARE(h.stored(), expected);
    QCOMPARE(h.temperatures().asymmetryThreshold(), 2.5);
    QCOMPARE(themes.size(), 1);
}

void SettingsLinkTest::cancelReturnsEverythingToHowItWas_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "cancel";
    QTest::newRow("Escape key") << "escape";
    QTest::newRow("window closed") << "close";
}

void SettingsLinkTest::cancelReturnsEverythingToHowItWas()
{
    QFETCH(QString, how);
    Harness h;
    QSignalSpy themes(h.link.get(), &SettingsLink::themeChoiceChanged);
    // Both snapshots are taken before the window opens: changes are stored as they are made, so a
    // later snapshot would already hold the new values.
    const SettingsChoices before = h.link->current();
    const AppSettings storedBefore = h.keeper->stored();
    SettingsDialog *dialog = h.open();
    changeEverything(*dialog);
    // Without this guard the comparison after leaving the window would also pass if the changes
    // had never taken effect.
    QVERIFY(!(h.link->current() == before));

    if (how == QLatin1String("cancel"))
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        dialog->close();
    QTRY_VERIFY(!h.link->dialog());

    QCOMPARE(h.link->current(), before);
    // The figures written out here are the defaults. Reading them from the dashboard catches the
    // case where the link reports the old choices but the dashboard was not set back.
    QVERIFY(h.app->screen()->controller().autoReconnect());
    QCOMPARE(h.care().interval(PatientPostureMode::supine), std::chrono::minutes(120));
    QCOMPARE(h.temperatures().asymmetryThreshold(), 1.0);
    QCOMPARE(h.stored(), storedBefore);
    // The theme went to dark and came back.
    QCOMPARE(themes.size(), 2);
    QCOMPARE(themes.constLast().constFirst().value<ThemeChoice>(), ThemeChoice::light);
}

void SettingsLinkTest::okTakesAFigureTypedButNotConfirmed()
{
    // The language decides how the box reads its text: in Spanish "1,7" is the number 1.7.
    Harness h(QStringLiteral("es"));
    SettingsDialog *dialog = h.open();
    QDoubleSpinBox *threshold = dialog->asymmetryThresholdBox();
    threshold->setFocus();
    // Selecting the text first makes the keys replace the present figure; otherwise they would be
    // inserted into it.
    threshold->selectAll();
    QTest::keyClicks(threshold, QStringLiteral("1,7")); // the Spanish decimal comma
    // Not taken at each key: "1" on the way to "1,7" never flagged anything.
    QCOMPARE(h.temperatures().asymmetryThreshold(), 1.0);
    QTest::keyClick(threshold, Qt::Key_Return); // Enter: the dialog's default button
    QTRY_VERIFY(!h.link->dialog());
    QCOMPARE(h.temperatures().asymmetryThreshold(), 1.7);
    QCOMPARE(h.stored().asymmetryThresholdC, 1.7);
}

void SettingsLinkTest::startsFromTheChoicesInForce()
{
    Harness h;
    // Changed elsewhere: the interval from the care strip, the threshold from the stored file.
    h.app->screen()->careController().setInterval(PatientPostureMode::seated,
                                                  std::chrono::minutes(60));
    // Both changes are made on the live objects before the dialog opens, so it has to take its
    // starting values from the dashboard. Theme and retention are left alone and show their
    // defaults.
    h.temperatures().setAsymmetryThreshold(0.8);
    SettingsDialog *dialog = h.open();
    QCOMPARE(dialog->seatedIntervalBox()->currentData().toInt(), 60);
    QCOMPARE(dialog->seatedIntervalBox()->currentText(), QStringLiteral("1 h"));
    QCOMPARE(dialog->asymmetryThresholdBox()->value(), 0.8);
    QVERIFY(dialog->themeButton(ThemeChoice::light)->isChecked());
    QCOMPARE(dialog->retentionDaysBox()->value(), 30);
    // The choices are the ones the care strip offers: 15 min to 4 h every 15 min.
    QCOMPARE(dialog->supineIntervalBox()->count(), 16);
    // 4 h is 240 minutes, and 240 / 15 gives 16 entries, so the last one is at index 15.
    QCOMPARE(dialog->supineIntervalBox()->itemText(15), QStringLiteral("4 h"));
    // A second press brings the same window forward instead of opening another.
    QCOMPARE(h.open(), dialog);
    dialog->reject();
}

void SettingsLinkTest::everyControlIsNamedAndDescribedAndReachedByTab_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("okText");
    QTest::newRow("es") << "es" << "Aceptar";
    QTest::newRow("en") << "en" << "OK";
    QTest::newRow("fr") << "fr" << "OK";
}

void SettingsLinkTest::everyControlIsNamedAndDescribedAndReachedByTab()
{
    QFETCH(QString, language);
    QFETCH(QString, okText);
    Harness h(language);
    SettingsDialog *dialog = h.open();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->okButton()->text(), okText);
    const AppLocalizations l10n{QLocale(language)};
    QVERIFY(dialog->findChild<QWidget *>(QStringLiteral("settingsDecisionSupport")));

    QList<QWidget *> controls{dialog->themeButton(ThemeChoice::light),
                                    dialog->themeButton(ThemeChoice::dark),
                                    dialog->themeButton(ThemeChoice::followTimeOfDay),
                                    dialog->autoReconnectBox(),
                                    dialog->alertSoundBox(),
                                    dialog->supineIntervalBox(),
                                    dialog->seatedIntervalBox(),
                                    dialog->asymmetryThresholdBox(),
                                    dialog->retentionDaysBox(),
                                    dialog->okButton(),
                                    dialog->cancelButton()};
    // Goes through the enumerators as numbers, which relies on their running from 0 without gaps
    // and on passwordFile being the last. A field added after it would go unchecked.
    for (int field = 0; field <= int(SettingsDialog::WardField::passwordFile); ++field)
        controls << dialog->wardEdit(SettingsDialog::WardField(field));
    for (QWidget *control : controls) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
        QVERIFY(iface);
        QVERIFY2(!iface->text(QAccessible::Name).trimmed().isEmpty(),
                 control->metaObject()->className());
        QVERIFY2(!iface->text(QAccessible::Description).trimmed().isEmpty(),
                 control->metaObject()->className());
    }
    // One description is compared word for word, since a text that is merely not empty could still
    // be in the wrong language.
    QCOMPARE(QAccessible::queryAccessibleInterface(dialog->asymmetryThresholdBox())
                 ->text(QAccessible::Description),
             l10n.text(QStringLiteral("a11y_settings_asymmetry_threshold")));

    // Tab reaches every control (the three theme choices are one stop, as radio buttons are).
    QSet<QWidget *> reached;
    // The walk starts on the light theme button and records the focus before each Tab, so the
    // starting point counts too. Forty presses are a fixed limit, not a count of the stops; a
    // dialog with more stops than that needs a higher one.
    dialog->themeButton(ThemeChoice::light)->setFocus();
    for (int i = 0; i < 40; ++i) {
        reached.insert(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (QWidget *control : controls) {
        if (qobject_cast<QRadioButton *>(control))
            continue;
        // A spin box gives the focus to its line edit.
        QVERIFY2(reached.contains(control) || reached.contains(control->focusProxy())
                     || reached.contains(control->findChild<QLineEdit *>()),
                 control->metaObject()->className());
    }
    // The arrow keys move between the theme choices, and each one applies at once.
    dialog->themeButton(ThemeChoice::light)->setFocus();
    // Down moves the focus from the light button to the next one and checks it, so dark is chosen
    // without a click. The stored theme is read while the window is still open.
    QTest::keyClick(dialog->themeButton(ThemeChoice::light), Qt::Key_Down);
    QVERIFY(dialog->themeButton(ThemeChoice::dark)->isChecked());
    QCOMPARE(h.stored().theme, ThemeChoice::dark);
    dialog->reject();
}

void SettingsLinkTest::readableAtTheNarrowestWindow()
{
    Harness h(QStringLiteral("fr"));
    SettingsDialog *dialog = h.open();
    // Nothing is wider than a 700-wide screen needs: the longest labels wrap.
    QVERIFY2(dialog->minimumSizeHint().width() <= 700,
             qPrintable(QString::number(dialog->minimumSizeHint().width())));
    dialog->reject();
}


namespace {

// A file with the given permissions in `dir`, for the ward's certificate and key fields.
QString wardFile(const QTemporaryDir &dir, const char *name, QFileDevice::Permissions permissions)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile file(path);
    // An empty path means the file could not be written. The single line is no real certificate or
    // key, yet the "usable" row is accepted with it, so the check made on OK does not depend on
    // valid contents.
    if (!file.open(QIODevice::WriteOnly) || file.write("-----BEGIN TEST-----\n") < 0)
        return {};
    file.close();
    // Set outright after writing, because the modes a new file gets depend on the umask of the
    // process.
    file.setPermissions(permissions);
    return path;
}

// The two sets differ in the read rights of group and others, which is what the key file row turns
// on. The certificates get the wider set even in the accepted row.
constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions everyone
    = ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;

} // namespace

void SettingsLinkTest::wardSettingsAreCheckedBeforeTheyAreStored_data()
{
    using F = SettingsDialog::WardField;
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("bed");
    QTest::addColumn<bool>("keyPrivate");
    // -1: accepted and stored; else the field the focus goes to, with the window left open.
    QTest::addColumn<int>("fieldAtFault");
    // Both columns are plain ints so that -1 can stand for no fault. The enumerators are cast on
    // the way in, and the field is cast back for the focus check.
    QTest::addColumn<int>("problem");
    QTest::newRow("usable") << "mqtts://127.0.0.1:8883" << "bed7" << true << -1 << -1;
    // Leaving the address empty is no error: the IDs and files are accepted without a broker and
    // stored as typed.
    QTest::newRow("no address: a bed on its own") << "" << "bed7" << true << -1 << -1;
    QTest::newRow("address that does not read")
        << "mqtts//127.0.0.1" << "bed7" << true << int(F::url) << int(WardConfigError::badUrl);
    QTest::newRow("patient data in the clear")
        << "mqtt://broker.ward3.example" << "bed7" << true << int(F::url)
        << int(WardConfigError::plainNotLoopback);
    QTest::newRow("bed ID with a topic wildcard")
        << "mqtts://127.0.0.1:8883" << "bed/#" << true << int(F::bedId)
        << int(WardConfigError::badBedId);
    QTest::newRow("key readable by others") << "mqtts://127.0.0.1:8883" << "bed7" << false
                                            << int(F::keyFile)
                                            << int(WardConfigError::secretNotPrivate);
}

void SettingsLinkTest::wardSettingsAreCheckedBeforeTheyAreStored()
{
    using F = SettingsDialog::WardField;
    QFETCH(QString, url);
    QFETCH(QString, bed);
    QFETCH(bool, keyPrivate);
    QFETCH(int, fieldAtFault);
    QFETCH(int, problem);
    Harness h;
    WardSettings typed;
    typed.url = url;
    typed.wardId = QStringLiteral("ward3");
    typed.bedId = bed;
    typed.bedLabel = QStringLiteral("Room 4, bed B");
    // The files exist in the harness's own folder, so a missing file cannot be reported in place
    // of the problem the row is about.
    typed.caFile = wardFile(h.dir, "ca.crt", everyone);
    typed.certFile = wardFile(h.dir, "bed7.crt", everyone);
    typed.keyFile = wardFile(h.dir, "bed7.key", keyPrivate ? ownerOnly : everyone);

    SettingsDialog *dialog = h.open();
    QVERIFY(dialog);
    QVERIFY(dialog->wardProblemLabel()->isHidden());
    const QList<std::pair<F, QString>> fields{
        {F::url, typed.url},         {F::wardId, typed.wardId},     {F::bedId, typed.bedId},
        {F::bedLabel, typed.bedLabel}, {F::caFile, typed.caFile},   {F::certFile, typed.certFile},
        {F::keyFile, typed.keyFile}};
    for (const auto &[field, value] : fields)
        dialog->wardEdit(field)->setText(value);
    // Nothing typed is in force (nor stored) before OK checks it.
    QCOMPARE(h.stored().ward, WardSettings{});

    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    if (fieldAtFault < 0) {
        // On acceptance the window is gone, so the test has to end in this branch: the checks
        // below use the dialog.
        QTRY_VERIFY(!h.link->dialog());
        QCOMPARE(h.stored().ward, typed);
        return;
    }
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->wardProblemLabel()->isVisible());
    // The same check is run on the same values to get the text the label should show. Comparing
    // its error with the row's keeps the test from merely agreeing with itself, and the QVERIFY
    // guards the dereference when there is no problem.
    const auto expected = wardSettingsProblem(typed);
    QVERIFY(expected);
    QCOMPARE(int(expected->error), problem);
    QCOMPARE(dialog->wardProblemLabel()->text(),
             wardProblemText(*expected, AppLocalizations(QLocale(QLocale::English))));
    QTRY_COMPARE(QApplication::focusWidget(), dialog->wardEdit(F(fieldAtFault)));
    QCOMPARE(h.stored().ward, WardSettings{});
    // Cancel leaves the ward as it was stored.
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!h.link->dialog());
    QCOMPARE(h.stored().ward, WardSettings{});
}

void SettingsLinkTest::anUnusableStoredWardIsShownWhereItIsMended()
{
    Harness h(QStringLiteral("es"));
    WardSettings stored;
    stored.url = QStringLiteral("mqtts://127.0.0.1:8883");
    stored.wardId = QStringLiteral("ward3");
    stored.bedId = QStringLiteral("bed7");
    stored.caFile = h.dir.filePath(QStringLiteral("moved-away.crt"));
    stored.certFile = wardFile(h.dir, "bed7.crt", everyone);
    stored.keyFile = wardFile(h.dir, "bed7.key", ownerOnly);
    // Going through the keeper skips the check that OK makes, so an unusable ward can be stored.
    // The file moved-away.crt is never created, which makes the CA file the problem.
    h.keeper->setWard(stored);

    SettingsDialog *dialog = h.open();
    QVERIFY(dialog->wardProblemLabel()->isVisible());
    QCOMPARE(dialog->wardProblemLabel()->text(),
             wardProblemText({WardConfigError::fileMissing, stored.caFile},
                             AppLocalizations(QLocale(QStringLiteral("es")))));
    // Left as it was, it does not hold back another choice.
    dialog->themeButton(ThemeChoice::dark)->setChecked(true);
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QTRY_VERIFY(!h.link->dialog());
    QCOMPARE(h.stored().theme, ThemeChoice::dark);
    // The ward is kept as stored, missing file and all, and did not stop the window from closing.
    // A ward newly typed with a fault does stop it, as the previous test shows.
    QCOMPARE(h.stored().ward, stored);
}

void SettingsLinkTest::reportLabelsAreStoredAndReachTheReport()
{
    Harness h(QStringLiteral("es"));
    SettingsDialog *dialog = h.open();
    QVERIFY(dialog);
    QLineEdit *bed = dialog->reportBedEdit();
    QLineEdit *patient = dialog->reportPatientEdit();
    // One short line: the field takes no more than the report prints.
    QCOMPARE(bed->maxLength(), AppSettings::maxLabelLength);
    // The text is taken on leaving the field, which needs keyboard focus, and that in turn needs
    // an active window.
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    bed->setFocus();
    QTRY_VERIFY(bed->hasFocus());
    QTest::keyClicks(bed, QStringLiteral("  Cama 12 - UCI  "));
    QCOMPARE(bed->text(), QStringLiteral("  Cama 12 - UCI  "));
    QTest::keyClick(bed, Qt::Key_Tab); // leaving the field takes it
    // The outer spaces are trimmed on the way to the store; the field itself still showed them
    // while typing.
    QCOMPARE(h.stored().bedLabel, QStringLiteral("Cama 12 - UCI"));
    patient->insert(QStringLiteral("J. García, 4711")); // keyClicks types ASCII only
    // The patient field has not been left with Tab, so this click has to bring its text into the
    // store as well.
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QTRY_VERIFY(!h.link->dialog());
    QCOMPARE(h.stored().bedLabel, QStringLiteral("Cama 12 - UCI"));
    QCOMPARE(h.stored().patientLabel, QStringLiteral("J. García, 4711"));
    QCOMPARE(h.link->current().reportPatientLabel, QStringLiteral("J. García, 4711"));

    // Cancel returns both to what was stored.
    dialog = h.open();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    // Fetched again from the new dialog: the earlier bed and patient pointers belonged to the
    // window that was deleted after OK.
    dialog->reportBedEdit()->setFocus();
    QTRY_VERIFY(dialog->reportBedEdit()->hasFocus());
    dialog->reportBedEdit()->selectAll();
    QTest::keyClicks(dialog->reportBedEdit(), QStringLiteral("Cama 3"));
    QTest::keyClick(dialog->reportBedEdit(), Qt::Key_Tab);
    // The new text is already in the file here, so Cancel has to write the old one back: the label
    // confirmed by the earlier OK, not the empty default.
    QCOMPARE(h.stored().bedLabel, QStringLiteral("Cama 3"));
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!h.link->dialog());
    QCOMPARE(h.stored().bedLabel, QStringLiteral("Cama 12 - UCI"));
}

QTEST_MAIN(SettingsLinkTest)
#include "settings_link_test.moc"
