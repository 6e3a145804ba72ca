// What assistive technology sees, read through Qt's own accessibility API: the heat map as an 8 x 8
// table whose cells say row, column, value and colour band in words, and a header whose every
// control has a name and a description in the language on show; the whole screen's controls too.

#include "core/localization/app_localizations.h"
#include "models/mat_reading.h"
#include "viewmodels/controller_test_support.h"
#include "app/app.h"
#include "views/dashboard_screen.h"
#include "app/screen_test_support.h"
#include "views/widgets/common/action_button.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/fit_label.h"
#include "views/widgets/common/pills.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/care_strip.h"
#include "views/widgets/common/choice_chip.h"
#include "views/widgets/dashboard_header.h"
#include "views/widgets/history_trends_panel.h"
#include "views/widgets/language_selector.h"
#include "views/widgets/mock_scenario_panel.h"
#include "views/widgets/posture_mode_panel.h"
#include "views/widgets/heatmap_accessible.h"
#include "views/widgets/pressure_heatmap_panel.h"
#include "views/widgets/sessions_dialog.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

MatReading readingWith(QList<int> pressures)
{
    return MatReading(std::move(pressures), QList<double>(6, 36.5), QList<bool>(6, true),
                      nowTimestamp(), false);
}

QString text(QAccessibleInterface *iface, QAccessible::Text which)
{
    return iface ? iface->text(which) : QStringLiteral("<no interface>");
}

// Every control that takes the keyboard focus, found by walking the accessibility tree as a screen
// reader does (hidden ones are not reached). The page's scroll area takes the focus only to
// scroll: it is the frame around the controls, not one of them.
void collectFocusable(QAccessibleInterface *iface, QList<QAccessibleInterface *> &found)
{
    if (!iface || iface->state().invisible)
        return;
    if (iface->state().focusable && !qobject_cast<QAbstractScrollArea *>(iface->object()))
        found << iface;
    for (int i = 0; i < iface->childCount(); ++i)
        collectFocusable(iface->child(i), found);
}

// What a screen reader would read without saying what it is: every control on show (buttons,
// selectors, fields, chips, tab and list items) and every value on show lacking a name or a
// description. A value is a widget marked with `varnelo.value` true, or one not marked at all
// whose text, with no children under it, holds a digit; headings and legends with digits in them
// are marked false. Each is listed by class, object name and what it says.
QStringList unnamedOrUndescribed(QAccessibleInterface *iface)
{
    QStringList found;
    if (!iface || iface->state().invisible)
        return found;
    QObject *object = iface->object();
    const QString name = iface->text(QAccessible::Name).trimmed();
    const QString description = iface->text(QAccessible::Description).trimmed();
    static const QRegularExpression digit(QStringLiteral("\\d"));
    const bool control = iface->state().focusable && !qobject_cast<QAbstractScrollArea *>(object);
    // Marked true: a figure; marked false: a heading or legend read as written.
    const QVariant mark = object ? object->property("varnelo.value") : QVariant();
    const bool value = mark.isValid() ? mark.toBool()
                                      : iface->childCount() == 0
                                            && (name.contains(digit)
                                                || iface->text(QAccessible::Value).contains(digit));
    if ((control || value) && (name.isEmpty() || description.isEmpty()))
        found << QStringLiteral("%1 \"%2\" [%3 | %4]")
                     .arg(QString::fromLatin1(object ? object->metaObject()->className() : "?"),
                          object ? object->objectName() : QString(), name, description);
    for (int i = 0; i < iface->childCount(); ++i)
        found << unnamedOrUndescribed(iface->child(i));
    return found;
}

} // namespace

