// Renders the dashboard (or one of its panels) to a PNG, offscreen:
//
//   QT_QPA_PLATFORM=offscreen varnelo_screenshot --out page.png [--width 1400] [--lang es|en|fr]
//       [--posture seated|supine] [--panel page|header|posture|history|heatmap|load|temperatures]
//       [--panel sessions --data-dir DIR]   (the sessions window over the recordings of DIR)
//       [--replay-db DIR [--replay-session ID] [--replay-at SECONDS] [--replay-speed N]]
//                              (a recorded session replayed over the page; --panel replay: its bar)
//       [--panel settings]                  (the settings window)
//       [--scale 1|1.5|2] [--theme light|dark] [--live-switch]
//       [--station --beds N [--height PX]]   (the ward station with N synthetic beds, no broker,
//                              after 16 minutes on virtual time: one bed escalated, one
//                              acknowledged; the height fits the content unless given)
//       [--station-refusal identity|certificate|password|not-trusted|files|protocol]
//                              (with --station: the broker then refuses the station)
//       then either, offline:  [--reading empty|sample|sim:N] [--seed 7] [--mock MODE]
//                              [--apply-url TEXT] [--stale | --disconnected] [--care STATE]
//       or with a device:      --device ws://127.0.0.1:PORT [--frames N] [--scenario NAME]
//                              [--timeout SECONDS]
//
// Offline, the controller's default URL is a closed loopback port and its channels never touch
// the network: "sample" plays one telemetry frame from an in-process device, "sim:N" runs N ticks
// of the built-in simulation on virtual time (the wall clock follows it, so the history fills).
// "--care STATE" then plays a scripted stretch of care on the same virtual time, so that the care
// strip shows that state (it implies --reading sample). With --device the dashboard links to a device on this computer (the device emulator) in real
// time, and the picture is taken once N readings arrived (of the scenario, when one is asked).

#include "device_session.h"
#include "models/random_source.h"
#include "offline_device.h"
#include "app/app.h"
#include "viewmodels/synthetic_ward.h"
#include "viewmodels/ward_station.h"
#include "views/station/station_grid_layout.h"
#include "views/station/station_window.h"
#include "views/dashboard_screen.h"
#include "services/recording/recording_reader.h"
#include "views/settings_dialog.h"
#include "core/localization/app_localizations.h"
#include "viewmodels/care_controller.h"
#include "viewmodels/replay_controller.h"
#include "views/widgets/care_strip.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/dashboard_header.h"
#include "views/widgets/clinical_layout.h"
#include "views/widgets/history_trends_panel.h"
#include "views/widgets/live_dashboard_content.h"
#include "views/widgets/load_distribution_card.h"
#include "views/widgets/posture_mode_panel.h"
#include "views/widgets/replay_bar.h"
#include "views/widgets/sessions_dialog.h"
#include "services/recording/recorder.h"
#include "views/widgets/pressure_heatmap_panel.h"
#include "views/widgets/temperature_section.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QHash>
#include <QLineEdit>
#include <QScrollArea>
#include <algorithm>
#include <cstdio>
#include <variant>

