// The mouse wheel never changes a value nobody chose to edit: every spin box and combo box of the
// dashboard, the settings window and the sessions window is guarded, leaves a wheel passing over
// it to the page while unfocused, and takes it once focused by click or Tab. The interval box of
// the care strip is checked end to end: the care plan and the care log stay untouched.

#include "core/localization/app_localizations.h"
#include "services/recording/recorder.h"
#include "viewmodels/care_controller.h"
#include "views/dashboard_screen.h"
#include "app/screen_test_support.h"
#include "views/settings_dialog.h"
#include "views/widgets/care_strip.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/common/wheel_guard.h"
#include "views/widgets/sessions_dialog.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

using namespace std::chrono_literals;

namespace {

// What a box shows, to tell whether the wheel changed it.
QString valueOf(QWidget *box)
{
    if (auto *combo = qobject_cast<QComboBox *>(box))
        return QString::number(combo->currentIndex());
    return qobject_cast<QAbstractSpinBox *>(box)->text();
}

// Puts the box somewhere in its range where a notch either way changes it.
void centre(QWidget *box)
{
    if (auto *combo = qobject_cast<QComboBox *>(box)) {
        combo->setCurrentIndex(combo->count() / 2);
        return;
    }
    auto *spin = qobject_cast<QAbstractSpinBox *>(box);
    spin->stepBy(1);
    spin->stepBy(-1);
}

// One notch of the wheel over the box's middle; whether the box (or its filter) accepted it.
bool wheelOver(QWidget *box, int notches = -1)
{
    const QPointF at = QRectF(box->rect()).center();
    QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &wheel);
    return wheel.isAccepted();
}

QString nameOf(const QWidget *box)
{
    QString name = box->accessibleName();
    if (name.isEmpty())
        name = box->objectName();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(box->metaObject()->className()),
                                           name);
}

QList<QWidget *> valueBoxes(QWidget *root)
{
    QList<QWidget *> boxes;
    for (QWidget *widget : root->findChildren<QWidget *>())
        if (qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget))
            boxes << widget;
    return boxes;
}

} // namespace

class WheelGuardTest final : public QObject
{
    Q_OBJECT

private slots:
    void everyBoxIgnoresThePassingWheel_data();
    void everyBoxIgnoresThePassingWheel();
    void intervalBoxLeavesTheCarePlanAlone();
};

void WheelGuardTest::everyBoxIgnoresThePassingWheel_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("expectedAtLeast");
    QTest::addColumn<bool>("anyEditable");
    // The dashboard: the strip's interval, the replay bar's speed and the header's selectors.
    QTest::newRow("dashboard") << QStringLiteral("dashboard") << 2 << true;
    // Two intervals, the asymmetry threshold and the retention days.
    QTest::newRow("settings window") << QStringLiteral("settings") << 4 << true;
    // The export range's two moments, off until a range is asked for.
    QTest::newRow("sessions window") << QStringLiteral("sessions") << 2 << false;
}

void WheelGuardTest::everyBoxIgnoresThePassingWheel()
{
    QFETCH(QString, window);
    QFETCH(int, expectedAtLeast);
    QFETCH(bool, anyEditable);
    const Theme theme(loadFonts());
    FakeChannels channels;
    auto clock = std::make_shared<ManualClock>();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    RecordingSettings recording;
    recording.dataDir = dir.path();
    Recorder recorder(recording, *clock);
    BedsideWiring bedside(theme, QLocale(QLocale::English), fakeControllerFactory(channels, clock));
    DashboardScreen &screen = bedside.screen();
    std::unique_ptr<SettingsDialog> settings;
    QWidget *root = &screen;
    if (window == QLatin1String("settings")) {
        settings = std::make_unique<SettingsDialog>(SettingsChoices{},
                                                    AppLocalizations(QLocale(QLocale::English)));
        root = settings.get();
    } else if (window == QLatin1String("sessions")) {
        bedside.setRecorder(&recorder);
        screen.openSessions();
        root = screen.sessionsDialog();
        QVERIFY(root);
    }
    root->resize(900, 700);
    root->show();
    root->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(root));

    const QList<QWidget *> boxes = valueBoxes(root);
    QVERIFY2(boxes.size() >= expectedAtLeast, qPrintable(QString::number(boxes.size())));
    int focusedChecks = 0;
    for (QWidget *box : boxes) {
        const QString name = nameOf(box);
        QVERIFY2(WheelGuard::isProtected(box), qPrintable(name));
        QCOMPARE(box->focusPolicy(), Qt::StrongFocus);
        centre(box);
        const QString before = valueOf(box);
        // Passing over while the focus is elsewhere: the value stays and the wheel is handed on.
        if (QWidget *focused = QApplication::focusWidget(); focused == box || box->isAncestorOf(focused))
            box->clearFocus();
        QVERIFY2(!box->hasFocus(), qPrintable(name));
        for (const int notches : {-1, 1, -1})
            QVERIFY2(!wheelOver(box, notches), qPrintable(name));
        QVERIFY2(valueOf(box) == before, qPrintable(name));
        // Focused by Tab or a click, the wheel edits as it always did.
        if (!box->isVisibleTo(root) || !box->isEnabled())
            continue;
        box->setFocus(Qt::TabFocusReason);
        if (!box->hasFocus())
            continue;
        wheelOver(box);
        QVERIFY2(valueOf(box) != before, qPrintable(name));
        box->clearFocus();
        ++focusedChecks;
    }
    QCOMPARE(focusedChecks >= 1, anyEditable);
}

void WheelGuardTest::intervalBoxLeavesTheCarePlanAlone()
{
    const Theme theme(loadFonts());
    FakeChannels channels;
    auto clock = std::make_shared<ManualClock>();
    BedsideWiring bedside(theme, QLocale(QLocale::English), fakeControllerFactory(channels, clock));
    DashboardScreen &screen = bedside.screen();
    screen.resize(1366, 768);
    screen.show();
    QComboBox *interval = screen.careStrip()->intervalSelector();
    const auto planBefore = screen.careController().settings();
    for (int notch = 0; notch < 3; ++notch)
        wheelOver(interval);
    QCOMPARE(screen.careController().settings(), planBefore);
    QCOMPARE(screen.careController().status().interval, 120min);
    for (const CareEvent &event : screen.careController().events())
        QVERIFY(event.kind != CareEvent::Kind::intervalChanged);
}

QTEST_MAIN(WheelGuardTest)
#include "wheel_guard_test.moc"
