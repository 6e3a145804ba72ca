/*
 * Runs the bedside on a plain event loop until a signal or a quit ends it. runHeadless() passes a
 * row of gates that can each return an exit status: the early start, the pre-commands, the ward
 * choice and the claim on the data folder. Past the last gate it drops the stored settings if
 * asked and builds HeadlessBedside, which owns the clock, the recorder, the bedside and, with a
 * ward enabled, the transport and its link. Its stop() is reached both from the signal and after
 * the event loop.
 */
#include "app/headless_bedside.h"

#include "app/bedside.h"
#include "app/console.h"
#include "app/early_start.h"
#include "app/single_instance.h"
#include "app/termination_signals.h"
#include "app/ward_command_line.h"
#include "core/clock_and_timers.h"
#include "core/logging/log_categories.h"
#include "services/recording/recorded_event_kinds.h"
#include "services/recording/recorder.h"
#include "services/ward/mosquitto_transport.h"
#include "services/ward/ward_log.h"
#include "viewmodels/care_controller.h"
#include "viewmodels/dashboard_controller.h"
#include "viewmodels/socket_url.h"
#include "viewmodels/ward_link.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

// The running bedside without a screen: the window's bedside (controller, care model, recording)
// with the ward, and alerts written to the log since nobody is there to see them.
class HeadlessBedside final
{
public:
    HeadlessBedside(const AppSettings &stored, const QString &socketUrl, PatientPostureMode posture,
                    std::optional<std::chrono::milliseconds> turnHold, const DataFolder &folder,
                    const QLocale &locale)
        : m_clock(std::make_shared<SystemClockAndTimers>())
        , m_recorder(recordingSettings(stored, folder), *m_clock)
        , m_bedside(
              locale,
              [&](const QLocale &controllerLocale) {
                  // The factory captures the constructor's parameters by reference, so it may only
                  // be called while the constructor runs. The clock and the address go in through
                  // the seams because the controller takes them when it is built; the other values
                  // are set on the finished object.
                  DashboardControllerSeams seams;
                  seams.clock = m_clock;
                  seams.initialSocketUrl = socketUrl;
                  auto controller
                      = std::make_unique<DashboardController>(controllerLocale, std::move(seams));
                  controller->setAutoReconnect(stored.autoReconnect);
                  controller->setPostureMode(posture);
                  controller->setHistoryWindow(stored.historyWindow);
                  return controller;
              },
              careSettings(stored, turnHold))
    {
        m_bedside.setRecorder(&m_recorder);
        QObject::connect(
            &m_bedside.care(), &CareController::alertRaised, &m_bedside, [](CareState level) {
                qCInfo(lcAlerts, "repositioning alert: %s", qPrintable(careStateName(level)));
            });
    }

    void startWard(const WardConfig &config, const QString &sequenceFile)
    {
        // The offline message is worked out from the configuration alone, since the transport
        // needs it before the link exists. The link in turn holds the transport by reference, so
        // this order cannot be swapped.
        m_transport = std::make_unique<MosquittoTransport>(config, WardLink::offlineMessage(config),
                                                           *m_clock);
        m_ward = std::make_unique<WardLink>(config, m_bedside.controller(), m_bedside.care(),
                                            *m_transport, m_clock, sequenceFile);
        // The ward hears of events through the recorder, and a station's acknowledgement comes
        // back to the care model. These connections are made before start() so that nothing
        // signalled while starting is missed.
        QObject::connect(&m_recorder, &Recorder::eventRecorded, m_ward.get(),
                         &WardLink::recordedEvent);
        QObject::connect(m_ward.get(), &WardLink::stationAcknowledged, &m_bedside.care(),
                         &CareController::recordStationAcknowledgement);
        QObject::connect(m_ward.get(), &WardLink::statusChanged, m_ward.get(), [this] {
            if (m_ward->fault() != WardFault::none) {
                // The log is kept in English whatever language the run uses for its messages.
                const AppLocalizations english{QLocale(QLocale::English)};
                qCWarning(lcWard, "%s", qPrintable(wardFaultText(m_ward->fault(), english)));
            }
        });
        m_ward->start();
    }

    void start(bool simulate)
    {
        m_bedside.start(simulate ? Bedside::Start::simulate : Bedside::Start::connect);
    }

    // The ward is told first (while the device link still runs), then the recording closes.
    void stop()
    {
        // A signal calls this from its handler and runHeadless() calls it again after the event
        // loop; the flag makes the second call do nothing.
        if (m_stopped)
            return;
        m_stopped = true;
        if (m_ward)
            m_ward->stop();
        m_bedside.controller().dispose();
        m_recorder.close();
    }

private:
    // Turns the stored minutes into one interval per posture: 120 stored supine minutes become a
    // 120-minute supine interval. A hold time from the command line applies to both postures;
    // without one, the hold times RepositionSettings starts with are kept.
    static RepositionSettings careSettings(const AppSettings &stored,
                                           std::optional<std::chrono::milliseconds> turnHold)
    {
        RepositionSettings settings;
        settings.setInterval(PatientPostureMode::supine,
                             std::chrono::minutes(stored.supineRepositionMinutes));
        settings.setInterval(PatientPostureMode::seated,
                             std::chrono::minutes(stored.seatedRepositionMinutes));
        settings.setAlertSound(false); // nobody to hear it
        if (turnHold) {
            settings.setHoldTime(PatientPostureMode::supine, *turnHold);
            settings.setHoldTime(PatientPostureMode::seated, *turnHold);
        }
        return settings;
    }
    static RecordingSettings recordingSettings(const AppSettings &stored, const DataFolder &folder)
    {
        RecordingSettings settings;
        settings.dataDir = folder.path();
        settings.retention = std::chrono::days(stored.recordingRetentionDays);
        return settings;
    }