namespace {

// Holds the choices of one run. parseOptions() fills it through readCommon() and then one of three
// branches: station, device or offline. Fields that belong to a branch not taken keep the defaults
// below, and the rest of the program relies on that, for instance on ticks being 0 when no
// simulation was asked for.
struct Options
{
    QString out;
    int width = 1400;
    QString lang;
    ThemeMode theme = ThemeMode::light;
    // Built in the other theme and switched to --theme while open, as from the settings.
    bool liveSwitch = false;
    PatientPostureMode posture = PatientPostureMode::supine;
    QString panel;
    // Has two uses: with the sessions panel it is the folder whose recordings are listed; with a
    // dashboard picture, a non-empty value makes main() attach a recorder that writes into it.
    QString dataDir;
    quint64 seed = 7;
    // Offline.
    bool sample = false;
    // 0 means no simulation; readOffline() accepts 1 to 100000 from "sim:N".
    int ticks = 0;
    // When set, the sample frame is marked as mock data and reports this mode.
    std::optional<QString> mockMode;
    std::optional<QString> applyUrl;
    // The mat went silent for six seconds (with the sample), or the link was lost (the sample's
    // device switched off, or the simulation stopped): the no-data banner and the dimmed panels.
    bool stale = false;
    bool disconnected = false;
    std::optional<QString> careState;
    // A recorded session replayed over the live view.
    std::optional<QString> replayDb;
    // Left empty unless given, in which case startReplay() takes the first session the reader
    // lists.
    std::optional<qint64> replaySession;
    qint64 replayAtSeconds = 0;
    int replaySpeed = 1;
    // With a device.
    std::optional<QString> deviceUrl;
    // Has an effect only together with deviceUrl; main() hands it to waitForDeviceReadings().
    DeviceWaitGoal deviceGoal;
    // The ward station with synthetic beds.
    bool station = false;
    int beds = 32;
    // 0 asks saveStationPicture() to work out the height from the tiles.
    int height = 0;
    StationBrokerRefusal stationRefusal = StationBrokerRefusal::none;
};

// Declares the options next to the parser that knows them, so the readers below can ask by member
// and not by name. Where a default is given here, value() returns it when the user wrote nothing,
// while isSet() still says false. The readers depend on that difference: value() feeds the range
// checks, isSet() finds options that do not belong together.
struct CommandLine
{
    QCommandLineParser parser;
    QCommandLineOption out {QStringLiteral("out"), QStringLiteral("PNG file."),
                            QStringLiteral("file")};
    QCommandLineOption width {QStringLiteral("width"), QStringLiteral("Window width."),
                              QStringLiteral("px"), QStringLiteral("1400")};
    QCommandLineOption lang {QStringLiteral("lang"), QStringLiteral("es, en or fr."),
                             QStringLiteral("code"), QStringLiteral("es")};
    QCommandLineOption posture {QStringLiteral("posture"), QStringLiteral("seated or supine."),
                                QStringLiteral("mode"), QStringLiteral("supine")};
    QCommandLineOption reading {QStringLiteral("reading"),
                                QStringLiteral("empty, sample or sim:N (offline only)."),
                                QStringLiteral("kind"), QStringLiteral("empty")};
    QCommandLineOption seed {QStringLiteral("seed"), QStringLiteral("Seed of the simulation."),
                             QStringLiteral("n"), QStringLiteral("7")};
    QCommandLineOption mock {QStringLiteral("mock"),
                             QStringLiteral("Device reports test data playing MODE "
                                            "(with --reading sample)."),
                             QStringLiteral("mode")};
    QCommandLineOption applyUrl {QStringLiteral("apply-url"),
                                 QStringLiteral("Types TEXT in the URL field and applies it "
                                                "(loopback or invalid texts only; offline only)."),
                                 QStringLiteral("text")};
    QCommandLineOption stale {QStringLiteral("stale"),
                              QStringLiteral("Offline, with --reading sample: no frame for six "
                                             "seconds after the sample.")};
    QCommandLineOption disconnected {QStringLiteral("disconnected"),
                                     QStringLiteral("Offline: the link is lost after the sample "
                                                    "(or the simulation is stopped).")};
    QCommandLineOption care {QStringLiteral("care"),
                             QStringLiteral("Care strip state (offline): on-schedule, due-soon, "
                                            "overdue, severely-overdue, paused, unverified, "
                                            "logged, not-confirmed, simulated, check-mat, short-relief, reddened or "
                                            "no-data-yet."),
                             QStringLiteral("state")};
    QCommandLineOption dataDir {QStringLiteral("data-dir"),
                                QStringLiteral("With --panel sessions: the data folder whose "
                                               "recordings the sessions window lists; otherwise "
                                               "the dashboard records into it (which shows the "
                                               "Sessions and Add note buttons)."),
                                QStringLiteral("dir")};
    QCommandLineOption panel {QStringLiteral("panel"), QStringLiteral("page, header, posture, care, history, heatmap, load, temperatures, replay, sessions or settings (the settings window)."),
                              QStringLiteral("name"), QStringLiteral("page")};
    QCommandLineOption device {QStringLiteral("device"),
                               QStringLiteral("Links to the device at URL, which must be on this "
                                              "computer (ws://127.0.0.1:PORT, ws://localhost:PORT "
                                              "or ws://[::1]:PORT), instead of working offline."),
                               QStringLiteral("url")};
    QCommandLineOption frames {QStringLiteral("frames"),
                               QStringLiteral("With --device: readings to wait for before the "
                                              "picture (of the scenario, with --scenario)."),
                               QStringLiteral("n"), QStringLiteral("1")};
    QCommandLineOption scenario {QStringLiteral("scenario"),
                                 QStringLiteral("With --device: sends \"mode:NAME\" once linked "
                                                "and waits for frames reporting that scenario."),
                                 QStringLiteral("name")};
    // Takes effect in applyScaleArgument(), before the parser runs. The parsed value is used just
    // to reject a bad factor, so the two places must accept the same range, 1 to 4.
    QCommandLineOption scale {QStringLiteral("scale"),
                              QStringLiteral("Device pixel ratio (1 to 4), as on a HiDPI screen; "
                                             "the picture has that many pixels per logical one."),
                              QStringLiteral("factor"), QStringLiteral("1")};
    QCommandLineOption theme {QStringLiteral("theme"), QStringLiteral("light or dark."),
                              QStringLiteral("theme"), QStringLiteral("light")};
    QCommandLineOption liveSwitch {QStringLiteral("live-switch"),
                                   QStringLiteral("Builds the window in the other theme and switches "
                                                  "to --theme while it is open.")};
    QCommandLineOption timeout {QStringLiteral("timeout"),
                                QStringLiteral("With --device: seconds to wait at most."),
                                QStringLiteral("seconds"), QStringLiteral("20")};

    QCommandLineOption replayDb {QStringLiteral("replay-db"),
                                 QStringLiteral("Replays a recorded session of this data folder "
                                                "(it holds recordings.sqlite)."),
                                 QStringLiteral("dir")};
    QCommandLineOption replaySession {QStringLiteral("replay-session"),
                                      QStringLiteral("With --replay-db: the session's id (default: "
                                                     "the first)."),
                                      QStringLiteral("id")};
    QCommandLineOption replayAt {QStringLiteral("replay-at"),
                                 QStringLiteral("With --replay-db: seconds after the session's "
                                                "start."),
                                 QStringLiteral("seconds"), QStringLiteral("0")};
    QCommandLineOption replaySpeed {QStringLiteral("replay-speed"),
                                    QStringLiteral("With --replay-db: 1, 10, 60 or 600."),
                                    QStringLiteral("speed"), QStringLiteral("1")};
    QCommandLineOption station {QStringLiteral("station"),
                                QStringLiteral("The ward station with synthetic beds.")};
    QCommandLineOption beds {QStringLiteral("beds"), QStringLiteral("With --station: 1..200 beds."),
                             QStringLiteral("n"), QStringLiteral("32")};
    QCommandLineOption height {QStringLiteral("height"),
                               QStringLiteral("With --station: window height (default: fit)."),
                               QStringLiteral("px"), QStringLiteral("0")};
    QCommandLineOption stationRefusal {
        QStringLiteral("station-refusal"),
        QStringLiteral("With --station: the broker then refuses the station: identity, "
                       "certificate, password, not-trusted, files or protocol."),
        QStringLiteral("why")};