class AccessibilityTest final : public QObject
{
    Q_OBJECT

private slots:
    void bandsFollowThePaintedScale_data();
    void bandsFollowThePaintedScale();
    void heatmapIsATableOfWordedCells();
    void headerControlsAreNamedAndDescribedInTheLanguageOnShow_data();
    void headerControlsAreNamedAndDescribedInTheLanguageOnShow();
    void everyScreenControlIsNamedAndDescribed_data();
    void everyScreenControlIsNamedAndDescribed();
    void everyControlAndValueIsNamedAndDescribed_data();
    void everyControlAndValueIsNamedAndDescribed();
    void sessionsWindowIsNamedAndDescribed_data();
    void sessionsWindowIsNamedAndDescribed();
    void valuesFollowTheReadingAndTheLanguage_data();
    void valuesFollowTheReadingAndTheLanguage();

private:
    Theme m_theme;
};

void AccessibilityTest::bandsFollowThePaintedScale_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("band");
    // The nearest of the five colour stops at 0, 1024, 2048, 3071 and 4095.
    const QList<std::pair<int, int>> cases{{-20, 0},  {0, 0},    {511, 0},  {512, 1},  {1535, 1},
                                           {1536, 2}, {2048, 2}, {2559, 2}, {2560, 3}, {3583, 3},
                                           {3584, 4}, {4095, 4}, {9000, 4}};
    for (const auto &[value, band] : cases)
        QTest::addRow("%d", value) << value << band;
}

void AccessibilityTest::bandsFollowThePaintedScale()
{
    QFETCH(int, value);
    QFETCH(int, band);
    QCOMPARE(heatmapBandKey(value), QStringLiteral("a11y_band_%1").arg(band));
}

void AccessibilityTest::heatmapIsATableOfWordedCells()
{
    QList<int> pressures(64, 0);
    pressures[2 * 8 + 3] = 4095; // row 3, column 4
    pressures[63] = 2048;
    PressureHeatmapPanel panel(m_theme);
    panel.refresh(readingWith(pressures), PatientPostureMode::supine,
                  AppLocalizations(QLocale(QStringLiteral("es"))));
    panel.resize(700, 900);
    panel.show();

    auto *heatmap = panel.findChild<QWidget *>(QStringLiteral("pressureHeatmap"));
    QVERIFY(heatmap);
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(heatmap);
    QVERIFY(table);
    QCOMPARE(table->role(), QAccessible::Table);
    QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Mapa de presión 8x8"));
    QVERIFY(table->text(QAccessible::Description).contains(QStringLiteral("0 a 4095")));
    QAccessibleTableInterface *grid = table->tableInterface();
    QVERIFY(grid);
    QCOMPARE(grid->rowCount(), 8);
    QCOMPARE(grid->columnCount(), 8);
    QCOMPARE(table->childCount(), 64);
    QCOMPARE(grid->rowDescription(2), QStringLiteral("Fila 3"));
    QCOMPARE(grid->cellAt(8, 0), nullptr);

    QAccessibleInterface *hot = grid->cellAt(2, 3);
    QVERIFY(hot);
    QCOMPARE(hot->role(), QAccessible::Cell);
    QCOMPARE(text(hot, QAccessible::Name),
             QStringLiteral("Fila 3, columna 4: 4095, rojo, presión muy alta"));
    QCOMPARE(text(hot, QAccessible::Value), QStringLiteral("4095"));
    QAccessibleTableCellInterface *cell = hot->tableCellInterface();
    QVERIFY(cell);
    QCOMPARE(cell->rowIndex(), 2);
    QCOMPARE(cell->columnIndex(), 3);
    QCOMPARE(cell->table(), table);
    QCOMPARE(hot->parent(), table);
    QCOMPARE(table->indexOfChild(hot), 2 * 8 + 3);
    QCOMPARE(grid->cellAt(2, 3), hot); // the same interface every time
    // Finding the cell under a point, as a screen reader's mouse tracking does.
    QCOMPARE(table->childAt(hot->rect().center().x(), hot->rect().center().y()), hot);

    // A new reading and another language reach the same cells.
    pressures[2 * 8 + 3] = 0;
    panel.refresh(readingWith(pressures), PatientPostureMode::supine,
                  AppLocalizations(QLocale(QStringLiteral("en"))));
    QCOMPARE(text(hot, QAccessible::Name),
             QStringLiteral("Row 3, column 4: 0, dark blue, very low pressure"));
    QCOMPARE(text(grid->cellAt(7, 7), QAccessible::Name),
             QStringLiteral("Row 8, column 8: 2048, green, medium pressure"));
    QCOMPARE(text(grid->cellAt(7, 7), QAccessible::Description),
             QStringLiteral("green, medium pressure"));
}