    // Declared first because the recorder and the ward transport take the clock by reference:
    // members are destroyed in reverse order, so it outlasts them here.
    std::shared_ptr<SystemClockAndTimers> m_clock;
    // Declared before the bedside, which records into it until it goes.
    Recorder m_recorder;
    Bedside m_bedside;
    // Declared before the link, which refers to it, so that the link is destroyed first.
    std::unique_ptr<MosquittoTransport> m_transport;
    std::unique_ptr<WardLink> m_ward;
    bool m_stopped = false;
};

} // namespace

int runHeadless(QCoreApplication &application, const QList<CommandLineExtension> &extensions,
                const QList<HeadlessPreCommand> &preCommands)
{
    const EarlyStart start(application.arguments(), extensions);
    // Once this gives no status, the folder is there to be dereferenced below: EarlyStart is used
    // here with its default, DataFolderUse::required, which turns a missing folder into an exit
    // status.
    if (const std::optional<int> exitCode = start.report())
        return *exitCode;
    const CommandLineOptions &options = start.options();
    const QCommandLineParser &parser = start.parser();
    const DataFolder &folder = *start.folder();
    const AppSettings &stored = start.stored();
    const QString languageCode = start.languageCode();
    const AppLocalizations l10n{QLocale(languageCode)};
    // These run before the folder is claimed, so a command such as a session listing also works
    // while another bedside is using the same folder. The first one to return a status ends the
    // program, and the rest are not run.
    for (const HeadlessPreCommand &command : preCommands) {
        if (const std::optional<int> exitCode = command(parser, folder, stored, l10n))
            return *exitCode;
    }

    // A bedside without a screen has nobody to show a problem to later: any ward it cannot use,
    // stored or given, ends the start with the reason.
    const WardChoice wardChosen = wardChoice(parser, stored.ward);
    if (wardChosen.problem) {
        printLine(stderr, wardProblemText(*wardChosen.problem, l10n));
        return CommandLineOutcome::usageErrorExitCode;
    }
    const WardConfig &ward = wardChosen.config;

    // Claimed per data folder, so two bedsides can run side by side on different folders. The
    // object is declared before the bedside and therefore outlives it: the recording is closed
    // before the claim ends.
    SingleInstance instance(folder.path());
    switch (instance.start()) {
    case SingleInstance::Role::primary:
        break;
    // Whether or not the other bedside answered, this one cannot use the folder, so both cases end
    // with the same message and status 1.
    case SingleInstance::Role::raisedOther:
    case SingleInstance::Role::otherNotAnswering:
        printLine(stderr, l10n.text(QStringLiteral("already_running_no_answer"),
                                    {{QStringLiteral("path"), folder.path()}}));
        return 1;
    }
    start.discardStoredSettingsIfAsked();
    // From here a SIGTERM or SIGINT ends the run in order: the session closed, `offline` sent.
    TerminationSignals termination;

    // An address on the command line wins and is passed on as it is. Otherwise the stored one is
    // normalized, and if that gives nothing the production address is used.
    const QString defaultUrl = QString::fromLatin1(productionSocketUrl);
    const QString socketUrl = options.socketUrl.value_or(
        normalizeSocketUrl(stored.socketUrl, defaultUrl).value_or(defaultUrl));
    HeadlessBedside bedside(stored, socketUrl, options.postureMode.value_or(stored.postureMode),
                            turnHoldFromLine(parser), folder, QLocale(languageCode));
    if (ward.isEnabled())
        bedside.startWard(ward, QDir(folder.path()).filePath(QStringLiteral("ward-sequence")));
    bedside.start(options.simulate);
    printLine(stderr, l10n.text(QStringLiteral("headless_started"),
                                {{QStringLiteral("path"), folder.path()}}));

    // stop() comes before quit() so that the shutdown work is done while the event loop is still
    // running. quit() makes exec() return 0, so a run ended by a signal reports success. The
    // connection is single-shot: a repeated request does not start the shutdown again.
    QObject::connect(
        &termination, &TerminationSignals::terminationRequested, &application,
        [&] {
            printLine(stderr, l10n.text(QStringLiteral("headless_stopping")));
            bedside.stop();
            application.quit();
        },
        Qt::SingleShotConnection);
    const int status = application.exec();
    // Covers an event loop that ended in some other way than through the handler above.
    bedside.stop();
    return status;
}