    // The members are already constructed when this body runs, so they can be handed over here. A
    // new option must be added to this list as well as declared above, or the parser will treat it
    // as unknown and end the program.
    CommandLine()
    {
        parser.setApplicationDescription(QStringLiteral("Renders the Varnelo dashboard to a PNG."));
        parser.addHelpOption();
        parser.addOptions({out, width, lang, posture, reading, seed, mock, applyUrl, stale,
                           disconnected, care, panel, device, frames, scenario, timeout, scale,
                           theme, dataDir, liveSwitch, replayDb, replaySession, replayAt,
                           replaySpeed, station, beds, height, stationRefusal});
    }
};

using ParseResult = std::variant<Options, QString>;

// The names --care accepts. Each needs its branch in playCare(): a name added here alone would
// pass the check and then give a picture in which no care was played.
QStringList careStates()
{
    return {QStringLiteral("on-schedule"), QStringLiteral("due-soon"), QStringLiteral("overdue"),
            QStringLiteral("severely-overdue"), QStringLiteral("paused"),
            QStringLiteral("unverified"), QStringLiteral("logged"),
            QStringLiteral("not-confirmed"), QStringLiteral("simulated"),
            QStringLiteral("check-mat"), QStringLiteral("short-relief"),
            QStringLiteral("reddened"), QStringLiteral("no-data-yet")};
}

// Reads what the modes share and returns the text of the first problem, or nothing when there is
// none. Options may be half filled after an error, so the caller must not use it then. Each
// conversion overwrites ok, which is why it is tested right after each one.
std::optional<QString> readCommon(const CommandLine &cl, Options &options)
{
    const QCommandLineParser &p = cl.parser;
    if (!p.isSet(cl.out))
        return QStringLiteral("--out is required");
    options.out = p.value(cl.out);
    bool ok = false;
    options.width = p.value(cl.width).toInt(&ok);
    // The window is never narrower than its minimum width.
    if (!ok || options.width < minimumWindowSize.width() || options.width > 4000)
        return QStringLiteral("--width must be %1..4000").arg(minimumWindowSize.width());
    // Checked but not stored: the factor was already put in the environment before the application
    // object was made. A value refused there, such as 9, changes no scale and is reported here.
    const double scale = p.value(cl.scale).toDouble(&ok);
    if (!ok || scale < 1.0 || scale > 4.0)
        return QStringLiteral("--scale must be 1..4");
    options.lang = p.value(cl.lang);
    if (!QStringList {QStringLiteral("es"), QStringLiteral("en"), QStringLiteral("fr")}.contains(
            options.lang))
        return QStringLiteral("--lang must be es, en or fr");
    const QString theme = p.value(cl.theme);
    if (theme != QLatin1String("light") && theme != QLatin1String("dark"))
        return QStringLiteral("--theme must be light or dark");
    options.theme = theme == QLatin1String("dark") ? ThemeMode::dark : ThemeMode::light;
    options.liveSwitch = p.isSet(cl.liveSwitch);
    const QString posture = p.value(cl.posture);
    if (posture != QLatin1String("seated") && posture != QLatin1String("supine"))
        return QStringLiteral("--posture must be seated or supine");
    options.posture = posture == QLatin1String("seated") ? PatientPostureMode::seated
                                                         : PatientPostureMode::supine;
    options.seed = p.value(cl.seed).toULongLong(&ok);
    if (!ok)
        return QStringLiteral("--seed must be a number");
    options.panel = p.value(cl.panel);
    if (!QStringList {QStringLiteral("page"), QStringLiteral("header"), QStringLiteral("posture"),
                      QStringLiteral("care"), QStringLiteral("history"),
                      QStringLiteral("heatmap"), QStringLiteral("load"), QStringLiteral("temperatures"),
                      QStringLiteral("replay"), QStringLiteral("sessions"), QStringLiteral("settings")}
             .contains(options.panel))
        return QStringLiteral("--panel must be page, header, posture, care, history, heatmap, "
                              "load, temperatures, replay, sessions or settings");
    options.dataDir = p.value(cl.dataDir);
    // This panel shows nothing but the recordings of a folder, so there is no default to fall back
    // on.
    if (options.panel == QLatin1String("sessions") && !p.isSet(cl.dataDir))
        return QStringLiteral("--panel sessions needs --data-dir");
    return std::nullopt;
}

// Called at the end of readOffline(), so a replay is laid over an offline picture; readDevice()
// refuses --replay-db by itself.
std::optional<QString> readReplay(const CommandLine &cl, Options &options)
{
    const QCommandLineParser &p = cl.parser;
    if (!p.isSet(cl.replayDb)) {
        // Asks isSet() and not the value, so "--replay-speed 1" without a folder is refused too,
        // although 1 is the default.
        for (const QCommandLineOption *option : {&cl.replaySession, &cl.replayAt, &cl.replaySpeed})
            if (p.isSet(*option))
                return QStringLiteral("--%1 needs --replay-db").arg(option->names().constFirst());
        if (options.panel == QLatin1String("replay"))
            return QStringLiteral("--panel replay needs --replay-db");
        return std::nullopt;
    }
    options.replayDb = p.value(cl.replayDb);
    bool ok = false;
    // A missing id is no error here. The field stays empty and startReplay() picks a session once
    // it has opened the folder.
    if (p.isSet(cl.replaySession)) {
        options.replaySession = p.value(cl.replaySession).toLongLong(&ok);
        if (!ok)
            return QStringLiteral("--replay-session must be a session id");
    }
    options.replayAtSeconds = p.value(cl.replayAt).toLongLong(&ok);
    if (!ok || options.replayAtSeconds < 0)
        return QStringLiteral("--replay-at must be a number of seconds, 0 or more");
    options.replaySpeed = p.value(cl.replaySpeed).toInt(&ok);
    // The accepted speeds come from ReplayController, so the check follows that list; the message
    // and the option's help text name the numbers by hand and must be kept in step.
    if (!ok || std::find(ReplayController::speeds.begin(), ReplayController::speeds.end(),
                         options.replaySpeed) == ReplayController::speeds.end())
        return QStringLiteral("--replay-speed must be 1, 10, 60 or 600");
    return std::nullopt;
}

// Reads the options of a picture made without a device. Combinations that would have no effect are
// refused with a message, so a mistyped command does not yield a picture that looks right but
// shows something else.
std::optional<QString> readOffline(const CommandLine &cl, Options &options)
{
    const QCommandLineParser &p = cl.parser;
    for (const QCommandLineOption *option : {&cl.frames, &cl.scenario, &cl.timeout}) {
        if (p.isSet(*option))
            return QStringLiteral("--%1 needs --device").arg(option->names().constFirst());
    }
    const QString reading = p.value(cl.reading);
    if (reading.startsWith(QLatin1String("sim:"))) {
        bool ok = false;
        // Skips the four characters of "sim:", so "sim:120" gives 120 ticks. "sim:" alone or
        // "sim:x" fails the conversion and is refused like an N out of range.
        options.ticks = reading.mid(4).toInt(&ok);
        if (!ok || options.ticks < 1 || options.ticks > 100000)
            return QStringLiteral("--reading sim:N needs N from 1 to 100000");
    } else if (reading != QLatin1String("empty") && reading != QLatin1String("sample")) {
        return QStringLiteral("--reading must be empty, sample or sim:N");
    }
    options.sample = reading == QLatin1String("sample");
    if (p.isSet(cl.mock))
        options.mockMode = p.value(cl.mock);
    if (p.isSet(cl.applyUrl))
        options.applyUrl = p.value(cl.applyUrl).trimmed();
    options.stale = p.isSet(cl.stale);
    options.disconnected = p.isSet(cl.disconnected);
    if (options.stale && options.disconnected)
        return QStringLiteral("--stale and --disconnected cannot go together");
    if (options.stale && !options.sample)
        return QStringLiteral("--stale needs --reading sample");
    // There must be something to lose: either the sample's device, which then ends its link, or a
    // running simulation, which is then stopped.
    if (options.disconnected && !options.sample && options.ticks == 0)
        return QStringLiteral("--disconnected needs --reading sample or sim:N");
    // Overrides --reading as far as the sample goes: a care state switches it on, and
    // "no-data-yet" switches it off even if it was asked for. This comes after the --stale and
    // --disconnected checks, so "--care overdue --stale" still needs its own "--reading sample" to
    // get past them.
    if (p.isSet(cl.care)) {
        options.careState = p.value(cl.care);
        if (!careStates().contains(*options.careState))
            return QStringLiteral("--care must be one of: %1").arg(careStates().join(u", "));
        // "No data yet" is a mat that never sent anything.
        options.sample = *options.careState != QLatin1String("no-data-yet");
    }
    return readReplay(cl, options);
}

// Reads the options of a picture of a live link. The offline ones are looked up with isSet(),
// because --reading has a default value and would otherwise seem to be given each time.
std::optional<QString> readDevice(const CommandLine &cl, Options &options)
{
    const QCommandLineParser &p = cl.parser;
    for (const QCommandLineOption *option :
         {&cl.reading, &cl.mock, &cl.applyUrl, &cl.stale, &cl.disconnected, &cl.care,
          &cl.replayDb}) {
        if (p.isSet(*option))
            return QStringLiteral("--%1 is for offline pictures; it cannot go with --device")
                .arg(option->names().constFirst());
    }
    // Checked here, before a controller exists, because deviceFactory() makes this text the
    // default URL and the window may connect as soon as it is built.
    const QString url = p.value(cl.device).trimmed();
    if (const std::optional<QString> error = loopbackDeviceUrlError(url))
        return error;
    options.deviceUrl = url;
    bool ok = false;
    options.deviceGoal.frames = p.value(cl.frames).toInt(&ok);
    if (!ok || options.deviceGoal.frames < 1 || options.deviceGoal.frames > 100000)
        return QStringLiteral("--frames must be 1..100000");
    const int seconds = p.value(cl.timeout).toInt(&ok);
    if (!ok || seconds < 1 || seconds > 3600)
        return QStringLiteral("--timeout must be 1..3600 seconds");
    options.deviceGoal.timeout = std::chrono::seconds(seconds);
    if (p.isSet(cl.scenario)) {
        // A name of blanks is refused: trimmed, it would leave an empty scenario to ask the device
        // for.
        const QString name = p.value(cl.scenario).trimmed();
        if (name.isEmpty())
            return QStringLiteral("--scenario needs a name");
        options.deviceGoal.scenario = name;
    }
    return std::nullopt;
}

// Gives either complete options or one error text, never both. The station branch returns early,
// so with --station the options of the offline and device modes are neither read nor checked.
// Otherwise the presence of --device alone decides which of the two readers runs, and it runs only
// if the common options were accepted.
ParseResult parseOptions(const CommandLine &cl)
{
    Options options;
    std::optional<QString> error = readCommon(cl, options);
    if (!error && cl.parser.isSet(cl.station)) {
        options.station = true;
        bool ok = false;
        options.beds = cl.parser.value(cl.beds).toInt(&ok);
        if (!ok || options.beds < 1 || options.beds > SyntheticWard::maximumBeds)
            return QStringLiteral("--beds must be 1..%1").arg(SyntheticWard::maximumBeds);
        options.height = cl.parser.value(cl.height).toInt(&ok);
        if (!ok || options.height < 0 || options.height > 4000)
            return QStringLiteral("--height must be 0..4000");
        if (cl.parser.isSet(cl.stationRefusal)) {
            static const QHash<QString, StationBrokerRefusal> refusals{
                {QStringLiteral("identity"), StationBrokerRefusal::identity},
                {QStringLiteral("certificate"), StationBrokerRefusal::certificate},
                {QStringLiteral("password"), StationBrokerRefusal::password},
                {QStringLiteral("not-trusted"), StationBrokerRefusal::brokerNotTrusted},
                {QStringLiteral("files"), StationBrokerRefusal::localFiles},
                {QStringLiteral("protocol"), StationBrokerRefusal::protocol}};
            // The lookup is exact, so upper-case letters are refused. A new refusal needs its
            // entry in the table above and its name in the message below.
            const auto refusal = refusals.constFind(cl.parser.value(cl.stationRefusal));
            if (refusal == refusals.constEnd())
                return QStringLiteral("--station-refusal must be identity, certificate, password, "
                                      "not-trusted, files or protocol");
            options.stationRefusal = *refusal;
        }
        return options;
    }
    if (!error)
        error = cl.parser.isSet(cl.device) ? readDevice(cl, options) : readOffline(cl, options);
    if (error)
        return *error;
    return options;
}

// Lets the window catch up after a change. Handling one event often posts others, as when a resize
// leads to a layout and that to a repaint, so a single pass may leave work behind; hence several
// rounds. Each handles what is pending within about 5 ms and does not wait for more to arrive.
// Virtual time stands still here: OfflineClock moves through advance() alone.
void settle(int rounds = 6)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Returns the exit status, so that callers can write "return fail(...)" and leave main() with 2.
int fail(const QString &message)
{
    std::fprintf(stderr, "varnelo_screenshot: %s\n", qPrintable(message));
    return 2;
}

// The controller of an offline picture: its default URL is a closed loopback port, and its
// channels are in-process devices that never touch the network.
DashboardControllerFactory offlineFactory(const Options &options,
                                          const std::shared_ptr<OfflineClock> &clock)
{
    // Captures the options by value and a share of the clock, because the window may call the
    // factory after the caller's variables have changed or gone. The clock must be the one main()
    // later advances, or the controller's timers would not fire.
    return [options, clock](const QLocale &locale) {
        DashboardControllerSeams seams;
        seams.defaultSocketUrl = QStringLiteral("ws://127.0.0.1:9");
        seams.clock = clock;
        seams.random = std::make_shared<SystemRandomSource>(options.seed);
        // Each channel gets its own list of frames, so a reconnection plays the sample again.
        // Without the sample the channel is told not to become ready: the link then stays pending
        // and no reading comes, which is what an empty picture or a simulation needs. The third
        // argument ends the link after the sample for --disconnected.
        seams.channelFactory = [options]() -> std::unique_ptr<DeviceChannel> {
            QList<QJsonObject> frames;
            if (options.sample)
                frames.append(sampleTelemetryFrame(options.mockMode.has_value(), options.mockMode));
            return std::make_unique<OfflineDeviceChannel>(frames, options.sample,
                                                          options.disconnected);
        };
        return std::make_unique<DashboardController>(locale, seams);
    };
}

// The controller of a picture of the live link: real time and a real WebSocket, and the device's
// loopback URL (checked before) as its default, so the first attempt goes there and nowhere else.
DashboardControllerFactory deviceFactory(const Options &options)
{
    // Sets no clock and no channel factory, so the controller falls back on its own. The URL is
    // dereferenced without a test: main() uses this factory only when deviceUrl is set.
    return [options](const QLocale &locale) {
        DashboardControllerSeams seams;
        seams.defaultSocketUrl = *options.deviceUrl;
        seams.random = std::make_shared<SystemRandomSource>(options.seed);
        return std::make_unique<DashboardController>(locale, seams);
    };
}

// Starts the simulation and moves virtual time one period at a time, with a round of events after
// each so that what a tick posted is handled before the next. For ticks = 10 that is nine periods
// and then one minimumPublishInterval; for ticks = 1 the loop is skipped. The last step lets a
// reading held back by the publishing limit come out.
void runSimulation(DashboardController &controller, OfflineClock &clock, int ticks)
{
    controller.toggleSimulation();
    for (int i = 0; i < ticks - 1; ++i) {
        clock.advance(DashboardController::simulationPeriod);
        settle(1);
    }
    clock.advance(DashboardController::minimumPublishInterval);
}

std::optional<QString> applyUrl(BedsideWiring &bedside, const QString &text)
{
    // Only texts that cannot leave this computer: loopback URLs or invalid ones.
    const QUrl url(text.contains(QLatin1String("://")) ? text : QStringLiteral("ws://") + text);
    const bool loopback = url.host() == QLatin1String("127.0.0.1") ||
        url.host() == QLatin1String("localhost") || url.host().isEmpty();
    if (!loopback && url.isValid())
        return QStringLiteral("--apply-url accepts loopback or invalid texts only");
    // The text goes in as it was given, without the added scheme, and is applied the way a user's
    // typing would be.
    bedside.screen().header()->urlEdit()->setText(text);
    bedside.applyTypedSocketUrl();
    return std::nullopt;
}

// Every cell of a band of rows and columns carries `value`, the rest `rest`.
// Skin sensors read 36.4 °C, or `skin` when given (the room's 24 °C on an empty mat).
MatReading careReading(int firstRow, int lastRow, int firstColumn, int lastColumn, int value,
                       int rest, bool simulated, double skin = 36.4)
{
    // Starts with the whole mat at `rest` and then overwrites the band. Both ends of each range
    // count, so rows 0 to 1 and columns 0 to 7 cover sixteen cells. Cells are numbered row by row:
    // with eight columns, row 2, column 3 is cell 19.
    QList<int> cells(MatReading::pressureCellCount, rest);
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstColumn; c <= lastColumn; ++c)
            cells[r * MatReading::columnCount + c] = value;
    // The timestamp is left at its default, so the reading does not say when it was taken. In
    // playCare() time passes by advancing the clock between readings.
    return MatReading(cells, QList<double>(6, skin), QList<bool>(6, true), Timestamp {},
                      simulated);
}