void AccessibilityTest::headerControlsAreNamedAndDescribedInTheLanguageOnShow_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("applyName");
    QTest::addColumn<QString>("applyDescription");
    QTest::newRow("es") << "es"
                        << "Aplicar URL"
                        << "Conecta con la dirección escrita.";
    QTest::newRow("en") << "en"
                        << "Apply URL"
                        << "Connects to the typed address.";
    QTest::newRow("fr") << "fr"
                        << "Appliquer l'URL"
                        << "Se connecte à l'adresse saisie.";
}

void AccessibilityTest::headerControlsAreNamedAndDescribedInTheLanguageOnShow()
{
    QFETCH(QString, language);
    QFETCH(QString, applyName);
    QFETCH(QString, applyDescription);

    DashboardHeader header(m_theme);
    DashboardHeaderState state;
    state.connectionStatus = Esp32ConnectionStatus::error;
    state.errorMessage = QStringLiteral("x");
    state.socketUrl = QStringLiteral("ws://127.0.0.1:8181");
    // Shown once in another language first, so that stale texts would be caught.
    state.locale
        = QLocale(QStringLiteral("es") == language ? QStringLiteral("fr") : QStringLiteral("es"));
    header.refresh(state, AppLocalizations(state.locale));
    state.locale = QLocale(language);
    const AppLocalizations l10n(state.locale);
    header.refresh(state, l10n);
    header.resize(1000, 400);
    header.show();

    QAccessibleInterface *apply = QAccessible::queryAccessibleInterface(header.applyUrlButton());
    QCOMPARE(text(apply, QAccessible::Name), applyName);
    QCOMPARE(text(apply, QAccessible::Description), applyDescription);

    const QList<QWidget *> controls{header.languageSelector(), header.connectionChip(),
                                    header.urlPill(),          header.urlEdit(),
                                    header.applyUrlButton(),   header.reconnectButton(),
                                    header.simulateButton(),   header.errorLabel()};
    for (QWidget *control : controls) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
        const QString where = QString::fromLatin1(control->metaObject()->className());
        QVERIFY2(!text(iface, QAccessible::Name).isEmpty(), qPrintable(where));
        QVERIFY2(!text(iface, QAccessible::Description).isEmpty(), qPrintable(where));
    }
    // Status is said in words, not only by the chip's colour.
    QCOMPARE(
        text(QAccessible::queryAccessibleInterface(header.connectionChip()), QAccessible::Name),
        l10n.text(QStringLiteral("error")));
    QCOMPARE(text(QAccessible::queryAccessibleInterface(header.connectionChip()),
                  QAccessible::Description),
             l10n.text(QStringLiteral("a11y_connection_status")));
}

void AccessibilityTest::everyScreenControlIsNamedAndDescribed_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("snapshotDescription");
    QTest::newRow("es") << "es" << "Pide al dispositivo una lectura ahora.";
    QTest::newRow("en") << "en" << "Asks the device for a reading now.";
}

