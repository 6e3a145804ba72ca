// Every text and every check box or radio button of the dashboard, the settings window and the
// sessions window, in the light and the dark theme, against what it is really drawn on: the
// window is rendered and the colour most of each widget's pixels have is taken as its background.
// Small text needs 4.5 : 1, large text (24 px, or 18.66 px bold) 3 : 1, and an indicator's border
// or fill 3 : 1 (WCAG 2, AA). A widget that picks a light accent for words, or a style that draws
// an option in a shade of its window, is caught whatever the theme table says.

#include "core/localization/app_localizations.h"
#include "core/settings/app_settings.h"
#include "services/recording/recorder.h"
#include "app/app.h"
#include "views/dashboard_screen.h"
#include "app/screen_test_support.h"
#include "views/settings_dialog.h"
#include "views/widgets/common/action_button.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/fit_label.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/common/readable_style.h"
#include "views/widgets/common/pills.h"
#include "views/widgets/sessions_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct TextLook
{
    QString text;
    QColor color;
    QFont font;
};

// What a widget writes and in which colour, for the kinds of widget the app writes with.
std::optional<TextLook> lookOf(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return TextLook{label->text(), label->palette().color(label->foregroundRole()),
                        label->font()};
    if (const auto *label = qobject_cast<const ElidedLabel *>(widget))
        return TextLook{label->text(), label->color(), label->font()};
    if (const auto *label = qobject_cast<const FitLabel *>(widget))
        return TextLook{label->text(), label->color(), label->font()};
    if (const auto *pill = qobject_cast<const InfoPill *>(widget))
        return TextLook{pill->label(), pill->textColor(), pill->font()};
    if (const auto *button = qobject_cast<const ActionButton *>(widget))
        return TextLook{button->text(), button->textColor(), button->font()};
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return TextLook{button->text(), button->palette().color(button->foregroundRole()),
                        button->font()};
    return std::nullopt;
}

bool isLargeText(const QFont &font)
{
    const qreal pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
    return pixels >= 24 || (pixels >= 18.66 && font.weight() >= QFont::Bold);
}

// The colour most pixels of `area` have: the background a widget's words stand on. Colours are
// counted in coarse steps so that a gentle gradient (a platform button's face) counts as one;
// the winning step gives the average of its pixels.
QColor dominantColor(const QImage &image, const QRect &area)
{
    struct Bucket
    {
        int count = 0;
        qint64 red = 0, green = 0, blue = 0;
    };
    QHash<QRgb, Bucket> buckets;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            Bucket &bucket = buckets[pixel & 0x00F0F0F0u];
            ++bucket.count;
            bucket.red += qRed(pixel);
            bucket.green += qGreen(pixel);
            bucket.blue += qBlue(pixel);
        }
    Bucket best;
    for (const Bucket &bucket : std::as_const(buckets))
        if (bucket.count > best.count)
            best = bucket;
    if (best.count == 0)
        return {};
    return QColor(int(best.red / best.count), int(best.green / best.count),
                  int(best.blue / best.count));
}

QString describe(const QWidget *widget, const QString &text)
{
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()),
                                           text.left(40));
}

// Every failing text and indicator under `root` as "what: colour on colour is ratio".
QStringList contrastFaults(QWidget *root, int *checked)
{
    const QImage image = root->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QStringList faults;
    const auto check = [&](const QString &what, const QColor &color, const QColor &under,
                           qreal minimum) {
        ++*checked;
        const qreal ratio = contrastRatio(color, under);
        if (ratio < minimum)
            faults << QStringLiteral("%1: %2 on %3 is %4 : 1 (needs %5)")
                          .arg(what, color.name(), under.name())
                          .arg(ratio, 0, 'f', 2)
                          .arg(minimum);
    };
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(root) || !widget->isEnabled() || widget->window() != root->window())
            continue;
        const std::optional<TextLook> look = lookOf(widget);
        if (!look || look->text.trimmed().isEmpty())
            continue;
        const QRect area(widget->mapTo(root, QPoint(0, 0)), widget->size());
        if (!image.rect().contains(area.center()))
            continue;
        const QColor background = dominantColor(image, area);
        check(describe(widget, look->text), look->color, background,
              isLargeText(look->font) ? 3.0 : 4.5);

        if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget)) {
            const auto *button = static_cast<QAbstractButton *>(widget);
            const QPalette &palette = button->palette();
            const QString name = describe(widget, look->text);
            check(name + QStringLiteral(" border"), ReadableStyle::borderColor(palette),
                  background, 3.0);
            check(name + QStringLiteral(" ticked"), ReadableStyle::checkedFill(palette),
                  background, 3.0);
            check(name + QStringLiteral(" tick"), ReadableStyle::markColor(palette),
                  ReadableStyle::checkedFill(palette), 3.0);
            // And the style in use is the one that draws them so.
            if (!qobject_cast<const ReadableStyle *>(widget->style()))
                faults << name + QStringLiteral(": not drawn by the indicator style");
        }
    }
    return faults;
}

} // namespace

class WidgetContrastTest final : public QObject
{
    Q_OBJECT

private slots:
    void everyTextAndIndicatorIsReadable_data();
    void everyTextAndIndicatorIsReadable();
};

void WidgetContrastTest::everyTextAndIndicatorIsReadable_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<ThemeMode>("mode");
    for (const char *window : {"dashboard", "dashboard with data", "settings", "sessions"})
        for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(
                QLatin1String(window), mode == ThemeMode::light ? "light" : "dark")))
                << QString::fromLatin1(window) << mode;
}

void WidgetContrastTest::everyTextAndIndicatorIsReadable()
{
    QFETCH(QString, window);
    QFETCH(ThemeMode, mode);
    const Theme theme(loadFonts(), mode);
    applyApplicationTheme(*qApp, theme);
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
    QWidget *root = screen.contentColumn();
    screen.resize(1400, 900);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    if (window == QLatin1String("dashboard with data")) {
        FakeChannel *channel = channels.last();
        QVERIFY(channel);
        emit channel->ready();
        for (int i = 0; i < 3; ++i) {
            emit channel->textMessageReceived(frameText(telemetryFrame(3000, 38.2)));
            clock->advance(std::chrono::seconds(1));
            QCoreApplication::processEvents();
        }
    } else if (window == QLatin1String("settings")) {
        SettingsChoices choices;
        choices.theme = ThemeChoice::dark;
        settings = std::make_unique<SettingsDialog>(choices,
                                                    AppLocalizations(QLocale(QLocale::English)));
        root = settings.get();
    } else if (window == QLatin1String("sessions")) {
        bedside.setRecorder(&recorder);
        screen.openSessions();
        root = screen.sessionsDialog();
        QVERIFY(root);
    }
    if (root->isWindow()) {
        root->resize(900, 800);
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root));
    }
    QCoreApplication::processEvents();
    int checked = 0;
    const QStringList faults = contrastFaults(root, &checked);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    // The walk really met the window's words.
    QVERIFY2(checked >= 5, qPrintable(QString::number(checked)));
}

QTEST_MAIN(WidgetContrastTest)
#include "widget_contrast_test.moc"