// Plays a stretch of care on virtual time, one reading a minute, so the strip reaches `state`.
void playCare(const QString &state, DashboardScreen &screen, OfflineClock &clock)
{
    using namespace std::chrono;
    CareController &care = screen.careController();
    // Load on the whole mat, heavier in the two top rows. The next reading loads the left half of
    // rows 2 to 7 and leaves the rest nearly bare, so that the two look like different positions.
    const MatReading onBack = careReading(0, 1, 0, 7, 3000, 1200, false);
    const MatReading onLeft = careReading(2, 7, 0, 3, 2800, 100, false);
    // No pressure and skin sensors at room temperature: the mat is empty. The next one has no
    // pressure either, but the sensors still read 36.4 °C, as if someone were lying there, so the
    // pressure cells are what must have failed. Temperature is the sole difference between the
    // two.
    const MatReading nobody = careReading(0, 7, 0, 7, 0, 0, false, 24.0);
    const MatReading failedMat = careReading(0, 7, 0, 7, 0, 0, false);
    // Adds a reading, then lets a minute pass, and so on. lie(onBack, minutes(34)) gives 34
    // readings, at minutes 0 to 33, and leaves the clock at minute 34. The next call therefore
    // carries on without a gap or a doubled minute. The lengths below are chosen for the care
    // model's limits and must be looked at again if those change.
    const auto lie = [&](const MatReading &reading, minutes length) {
        for (minutes m {0}; m < length; ++m) {
            care.addReading(reading);
            clock.advance(minutes(1));
            settle(1);
        }
    };
    if (state == QLatin1String("simulated")) {
        // The built-in simulation: its own readings, its own care model.
        screen.controller().toggleSimulation();
        // Seventy steps of a second and not one of seventy, so that events posted by one second's
        // readings are handled before the next second begins.
        for (int s = 0; s < 70; ++s) {
            clock.advance(seconds(1));
            settle(1);
        }
    } else if (state == QLatin1String("no-data-yet")) {
        // Just time passes. readOffline() has switched the sample off for this state, so no frame
        // came before it either.
        clock.advance(minutes(10));
    } else if (state == QLatin1String("on-schedule")) {
        // 34 minutes on the back and then 36 on the left side: 70 minutes in all, with a change of
        // position on the way that restarts the wait for the next one.
        lie(onBack, minutes(34));
        lie(onLeft, minutes(36));
    } else if (state == QLatin1String("due-soon")) {
        lie(onBack, minutes(110));
    } else if (state == QLatin1String("overdue")) {
        // The back stays loaded for 133 minutes. The extra half minute brings no reading; it moves
        // the clock off the full minute, so the strip's time is 133 minutes and 30 seconds after
        // the first reading.
        lie(onBack, minutes(133));
        clock.advance(seconds(30));
    } else if (state == QLatin1String("severely-overdue")) {
        lie(onBack, minutes(165));
    } else if (state == QLatin1String("paused")) {
        lie(onBack, minutes(40));
        lie(nobody, minutes(3));
    } else if (state == QLatin1String("unverified")) {
        lie(onBack, minutes(30));
        // Data is declared lost as from a minute ago, which is when the last reading was added.
        // Twelve minutes then pass without readings, so the model cannot tell whether the patient
        // has moved.
        care.setDataAvailability(false, care.now() - minutes(1));
        clock.advance(minutes(12));
    } else if (state == QLatin1String("logged")) {
        // A repositioning is logged after 50 minutes and the readings go on for one minute only,
        // too short to judge it. The "not-confirmed" branch below differs in that alone: four
        // minutes of unchanged load follow, so the mat contradicts the log.
        lie(onBack, minutes(50));
        care.logRepositioning();
        lie(onBack, minutes(1));
    } else if (state == QLatin1String("not-confirmed")) {
        lie(onBack, minutes(50));
        care.logRepositioning();
        lie(onBack, minutes(4));
    } else if (state == QLatin1String("check-mat")) {
        // After 40 normal minutes come three readings without pressure but with warm skin, which
        // the model should not take for an empty bed.
        lie(onBack, minutes(40));
        lie(failedMat, minutes(3));
    } else if (state == QLatin1String("reddened")) {
        // Back, then the left side; the sacrum marked reddened: the right side is suggested.
        lie(onBack, minutes(34));
        lie(onLeft, minutes(36));
        // Marked after the turning is done, so the suggestion has to weigh both the positions
        // already used and the reddened site.
        care.setSkinReddened(SkinSite::sacrum, true);
        settle(1);
    } else if (state == QLatin1String("short-relief")) {
        // The left side is loaded for 60 minutes, is then relieved for just 12 while the patient
        // lies on the back, and is loaded again. The last three minutes are needed for the return
        // to show in the readings.
        lie(onBack, minutes(40));
        lie(onLeft, minutes(60));
        lie(onBack, minutes(12));
        lie(onLeft, minutes(3));
    }
    settle();
}