void AccessibilityTest::everyScreenControlIsNamedAndDescribed()
{
    QFETCH(QString, language);
    QFETCH(QString, snapshotDescription);

    FakeChannels channels;
    auto clock = std::make_shared<ManualClock>();
    const DashboardControllerFactory factory = fakeControllerFactory(channels, clock);
    // Built in the other language first, so that texts left from it would be caught.
    AppStart start;
    start.locale = QLocale(language == QLatin1String("es") ? QStringLiteral("en")
                                                           : QStringLiteral("es"));
    App app(m_theme, start, factory);
    app.resize(1400, 900);
    app.show();
    // A device in test mode, so that the scenario chips and the snapshot button are on show.
    FakeChannel *channel = channels.last();
    QVERIFY(channel);
    emit channel->ready();
    QJsonObject frame = telemetryFrame(100);
    frame.insert(QStringLiteral("status"),
                 QJsonObject{{QStringLiteral("mock"), true},
                             {QStringLiteral("mode"), QStringLiteral("left")}});
    emit channel->textMessageReceived(frameText(frame));
    app.setLocale(QLocale(language));
    QCoreApplication::processEvents();

    QList<QAccessibleInterface *> controls;
    collectFocusable(QAccessible::queryAccessibleInterface(&app), controls);
    QSet<QObject *> reached;
    for (QAccessibleInterface *iface : std::as_const(controls)) {
        QObject *object = iface->object();
        reached.insert(object);
        const QString where = QStringLiteral("%1 \"%2\"").arg(
            QString::fromLatin1(object ? object->metaObject()->className() : "?"),
            object ? object->objectName() : QString());
        QVERIFY2(!iface->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(where));
        QVERIFY2(!iface->text(QAccessible::Description).trimmed().isEmpty(), qPrintable(where));
    }

    // The walk did reach the chips, the selector and the care buttons, in the language on show.
    DashboardScreen &screen = *app.screen();
    auto *posture = screen.findChild<PostureModePanel *>();
    auto *scenarios = screen.findChild<MockScenarioPanel *>();
    auto *care = screen.findChild<CareStrip *>();
    auto *selector = screen.findChild<QWidget *>(QStringLiteral("windowSelector"));
    QVERIFY(posture && scenarios && care && selector);
    const AppLocalizations l10n{QLocale(language)};
    const QList<std::pair<QWidget *, QString>> expected{
        {posture->option(PatientPostureMode::seated),
         l10n.text(QStringLiteral("a11y_posture_seated"))},
        {posture->option(PatientPostureMode::supine),
         l10n.text(QStringLiteral("a11y_posture_supine"))},
        {selector, l10n.text(QStringLiteral("a11y_history_window_description"))},
        {scenarios->chip(QStringLiteral("hotspot")),
         l10n.text(QStringLiteral("a11y_mock_scenario"))},
        {care->repositionedButton(), l10n.text(QStringLiteral("a11y_care_repositioned"))},
        {care->logButton(), l10n.text(QStringLiteral("a11y_care_log"))},
    };
    for (const auto &[widget, description] : expected) {
        QVERIFY2(reached.contains(widget), qPrintable(widget->objectName()));
        QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description),
                 description);
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(scenarios->chip(QStringLiteral("hotspot")))
                 ->text(QAccessible::Name),
             l10n.text(QStringLiteral("mock_hotspot")));
    // The selector's name says its window too ("History window: 5 min").
    QVERIFY(QAccessible::queryAccessibleInterface(selector)->text(QAccessible::Name).startsWith(
        l10n.text(QStringLiteral("a11y_history_window")) + QStringLiteral(": ")));
    // The snapshot button is found through the panel: it has no accessor of its own.
    bool snapshotDescribed = false;
    for (QAccessibleInterface *iface : std::as_const(controls))
        snapshotDescribed |= iface->text(QAccessible::Description) == snapshotDescription;
    QVERIFY(snapshotDescribed);
}

void AccessibilityTest::everyControlAndValueIsNamedAndDescribed_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("stale");
    QTest::newRow("es live") << "es" << false;
    QTest::newRow("en live") << "en" << false;
    QTest::newRow("es stale") << "es" << true;
    QTest::newRow("en stale") << "en" << true;
}

