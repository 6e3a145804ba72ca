// Renders the dashboard (or one panel of it) to a PNG, offscreen and offline:
//
//   QT_QPA_PLATFORM=offscreen varnelo_screenshot --out page.png [--width 1400] [--lang es|en|fr]
//       [--posture seated|supine] [--reading empty|sample|sim:N] [--seed 7] [--mock MODE]
//       [--apply-url TEXT] [--panel page|header|posture]
//
// The controller's default URL is a closed loopback port and its channels never touch the
// network: "sample" plays one telemetry frame from an in-process device, "sim:N" runs N ticks of
// the built-in simulation on virtual time.

#include "models/random_source.h"
#include "offline_device.h"
#include "views/app.h"
#include "views/dashboard_screen.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/dashboard_header.h"
#include "views/widgets/posture_mode_panel.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollArea>
#include <cstdio>

namespace {

void settle(int rounds = 6)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

int fail(const QString &message)
{
    std::fprintf(stderr, "varnelo_screenshot: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders the Varnelo dashboard to a PNG."));
    parser.addHelpOption();
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("PNG file."),
                                       QStringLiteral("file"));
    const QCommandLineOption widthOption(QStringLiteral("width"), QStringLiteral("Window width."),
                                         QStringLiteral("px"), QStringLiteral("1400"));
    const QCommandLineOption langOption(QStringLiteral("lang"), QStringLiteral("es, en or fr."),
                                        QStringLiteral("code"), QStringLiteral("es"));
    const QCommandLineOption postureOption(QStringLiteral("posture"),
                                           QStringLiteral("seated or supine."),
                                           QStringLiteral("mode"), QStringLiteral("supine"));
    const QCommandLineOption readingOption(QStringLiteral("reading"),
                                           QStringLiteral("empty, sample or sim:N."),
                                           QStringLiteral("kind"), QStringLiteral("empty"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
                                        QStringLiteral("Seed of the simulation."),
                                        QStringLiteral("n"), QStringLiteral("7"));
    const QCommandLineOption mockOption(QStringLiteral("mock"),
                                        QStringLiteral("Device reports test data playing MODE "
                                                       "(with --reading sample)."),
                                        QStringLiteral("mode"));
    const QCommandLineOption applyOption(QStringLiteral("apply-url"),
                                         QStringLiteral("Types TEXT in the URL field and applies "
                                                        "it (loopback or invalid texts only)."),
                                         QStringLiteral("text"));
    const QCommandLineOption panelOption(QStringLiteral("panel"),
                                         QStringLiteral("page, header or posture."),
                                         QStringLiteral("name"), QStringLiteral("page"));
    parser.addOptions({outOption, widthOption, langOption, postureOption, readingOption, seedOption,
                       mockOption, applyOption, panelOption});
    parser.process(application);

    if (!parser.isSet(outOption))
        return fail(QStringLiteral("--out is required"));
    bool ok = false;
    const int width = parser.value(widthOption).toInt(&ok);
    if (!ok || width < 200 || width > 4000)
        return fail(QStringLiteral("--width must be 200..4000"));
    const QString lang = parser.value(langOption);
    if (lang != QLatin1String("es") && lang != QLatin1String("en") && lang != QLatin1String("fr"))
        return fail(QStringLiteral("--lang must be es, en or fr"));
    const QString posture = parser.value(postureOption);
    if (posture != QLatin1String("seated") && posture != QLatin1String("supine"))
        return fail(QStringLiteral("--posture must be seated or supine"));
    const QString reading = parser.value(readingOption);
    int ticks = 0;
    if (reading.startsWith(QLatin1String("sim:"))) {
        ticks = reading.mid(4).toInt(&ok);
        if (!ok || ticks < 1 || ticks > 100000)
            return fail(QStringLiteral("--reading sim:N needs N from 1 to 100000"));
    } else if (reading != QLatin1String("empty") && reading != QLatin1String("sample")) {
        return fail(QStringLiteral("--reading must be empty, sample or sim:N"));
    }
    const quint64 seed = parser.value(seedOption).toULongLong(&ok);
    if (!ok)
        return fail(QStringLiteral("--seed must be a number"));
    const QString panel = parser.value(panelOption);
    if (panel != QLatin1String("page") && panel != QLatin1String("header") &&
        panel != QLatin1String("posture"))
        return fail(QStringLiteral("--panel must be page, header or posture"));

    const bool sample = reading == QLatin1String("sample");
    const std::optional<QString> mockMode =
        parser.isSet(mockOption) ? std::optional<QString>(parser.value(mockOption)) : std::nullopt;
    const auto clock = std::make_shared<OfflineClock>();
    const DashboardControllerFactory factory = [&](const QLocale &locale) {
        DashboardControllerSeams seams;
        seams.defaultSocketUrl = QStringLiteral("ws://127.0.0.1:9");
        seams.clock = clock;
        seams.random = std::make_shared<SystemRandomSource>(seed);
        seams.channelFactory = [sample, mockMode]() -> std::unique_ptr<DeviceChannel> {
            QList<QJsonObject> frames;
            if (sample)
                frames.append(sampleTelemetryFrame(mockMode.has_value(), mockMode));
            return std::make_unique<OfflineDeviceChannel>(frames, sample);
        };
        return std::make_unique<DashboardController>(locale, seams);
    };

    const Theme theme(loadFonts());
    applyApplicationTheme(application, theme);
    App window(theme, factory);
    window.resize(width, 900);
    window.show();
    window.setLocale(QLocale(lang));
    DashboardScreen *screen = window.screen();
    DashboardController &controller = screen->controller();
    controller.setPostureMode(posture == QLatin1String("seated") ? PatientPostureMode::seated
                                                                 : PatientPostureMode::supine);
    settle();
    if (ticks > 0) {
        controller.toggleSimulation();
        for (int i = 0; i < ticks - 1; ++i) {
            clock->advance(DashboardController::simulationPeriod);
            settle(1);
        }
        clock->advance(DashboardController::minimumPublishInterval);
    }
    if (parser.isSet(applyOption)) {
        const QString text = parser.value(applyOption).trimmed();
        // Only texts that cannot leave this computer: loopback URLs or invalid ones.
        const QUrl url(text.contains(QLatin1String("://")) ? text : QStringLiteral("ws://") + text);
        const bool loopback = url.host() == QLatin1String("127.0.0.1") ||
            url.host() == QLatin1String("localhost") || url.host().isEmpty();
        if (!loopback && url.isValid())
            return fail(QStringLiteral("--apply-url accepts loopback or invalid texts only"));
        screen->header()->urlEdit()->setText(text);
        screen->handleApplySocketUrl();
    }
    settle();

    // Grow the window to the page's full height, so the whole page is in one picture.
    QWidget *page = screen->scrollArea()->widget();
    for (int i = 0; i < 3; ++i) {
        const int pageHeight = page->heightForWidth(screen->scrollArea()->viewport()->width());
        window.resize(width, std::max(200, pageHeight));
        settle();
    }

    QWidget *target = page;
    if (panel == QLatin1String("header"))
        target = screen->header();
    else if (panel == QLatin1String("posture"))
        target = screen->postureModePanel();
    const QPixmap picture = target->grab();
    if (!picture.save(parser.value(outOption), "PNG"))
        return fail(QStringLiteral("could not write %1").arg(parser.value(outOption)));
    std::printf("%s: %dx%d\n", qPrintable(parser.value(outOption)), picture.width(),
                picture.height());
    return 0;
}