// Puts a recorded session over the page and returns why it could not, or nothing. An id from the
// command line is not checked here; if the folder has no such session, startReplay() of the screen
// gives the reason.
std::optional<QString> startReplay(const Options &options, DashboardScreen &screen)
{
    qint64 id = 0;
    if (options.replaySession) {
        id = *options.replaySession;
    } else {
        // Lives in this block alone, so the reader is gone before the screen starts on the same
        // folder.
        RecordingReader reader(*options.replayDb);
        const QList<SessionInfo> sessions = reader.sessions();
        if (sessions.isEmpty())
            return QStringLiteral("no recorded session in %1").arg(*options.replayDb);
        id = sessions.first().id;
    }
    // The id means something only within its folder, so the folder must be set before the replay
    // is started.
    screen.setRecordingsFolder(*options.replayDb);
    QString reason;
    if (!screen.startReplay(id, &reason))
        return QStringLiteral("cannot replay session %1: %2").arg(id).arg(reason);
    // May be dereferenced because startReplay() has just succeeded.
    ReplayController &replay = *screen.replayController();
    replay.setSpeed(options.replaySpeed);
    // The offset counts from the start of the recording: 90 is a minute and a half into it. It is
    // not compared with the session's length here, so a larger one reaches seek() as it is.
    replay.seek(replay.session().info().start + std::chrono::seconds(options.replayAtSeconds));
    settle();
    return std::nullopt;
}