void AccessibilityTest::everyControlAndValueIsNamedAndDescribed()
{
    QFETCH(QString, language);
    QFETCH(bool, stale);

    FakeChannels channels;
    auto clock = std::make_shared<ManualClock>();
    const DashboardControllerFactory factory = fakeControllerFactory(channels, clock, 7);
    AppStart start;
    start.locale = QLocale(language);
    App app(m_theme, start, factory);
    app.resize(1400, 2600); // tall enough that every panel is laid out and on show
    app.show();
    FakeChannel *channel = channels.last();
    QVERIFY(channel);
    emit channel->ready();
    emit channel->textMessageReceived(frameText(telemetryFrame(2310, 37.2)));
    QCoreApplication::processEvents();
    if (stale) {
        clock->advance(std::chrono::seconds(6));
        QCoreApplication::processEvents();
    }

    const QStringList silent = unnamedOrUndescribed(QAccessible::queryAccessibleInterface(&app));
    for (const QString &line : silent)
        qWarning().noquote() << line; // the test's own message is cut short
    QVERIFY2(silent.isEmpty(), qPrintable(silent.join(QLatin1Char('\n'))));
}

void AccessibilityTest::sessionsWindowIsNamedAndDescribed_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("es") << "es";
    QTest::newRow("en") << "en";
}

void AccessibilityTest::sessionsWindowIsNamedAndDescribed()
{
    QFETCH(QString, language);
    QTemporaryDir dataDir;
    QVERIFY(dataDir.isValid());
    SessionsDialog dialog(dataDir.path(), QLocale(language));
    dialog.show();
    QCoreApplication::processEvents();
    const QStringList silent = unnamedOrUndescribed(QAccessible::queryAccessibleInterface(&dialog));
    QVERIFY2(silent.isEmpty(), qPrintable(silent.join(QLatin1Char('\n'))));
}

void AccessibilityTest::valuesFollowTheReadingAndTheLanguage_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("nameKey");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // Shown first in Spanish for 2310 and 37.2 °C, then in English for 3600 and 38.1 °C.
    QTest::newRow("average pressure")
        << "metricValue" << 1 << "average" << "2310 de 4095, verde, presión media"
        << "3600 of 4095, red, very high pressure";
    QTest::newRow("clinical temperature")
        << "metricValue" << 2 << "clinical_temp_max" << "37.2 °C, temperatura elevada"
        << "38.1 °C, high temperature";
    QTest::newRow("first sensor")
        << "temperatureValue" << 0 << "" << "37.2 °C, temperatura elevada" << "38.1 °C, high temperature";
}

void AccessibilityTest::valuesFollowTheReadingAndTheLanguage()
{
    QFETCH(QString, objectName);
    QFETCH(int, index);
    QFETCH(QString, nameKey);
    QFETCH(QString, before);
    QFETCH(QString, after);

    FakeChannels channels;
    auto clock = std::make_shared<ManualClock>();
    const DashboardControllerFactory factory = fakeControllerFactory(channels, clock, 7);
    AppStart start;
    start.locale = QLocale(QStringLiteral("es"));
    App app(m_theme, start, factory);
    app.resize(1400, 900);
    app.show();
    emit channels.last()->ready();
    emit channels.last()->textMessageReceived(frameText(telemetryFrame(2310, 37.2)));
    QCoreApplication::processEvents();

    const QList<FitLabel *> values = app.screen()->findChildren<FitLabel *>(objectName);
    QVERIFY(index < values.size());
    QAccessibleInterface *value = QAccessible::queryAccessibleInterface(values.at(index));
    // The name says what the figure is (the sensor's own name for a sensor), never the figure.
    const auto name = [&](const AppLocalizations &l10n) {
        return nameKey.isEmpty() ? l10n.ntcFullLabel(false, index) : l10n.text(nameKey);
    };
    QCOMPARE(text(value, QAccessible::Name), name(AppLocalizations(QLocale(QStringLiteral("es")))));
    QCOMPARE(text(value, QAccessible::Description), before);

    clock->advance(std::chrono::seconds(1));
    emit channels.last()->textMessageReceived(frameText(telemetryFrame(3600, 38.1)));
    app.setLocale(QLocale(QStringLiteral("en")));
    QCoreApplication::processEvents();
    value = QAccessible::queryAccessibleInterface(
        app.screen()->findChildren<FitLabel *>(objectName).at(index));
    QCOMPARE(text(value, QAccessible::Name), name(AppLocalizations(QLocale(QStringLiteral("en")))));
    QCOMPARE(text(value, QAccessible::Description), after);
}

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