// Brings the offline page to the state asked for, in a fixed order: simulation, silence, care,
// typed URL, replay. The steps share one virtual clock, so each begins at the time the one before
// has reached. The replay goes last because it lies over whatever the live page shows by then. The
// first error stops the rest.
std::optional<QString> prepareOffline(const Options &options, BedsideWiring &bedside,
                                      OfflineClock &clock)
{
    DashboardScreen &screen = bedside.screen();
    if (options.ticks > 0) {
        runSimulation(screen.controller(), clock, options.ticks);
        // A second toggle stops the simulation, which is its way of losing the link. With the
        // sample, the channel has already ended the link itself, and ticks is 0 here.
        if (options.disconnected)
            screen.controller().toggleSimulation();
    }
    settle();
    // One second beyond the limit, so the silence is clearly past it and not right on it. The
    // sample must have been delivered before this, which the settle() above sees to.
    if (options.stale)
        clock.advance(DashboardController::staleDataAfter + std::chrono::seconds(1));
    if (options.careState)
        playCare(*options.careState, screen, clock);
    if (options.applyUrl) {
        if (std::optional<QString> error = applyUrl(bedside, *options.applyUrl))
            return error;
    }
    if (options.replayDb)
        return startReplay(options, screen);
    return std::nullopt;
}

// Grows the window to the page's full height, so the whole page is in one picture.
void fitWindowToPage(App &window, DashboardScreen &screen, int width)
{
    QWidget *page = screen.scrollArea()->widget();
    // The page's height depends on the viewport's width, and that width can grow when a taller
    // window no longer needs a scroll bar. One pass could therefore measure for the wrong width;
    // the repeats let the two agree. The floor of 200 also covers a page that reports no height
    // for a width, which Qt expresses as -1.
    for (int i = 0; i < 3; ++i) {
        const int pageHeight = page->heightForWidth(screen.scrollArea()->viewport()->width());
        window.resize(width, std::max(200, pageHeight));
        settle();
    }
}

// Picks the widget that belongs to the panel and writes it as a PNG. Without a match, as for
// "page", it stays with the scroll area's content and not the window. parseOptions() has already
// refused unknown names, so a panel added there needs a branch here or it would silently give the
// whole page.
int savePicture(const Options &options, DashboardScreen &screen)
{
    QWidget *target = screen.scrollArea()->widget();
    if (options.panel == QLatin1String("header"))
        target = screen.header();
    else if (options.panel == QLatin1String("posture"))
        target = screen.postureModePanel();
    else if (options.panel == QLatin1String("history"))
        target = screen.readingArea()->historyPanel();
    else if (options.panel == QLatin1String("heatmap"))
        target = screen.readingArea()->clinicalLayout()->heatmapPanel();
    else if (options.panel == QLatin1String("load"))
        target = screen.readingArea()->clinicalLayout()->loadCard();
    else if (options.panel == QLatin1String("temperatures"))
        target = screen.readingArea()->clinicalLayout()->temperatureSection();
    else if (options.panel == QLatin1String("care"))
        target = screen.careStrip();
    else if (options.panel == QLatin1String("replay"))
        target = screen.replayBar();
    // Declared outside the block below because target points at the dialog until the picture has
    // been taken.
    std::unique_ptr<SettingsDialog> settings;
    if (options.panel == QLatin1String("settings")) {
        // The settings window as it opens over the dashboard, at the chosen width.
        settings = std::make_unique<SettingsDialog>(SettingsChoices{},
                                                    AppLocalizations(QLocale(options.lang)),
                                                    screen.window());
        settings->show();
        settle();
        // Tall enough that nothing scrolls: the groups' own height plus the buttons.
        const int content = settings->findChild<QScrollArea *>()->widget()->heightForWidth(
            std::min(options.width, 700) - 24);
        // The dialog is at most 700 wide. With --width 1400 the content is measured at 700 - 24 =
        // 676; if it needs 900 there, the dialog becomes 970 high. Content of 200 counts as 300
        // and gives 370. The measuring and this line must use the same width, or the height would
        // not fit.
        settings->resize(std::min(options.width, 700), std::max(content, 300) + 70);
        settle();
        target = settings.get();
    }
    // The pixmap is in device pixels, so with --scale 2 a page 1400 wide gives a picture of 2800,
    // and that is the size printed below.
    const QPixmap picture = target->grab();
    // The format is named outright, so the file is a PNG whatever its extension.
    if (!picture.save(options.out, "PNG"))
        return fail(QStringLiteral("could not write %1").arg(options.out));
    std::printf("%s: %dx%d\n", qPrintable(options.out), picture.width(), picture.height());
    return 0;
}

// The sessions window over a data folder, at the asked width; it only reads the recordings.
int saveSessionsPicture(const Options &options)
{
    // Needs no dashboard, controller or clock, so main() calls this before it builds the window.
    // The width comes from --width while the height is fixed.
    SessionsDialog dialog(options.dataDir, QLocale(options.lang));
    dialog.resize(options.width, 560);
    dialog.show();
    settle();
    const QPixmap picture = dialog.grab();
    if (!picture.save(options.out, "PNG"))
        return fail(QStringLiteral("could not write %1").arg(options.out));
    std::printf("%s: %dx%d\n", qPrintable(options.out), picture.width(), picture.height());
    return 0;
}

// The station after 16 minutes of virtual time with synthetic beds: long enough for the first
// severely overdue bed to be escalated; the first overdue one is acknowledged here.
int saveStationPicture(const Options &options, const Theme &theme,
                       const std::shared_ptr<OfflineClock> &clock)
{
    // Shares the virtual clock with the synthetic ward, so the one advance() below drives both:
    // the beds' readings and the station's own timing stay in step.
    WardStation station(QStringLiteral("ward3"), QStringLiteral("station1"), clock);
    station.setBrokerConnected(true);
    station.start();
    SyntheticWard ward(station, clock, options.beds);
    ward.start();
    // Fires the timers due in these 16 minutes in one call, in order of time. No Qt events are
    // handled in between, so nothing here may depend on a posted event arriving halfway.
    clock->advance(std::chrono::minutes(16));
    // Acknowledges the first overdue bed in the station's own order and leaves the loop at once,
    // so the list is not walked any further after the station has changed. If no bed is overdue,
    // as may happen with very few, nothing is acknowledged.
    for (const StationBedView &bed : station.beds()) {
        if (bed.alert == WardAlertLevel::overdue) {
            station.acknowledge(bed.id);
            break;
        }
    }
    // Refused on its way back to the broker: the header says why in place of "synthetic".
    const bool refused = options.stationRefusal != StationBrokerRefusal::none;
    // Comes after the 16 minutes, so the beds have had their data and alerts before the broker is
    // lost.
    if (refused) {
        station.setBrokerConnected(false);
        station.setBrokerRefusal(options.stationRefusal);
    }
    StationWindow window(station, theme, QLocale(options.lang));
    if (!refused)
        window.markSynthetic();
    // Without a given height, 900 is a starting size: the window must have been laid out once
    // before its header can be measured below.
    window.resize(options.width, options.height > 0 ? options.height : 900);
    window.show();
    settle();
    if (options.height == 0) {
        // Tall enough for every tile: the picture shows the whole ward.
        const StationGridLayout grid = stationGridLayout(options.width, options.beds);
        // What the window has besides the scroll area is its header. If the window is 900 high and
        // the scroll area 820, that is 80; a grid of 1500 then makes a window of 1580, with no
        // tile left to scroll to.
        const int header = window.height() - window.findChild<QScrollArea *>()->height();
        window.resize(options.width, header + grid.height);
        settle();
    }
    const QPixmap picture = window.grab();
    if (!picture.save(options.out, "PNG"))
        return fail(QStringLiteral("could not write %1").arg(options.out));
    std::printf("%s: %dx%d\n", qPrintable(options.out), picture.width(), picture.height());
    return 0;
}

} // namespace

// The scale factor must be set before the application object exists, so it is read from the
// raw arguments; the parser checks its value afterwards.
void applyScaleArgument(int argc, char *argv[])
{
    // Understands both "--scale 1.5" and "--scale=1.5", where mid(8) skips the name and the equals
    // sign. Any other argument leaves value empty, which fails the conversion. A factor that is no
    // number or lies outside 1 to 4 is passed over without a word, since readCommon() reports it
    // later. If the option is repeated, the last usable one stays in the environment.
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        QByteArray value;
        if ((argument == "--scale" || argument == "-scale") && i + 1 < argc)
            value = argv[i + 1];
        else if (argument.startsWith("--scale="))
            value = argument.mid(8);
        bool ok = false;
        const double factor = value.toDouble(&ok);
        if (ok && factor >= 1.0 && factor <= 4.0)
            qputenv("QT_SCALE_FACTOR", value);
    }
}

int main(int argc, char *argv[])
{
    // Must come before the application object, which chooses its platform while it is constructed.
    // A platform set by the user is kept, so the windows can also be watched on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    applyScaleArgument(argc, argv);
    QApplication application(argc, argv);

    CommandLine commandLine;
    // Handles --help and unknown options by itself and ends the program then, so the lines below
    // see a command line the parser has accepted.
    commandLine.parser.process(application);
    const ParseResult parsed = parseOptions(commandLine);
    // Both this pointer and the reference below look into parsed, which therefore has to live
    // until main() returns.
    if (const QString *error = std::get_if<QString>(&parsed))
        return fail(*error);
    const Options &options = std::get<Options>(parsed);

    const bool online = options.deviceUrl.has_value();
    // Made in each mode, but with a device the controller is not given it and runs in real time.
    const auto clock = std::make_shared<OfflineClock>();
    const ThemeMode other = options.theme == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark;
    // For --live-switch the window is built in the opposite theme, so that the change near the end
    // really has something to change. A widget that keeps a colour from its construction then
    // shows up in the picture.
    Theme theme(loadFonts(), options.liveSwitch ? other : options.theme);
    applyApplicationTheme(application, theme);
    // Tested before --station, so the sessions window wins if both are given. Either way the
    // function returns before a dashboard is built or a link opened.
    if (options.panel == QLatin1String("sessions"))
        return saveSessionsPicture(options);
    if (options.station)
        return saveStationPicture(options, theme, clock);
    // Declared before the window, so that the window (and its link to the recorder) goes first.
    std::shared_ptr<ClockAndTimers> recordingClock;
    // Declared after recordingClock and so destroyed before it: the recorder is built on that
    // clock, which has to be still there while the recorder shuts down.
    std::unique_ptr<Recorder> recorder;
    App window(theme, online ? deviceFactory(options) : offlineFactory(options, clock));
    window.resize(options.width, 900);
    window.show();
    window.setLocale(QLocale(options.lang));
    DashboardScreen &screen = *window.screen();
    if (!options.dataDir.isEmpty()) {
        RecordingSettings recording;
        recording.dataDir = options.dataDir;
        // The recorder runs on the controller's clock, so offline its recordings follow virtual
        // time as the readings do. With a clock of its own, a simulated hour would be recorded as
        // the moment it took to compute.
        recordingClock = screen.controller().clock();
        recorder = std::make_unique<Recorder>(recording, *recordingClock);
        window.bedside().setRecorder(recorder.get());
    }
    screen.controller().setPostureMode(options.posture);
    // Gives the window its first layout and the in-process device a chance to deliver its sample
    // before the steps below build on it.
    settle();

    // Both ways report alike: nothing on success, otherwise the reason. On failure no picture is
    // written, so an existing file is not replaced by a page in the wrong state.
    const std::optional<QString> error = online
        ? waitForDeviceReadings(screen.controller(), options.deviceGoal)
        : prepareOffline(options, window.bedside(), *clock);
    if (error)
        return fail(*error);
    settle();
    // Done once the content is in place, so the switch has to reach panels that already show data
    // and not just an empty page.
    if (options.liveSwitch) {
        theme.setMode(options.theme);
        applyThemeChange(application, theme);
        settle();
    }
    // Left until the end because readings, banners, the replay bar and the theme can each change
    // the height the page needs. An earlier fit could leave part of it outside the window.
    fitWindowToPage(window, screen, options.width);
    return savePicture(options, screen);
}
