// The sessions window over a live recording, and what the dashboard adds to the record: notes
// typed by the carer and discarded frames, a burst of them as a few counted events.

#include "core/localization/app_localizations.h"
#include "services/recording/csv_export.h"
#include "services/recording/recorder.h"
#include "services/recording/recording_batch_writer.h"
#include "viewmodels/recording_link.h"
#include "services/recording/recording_reader.h"
#include "services/recording/recording_writer.h"
#include "app/screen_test_support.h"
#include "views/widgets/care_strip.h"
#include "views/widgets/common/action_button.h"
#include "views/widgets/dashboard_header.h"
#include "views/widgets/sessions_dialog.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QHeaderView>
#include <QFile>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString deviceUrl = QStringLiteral("ws://127.0.0.1:9");
// Exports, reports and deletions run on a thread of their own; generous for a loaded machine.
constexpr int taskTimeoutMs = 120'000;

QString cellText(const QTableView *table, int row, int column)
{
    return table->model()->index(row, column).data().toString();
}

MatReading reading(int value, Timestamp time, bool simulated = false)
{
    return MatReading(QList<int>(64, value), QList<double>(6, 36.5), QList<bool>(6, true), time,
                      simulated);
}

// A finished device session of `count` readings 200 ms apart, written straight into `dir`: long
// enough that an export or a report of it is still running when Cancel is pressed.
qint64 writeLongSession(const QString &dir, qint64 count)
{
    RecordingSettings settings;
    settings.dataDir = dir;
    settings.queueCapacity = int(count) + 16;
    const Timestamp start(std::chrono::seconds(1'765'000'000));
    RecordingWriter writer(settings, start);
    writer.startSession(deviceUrl, false);
    for (qint64 i = 0; i < count; ++i) {
        const Timestamp at = start + std::chrono::microseconds(i * 200'000);
        writer.pushReading(MatReading(QList<int>(64, int(i % 4096)), QList<double>(6, 36.5),
                                      QList<bool>(6, true), at, false));
        if (i % 1000 == 0)
            writer.pushEvent(RecordedEvent {at, QStringLiteral("note"), QStringLiteral("round")});
    }
    writer.endSession(QStringLiteral("closed"));
    writer.stop();
    return RecordingReader(dir).sessions().value(0).id;
}

// The files of a folder, hidden ones included, with their contents.
QMap<QString, QByteArray> folderContents(const QString &path)
{
    QMap<QString, QByteArray> contents;
    const QDir dir(path);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            contents.insert(name, file.readAll());
    }
    return contents;
}

// Finished sessions of the given numbers of readings, oldest first, written straight into `dir`.
QList<qint64> writeSessions(const QString &dir, const QList<int> &readingCounts)
{
    RecordingSettings settings;
    settings.dataDir = dir;
    const Timestamp start(std::chrono::seconds(1'765'000'000));
    RecordingBatchWriter writer(settings, start);
    if (writer.open())
        return {};
    recording_batch::Batch batch;
    for (qsizetype s = 0; s < readingCounts.size(); ++s) {
        batch.emplace_back(recording_batch::StartSession {deviceUrl, false});
        for (int n = 0; n < readingCounts[s]; ++n)
            batch.emplace_back(recording_batch::Reading {
                reading(100 + n, start + std::chrono::minutes(10 * s) + n * 200ms)});
        batch.emplace_back(recording_batch::EndSession {QStringLiteral("closed")});
    }
    if (writer.write(batch))
        return {};
    QList<qint64> ids;
    for (const SessionInfo &session : RecordingReader(dir).sessions())
        ids << session.id;
    return ids;
}

RecordingSettings settingsFor(const QString &dir)
{
    RecordingSettings settings;
    settings.dataDir = dir;
    settings.commitInterval = 20ms;
    settings.busyTimeout = 500ms;
    return settings;
}

// Answers the dialog's questions and remembers them.
struct Answers
{
    QString folder;
    QString file;
    bool confirm = true;
    QStringList asked;

    SessionsDialog::Prompts prompts()
    {
        SessionsDialog::Prompts prompts;
        prompts.chooseFolder = [this](QWidget *, const QString &title) {
            asked << title;
            return folder;
        };
        prompts.chooseSaveFile = [this](QWidget *, const QString &title, const QString &,
                                        const QString &) {
            asked << title;
            return file;
        };
        prompts.confirm = [this](QWidget *, const QString &, const QString &question) {
            asked << question;
            return confirm;
        };
        return prompts;
    }
};

struct ScreenHarness : RecordedScreen
{
    explicit ScreenHarness(const QString &dataDir)
        : RecordedScreen(settingsFor(dataDir), QLocale(QLocale::English))
    {
    }

    void send(const QString &text)
    {
        emit channels.last()->textMessageReceived(text);
        QCoreApplication::processEvents();
    }
};

} // namespace

class SessionsWindowTest final : public QObject
{
    Q_OBJECT

private slots:
    void actionsFollowTheSelection();
    void exportReportAndDelete();
    void longTaskRunsBesideTheWindowAndCancels_data();
    void longTaskRunsBesideTheWindowAndCancels();
    void headerOpensTheWindowAndReplayIsForwarded();
    void replayedSessionIsKeptUntilBackToLive();
    void noteRoundTrip();
    void discardedBurstIsCounted();
    void gapsAreNamedAndTheListFollowsTheRecording();
    void headingSortsAndKeepsTheChoice();
    void failureReadsWhollyInTheWindowsLanguage();
};

void SessionsWindowTest::actionsFollowTheSelection()
{
    QTemporaryDir dir;
    ManualClock clock;
    Recorder recorder(settingsFor(dir.path()), clock);
    {
        SessionsDialog empty(dir.path(), QLocale(QLocale::English), &recorder);
        QCOMPARE(empty.table()->model()->rowCount(), 0);
        for (QPushButton *button : {empty.replayButton(), empty.exportButton(),
                                    empty.reportButton(), empty.deleteButton()})
            QVERIFY(!button->isEnabled());
        QVERIFY(!empty.rangeCheck()->isEnabled());
    }
    for (int n = 0; n < 10; ++n) {
        clock.advance(200ms);
        recorder.record(reading(1000, clock.wallNow()), deviceUrl);
    }
    for (int n = 0; n < 5; ++n) {
        clock.advance(200ms);
        recorder.record(reading(900, clock.wallNow(), true), simulationSource());
    }
    QTRY_COMPARE(RecordingReader(dir.path()).sessions().size(), 2);
    QTRY_COMPARE(RecordingReader(dir.path()).sessions().last().readingCount, 5);
    const QList<SessionInfo> sessions = RecordingReader(dir.path()).sessions();

    SessionsDialog dialog(dir.path(), QLocale(QLocale::English), &recorder);
    QVERIFY(!dialog.isModal());
    QCOMPARE(dialog.table()->model()->rowCount(), 2);
    // Newest first: the simulation being recorded, then the finished device session.
    QCOMPARE(dialog.selectedSessionId(), sessions[1].id);
    QCOMPARE(cellText(dialog.table(), 0, 2), QStringLiteral("Simulation"));
    QCOMPARE(cellText(dialog.table(), 0, 4), QStringLiteral("Being recorded"));
    QCOMPARE(cellText(dialog.table(), 1, 2), deviceUrl);
    QCOMPARE(cellText(dialog.table(), 1, 3), QStringLiteral("10"));
    QVERIFY(dialog.replayButton()->isEnabled());
    QVERIFY(dialog.exportButton()->isEnabled());
    QVERIFY(!dialog.deleteButton()->isEnabled());
    // Asked anyway (a keyboard shortcut, a stale list): refused in words.
    dialog.deleteSelected();
    QVERIFY(dialog.isMessageError());
    QVERIFY2(dialog.messageText().contains(QStringLiteral("still being recorded")),
             qPrintable(dialog.messageText()));

    QSignalSpy replay(&dialog, &SessionsDialog::replayRequested);
    QVERIFY(dialog.selectSession(sessions[0].id));
    QVERIFY(dialog.deleteButton()->isEnabled());
    QTest::mouseClick(dialog.replayButton(), Qt::LeftButton);
    QCOMPARE(replay.size(), 1);
    QCOMPARE(replay.at(0).at(0).toLongLong(), sessions[0].id);
    // The range offered is the session's own, to the whole second.
    QCOMPARE(dialog.rangeFrom()->minimumDateTime().toMSecsSinceEpoch() / 1000,
             toMicroseconds(sessions[0].start) / 1'000'000);
    QVERIFY(dialog.rangeTo()->maximumDateTime().toMSecsSinceEpoch() * 1000
            >= toMicroseconds(sessions[0].end));

    // The language follows the dashboard.
    dialog.setLocale(QLocale(QLocale::Spanish));
    QCOMPARE(dialog.replayButton()->text(), QStringLiteral("Reproducir"));
    QCOMPARE(cellText(dialog.table(), 0, 2), QStringLiteral("Simulación"));
    QCOMPARE(dialog.selectedSessionId(), sessions[0].id);
}

void SessionsWindowTest::exportReportAndDelete()
{
    QTemporaryDir dir;
    QTemporaryDir out;
    ManualClock clock;
    Recorder recorder(settingsFor(dir.path()), clock);
    for (int n = 0; n < 20; ++n) {
        clock.advance(1s);
        recorder.record(reading(1000 + n, clock.wallNow()), deviceUrl);
        if (n == 4)
            recorder.recordEvent(QStringLiteral("note"), QStringLiteral("checked heels"));
    }
    clock.advance(1s);
    recorder.record(reading(500, clock.wallNow(), true), simulationSource());
    QTRY_COMPARE(RecordingReader(dir.path()).sessions().size(), 2);
    const qint64 deviceSession = RecordingReader(dir.path()).sessions().first().id;

    SessionsDialog dialog(dir.path(), QLocale(QLocale::English), &recorder);
    Answers answers;
    dialog.setPrompts(answers.prompts());
    QVERIFY(dialog.selectSession(deviceSession));

    // Cancelled: nothing written, nothing said.
    dialog.exportSelected();
    QVERIFY(dialog.messageText().isEmpty());

    // A range inside the session: the readings of seconds 5 to 9.
    dialog.rangeCheck()->setChecked(true);
    dialog.rangeFrom()->setDateTime(dialog.rangeFrom()->minimumDateTime().addSecs(4));
    dialog.rangeTo()->setDateTime(dialog.rangeFrom()->dateTime().addSecs(4));
    answers.folder = out.path();
    dialog.exportSelected();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isBusy(), taskTimeoutMs);
    QVERIFY2(!dialog.isMessageError(), qPrintable(dialog.messageText()));
    QVERIFY(dialog.messageText().contains(QDir::toNativeSeparators(out.filePath("readings.csv"))));
    QVERIFY(dialog.messageText().startsWith(QStringLiteral("Exported 5 readings and 1 events")));
    QFile events(out.filePath(QStringLiteral("events.csv")));
    QVERIFY(events.open(QIODevice::ReadOnly));
    QVERIFY(events.readAll().contains("note,checked heels"));
    // The list was read again after the export; the range chosen for the session stays.
    QCOMPARE(dialog.rangeTo()->dateTime(), dialog.rangeFrom()->dateTime().addSecs(4));

    // Existing files are replaced only when the user agrees.
    answers.confirm = false;
    dialog.rangeCheck()->setChecked(false);
    dialog.exportSelected();
    QVERIFY(answers.asked.last().contains(QStringLiteral("will be replaced")));
    QVERIFY(dialog.messageText().startsWith(QStringLiteral("Exported 5 readings")));

    // A backwards range is refused before anything is asked.
    dialog.rangeCheck()->setChecked(true);
    dialog.rangeTo()->setDateTime(dialog.rangeTo()->minimumDateTime());
    dialog.rangeFrom()->setDateTime(dialog.rangeFrom()->maximumDateTime());
    const qsizetype askedBefore = answers.asked.size();
    dialog.reportSelected();
    QVERIFY(dialog.isMessageError());
    QCOMPARE(answers.asked.size(), askedBefore);
    dialog.rangeCheck()->setChecked(false);

    answers.file = out.filePath(QStringLiteral("shift")); // the suffix is added
    dialog.reportSelected();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isBusy(), taskTimeoutMs);
    QVERIFY2(!dialog.isMessageError(), qPrintable(dialog.messageText()));
    QVERIFY(QFileInfo(out.filePath(QStringLiteral("shift.pdf"))).size() > 0);

    // An unwritable report path is an error in words, not a success.
    answers.file = out.filePath(QStringLiteral("missing/folder/report.pdf"));
    dialog.reportSelected();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isBusy(), taskTimeoutMs);
    QVERIFY(dialog.isMessageError());

    // Delete: asked with the session named; "no" keeps it, "yes" removes it from the list.
    answers.confirm = false;
    dialog.deleteSelected();
    QVERIFY(answers.asked.last().contains(QStringLiteral("Delete session %1").arg(deviceSession)));
    QVERIFY(answers.asked.last().contains(QStringLiteral("20 readings")));
    QCOMPARE(dialog.table()->model()->rowCount(), 2);
    answers.confirm = true;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.selectedSessionId(), deviceSession);
    dialog.activateWindow();
    dialog.table()->setFocus();
    QTest::keyClick(dialog.table(), Qt::Key_Delete); // the keyboard way
    // The recorder's writer deletes it; the window waits without blocking.
    QVERIFY(dialog.isDeleting());
    QVERIFY(!dialog.deleteButton()->isEnabled());
    QTRY_VERIFY(!dialog.isDeleting());
    QVERIFY2(!dialog.isMessageError(), qPrintable(dialog.messageText()));
    QCOMPARE(dialog.messageText(), QStringLiteral("Session %1 was deleted.").arg(deviceSession));
    QCOMPARE(dialog.table()->model()->rowCount(), 1);
    // The message follows a change of language like the rest of the window.
    dialog.setLocale(QLocale(QLocale::French));
    QCOMPARE(dialog.messageText(), QStringLiteral("La session %1 a été supprimée.").arg(deviceSession));
    dialog.setLocale(QLocale(QLocale::English));
    QVERIFY(RecordingReader(dir.path()).session(deviceSession) == std::nullopt);
    recorder.close();
}

void SessionsWindowTest::longTaskRunsBesideTheWindowAndCancels_data()
{
    QTest::addColumn<bool>("report");
    QTest::newRow("export") << false;
    QTest::newRow("report") << true;
}

void SessionsWindowTest::longTaskRunsBesideTheWindowAndCancels()
{
    QFETCH(bool, report);
    constexpr qint64 count = 30000;
    QTemporaryDir dir;
    QTemporaryDir out;
    const qint64 id = writeLongSession(dir.path(), count);
    QVERIFY(id > 0);
    // An earlier export and report in the folder: a cancel must leave them exactly as they were.
    for (const char *name : {"readings.csv", "events.csv", "shift.pdf"}) {
        QFile file(out.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("earlier ") + name);
    }
    const QMap<QString, QByteArray> before = folderContents(out.path());

    SessionsDialog dialog(dir.path(), QLocale(QLocale::English));
    Answers answers;
    answers.folder = out.path();
    answers.file = out.filePath(QStringLiteral("shift.pdf"));
    dialog.setPrompts(answers.prompts());
    QVERIFY(dialog.selectSession(id));
    QSignalSpy finished(&dialog, &SessionsDialog::taskFinished);
    auto start = [&] { report ? dialog.reportSelected() : dialog.exportSelected(); };

    start();
    // Under way on its own thread: the call came back at once, with a bar and Cancel.
    QVERIFY(dialog.isBusy());
    QVERIFY(!dialog.progressBar()->isHidden());
    QVERIFY(!dialog.cancelButton()->isHidden());
    QVERIFY(dialog.cancelButton()->isEnabled());
    QCOMPARE(dialog.messageText(), report ? QStringLiteral("Writing the shift report of session %1…").arg(id)
                                          : QStringLiteral("Exporting session %1…").arg(id));
    // The window stays usable; a second task waits for this one.
    dialog.refresh();
    QCOMPARE(dialog.table()->model()->rowCount(), 1);
    QCOMPARE(dialog.selectedSessionId(), id);
    QVERIFY(!dialog.exportButton()->isEnabled());
    QVERIFY(!dialog.reportButton()->isEnabled());
    QVERIFY(!dialog.deleteButton()->isEnabled());
    QVERIFY(dialog.replayButton()->isEnabled());

    dialog.cancelButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, taskTimeoutMs);
    QVERIFY(!dialog.isBusy());
    QVERIFY(!dialog.isMessageError());
    QCOMPARE(dialog.messageText(),
             (report ? QStringLiteral("The shift report of session %1 was cancelled.")
                     : QStringLiteral("The export of session %1 was cancelled."))
                     .arg(id)
                 + QStringLiteral(" No file was written or replaced."));
    QVERIFY(dialog.progressBar()->isHidden());
    QVERIFY(dialog.cancelButton()->isHidden());
    QVERIFY(dialog.exportButton()->isEnabled());
    // Nothing new, nothing half-written, no temporary file left behind.
    QCOMPARE(folderContents(out.path()), before);

    // Run to the end: the bar counts the readings up to all of them.
    QSignalSpy progress(dialog.progressBar(), &QProgressBar::valueChanged);
    start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, taskTimeoutMs);
    QVERIFY2(!dialog.isMessageError(), qPrintable(dialog.messageText()));
    QVERIFY(!progress.isEmpty());
    for (qsizetype i = 1; i < progress.size(); ++i)
        QVERIFY(progress[i].at(0).toInt() >= progress[i - 1].at(0).toInt());
    QCOMPARE(progress.last().at(0).toInt(), int(count));
    QVERIFY(dialog.progressBar()->isHidden());
    const QMap<QString, QByteArray> after = folderContents(out.path());
    QCOMPARE(after.size(), 3);
    if (report) {
        QCOMPARE(dialog.messageText(), QStringLiteral("The shift report was written to %1.")
                                           .arg(QDir::toNativeSeparators(answers.file)));
        QVERIFY(after.value(QStringLiteral("shift.pdf")).startsWith("%PDF"));
        QCOMPARE(after.value(QStringLiteral("readings.csv")), before.value(QStringLiteral("readings.csv")));
    } else {
        QVERIFY(dialog.messageText().startsWith(
            QStringLiteral("Exported %1 readings and %2 events").arg(count).arg(count / 1000)));
        QCOMPARE(after.value(QStringLiteral("readings.csv")).count("\r\n"), count + 1);
        QCOMPARE(after.value(QStringLiteral("shift.pdf")), before.value(QStringLiteral("shift.pdf")));
    }

    // Without a live recorder a deletion runs on the task's thread too; it has no Cancel (it is one
    // transaction, never half done).
    answers.confirm = true;
    dialog.deleteSelected();
    QVERIFY(dialog.isBusy());
    QVERIFY(dialog.cancelButton()->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, taskTimeoutMs);
    QCOMPARE(dialog.messageText(), QStringLiteral("Session %1 was deleted.").arg(id));
    QCOMPARE(dialog.table()->model()->rowCount(), 0);
}

void SessionsWindowTest::headerOpensTheWindowAndReplayIsForwarded()
{
    QTemporaryDir dir;
    ScreenHarness harness(dir.path());
    emit harness.channels.last()->ready();
    for (int i = 0; i < 3; ++i) {
        harness.clock->advance(200ms);
        harness.send(frameText(telemetryFrame(1000 + i)));
    }
    harness.bedside->setRecorder(nullptr);
    QVERIFY(harness.screen->header()->sessionsButton()->isHidden());
    harness.bedside->setRecorder(harness.recorder.get());
    ActionButton *button = harness.screen->header()->sessionsButton();
    QVERIFY(!button->isHidden());
    QCOMPARE(button->text(), QStringLiteral("Sessions"));
    QVERIFY(!button->accessibleDescription().isEmpty());
    QVERIFY(!harness.screen->sessionsDialog());
    QTRY_COMPARE(RecordingReader(dir.path()).sessions().size(), 1);

    QTest::mouseClick(button, Qt::LeftButton);
    SessionsDialog *dialog = harness.screen->sessionsDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->dataDir(), dir.path());
    QCOMPARE(dialog->table()->model()->rowCount(), 1);
    QSignalSpy forwarded(harness.screen, &DashboardScreen::sessionReplayRequested);
    dialog->replaySelected();
    QCOMPARE(forwarded.size(), 1);
    QCOMPARE(forwarded.at(0).at(0).toLongLong(), RecordingReader(dir.path()).sessions()[0].id);
    // The request reaches the dashboard: the session is on show in the replay.
    QVERIFY(harness.screen->isReplaying());
    harness.screen->stopReplay();
    // A second press raises the same window; the language follows the screen.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(harness.screen->sessionsDialog(), dialog);
    harness.bedside->setLocale(QLocale(QLocale::French));
    QCOMPARE(dialog->deleteButton()->text(), QStringLiteral("Supprimer"));
}

void SessionsWindowTest::replayedSessionIsKeptUntilBackToLive()
{
    QTemporaryDir dir;
    ScreenHarness harness(dir.path());
    emit harness.channels.last()->ready();
    for (int i = 0; i < 3; ++i) {
        harness.clock->advance(200ms);
        harness.send(frameText(telemetryFrame(1000 + i)));
    }
    // The session ends with the recorder, so that only the replay stands in the way of deleting.
    harness.recorder->close();
    const QList<SessionInfo> sessions = RecordingReader(dir.path()).sessions();
    QCOMPARE(sessions.size(), 1);
    QVERIFY(!sessions[0].endReason.isEmpty());

    harness.screen->openSessions();
    SessionsDialog *dialog = harness.screen->sessionsDialog();
    Answers answers;
    answers.confirm = true;
    dialog->setPrompts(answers.prompts());
    QVERIFY(dialog->selectSession(sessions[0].id));
    dialog->replaySelected();
    QVERIFY(harness.screen->isReplaying());

    dialog->deleteSelected();
    QVERIFY(dialog->isMessageError());
    QVERIFY(dialog->messageText().contains(QStringLiteral("being replayed")));
    QCOMPARE(RecordingReader(dir.path()).sessions().size(), 1);

    harness.screen->stopReplay();
    dialog->deleteSelected();
    // No live recorder: deleted on the task's thread.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isBusy(), taskTimeoutMs);
    QVERIFY2(!dialog->isMessageError(), qPrintable(dialog->messageText()));
    QVERIFY(RecordingReader(dir.path()).sessions().isEmpty());

    // A session that is gone cannot be replayed; the window says why.
    emit dialog->replayRequested(sessions[0].id);
    QVERIFY(!harness.screen->isReplaying());
    QVERIFY(dialog->isMessageError());
    QVERIFY(!dialog->messageText().isEmpty());

    // The error's red stays readable when the window turns dark (the night theme).
    QLabel *message = nullptr;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        if (label->text() == dialog->messageText())
            message = label;
    QVERIFY(message);
    QVERIFY(message->styleSheet().contains(QStringLiteral("#B42318")));
    QPalette night = dialog->palette();
    night.setColor(QPalette::Window, QColor(0x1B, 0x1F, 0x27));
    dialog->setPalette(night);
    QVERIFY(message->styleSheet().contains(QStringLiteral("#FF7D75")));
}

void SessionsWindowTest::noteRoundTrip()
{
    QTemporaryDir dir;
    QTemporaryDir out;
    const QString note = QStringLiteral("Skin red over sacrum, \"pillow\" added;\tsee chart");
    {
        ScreenHarness harness(dir.path());
        emit harness.channels.last()->ready();
        harness.clock->advance(200ms);
        harness.send(frameText(telemetryFrame(1000)));
        ActionButton *add = harness.screen->careStrip()->noteButton();
        QVERIFY(!add->isHidden());
        QVERIFY(add->isEnabled());
        QStringList answers = {QStringLiteral("   "), note, QString(1000, QLatin1Char('x'))};
        int maxSeen = 0;
        QString labelSeen;
        harness.screen->setNotePrompt(
            [&](QWidget *, const QString &, const QString &label,
                int maxLength) -> std::optional<QString> {
                maxSeen = maxLength;
                labelSeen = label;
                return answers.takeFirst();
            });
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(maxSeen, Recorder::maxNoteLength);
        QVERIFY2(labelSeen.contains(QString::number(maxSeen)), qPrintable(labelSeen));
        harness.screen->setNotePrompt(
            [](QWidget *, const QString &, const QString &, int) -> std::optional<QString> {
                return std::nullopt;
            });
        QTest::mouseClick(add, Qt::LeftButton); // cancelled
        harness.clock->advance(200ms);
        harness.send(frameText(telemetryFrame(1001)));
    }
    RecordingReader reader(dir.path());
    const QList<SessionInfo> sessions = reader.sessions();
    QCOMPARE(sessions.size(), 1);
    QStringList notes;
    for (const RecordedEvent &event : reader.events(sessions[0]))
        if (event.kind == QLatin1String("note"))
            notes << event.details;
    // The blank note and the cancelled one are not recorded; the long one is cut at the limit.
    QCOMPARE(notes.size(), 2);
    QCOMPARE(notes[0], note);
    QCOMPARE(notes[1], QString(Recorder::maxNoteLength, QLatin1Char('x')));

    QVERIFY(!exportSessionCsv(reader, sessions[0], out.path()).error);
    QFile events(out.filePath(QStringLiteral("events.csv")));
    QVERIFY(events.open(QIODevice::ReadOnly));
    QVERIFY(events.readAll().contains(csvField(note)));
}

void SessionsWindowTest::discardedBurstIsCounted()
{
    QTemporaryDir dir;
    {
        ScreenHarness harness(dir.path());
        emit harness.channels.last()->ready();
        harness.clock->advance(200ms);
        harness.send(frameText(telemetryFrame(1000)));
        // 25 bad frames over 2.4 s, five a second, then silence.
        for (int i = 0; i < 25; ++i) {
            harness.send(QStringLiteral("{not json"));
            harness.clock->advance(100ms);
        }
        harness.clock->advance(3s);
        QCoreApplication::processEvents();
        // One more, long after: recorded at once.
        harness.send(QStringLiteral("[1, 2]"));
        harness.clock->advance(200ms);
        harness.send(frameText(telemetryFrame(1001)));
    }
    RecordingReader reader(dir.path());
    const QList<SessionInfo> sessions = reader.sessions();
    QCOMPARE(sessions.size(), 1);
    QList<RecordedEvent> discarded;
    for (const RecordedEvent &event : reader.events(sessions[0]))
        if (event.kind == QLatin1String("discarded_data"))
            discarded << event;
    QStringList counts;
    qint64 total = 0;
    for (int i = 0; i < discarded.size(); ++i) {
        const QString details = discarded[i].details;
        QVERIFY2(details.startsWith(QStringLiteral("count=")), qPrintable(details));
        const qint64 count = details.mid(6, details.indexOf(u';') - 6).toLongLong();
        counts << QString::number(count);
        total += count;
        if (i > 0)
            QVERIFY(discarded[i].time - discarded[i - 1].time >= RecordingLink::discardSpacing);
    }
    // The first at once, then one a second with what came in between, then the late one alone.
    QCOMPARE(counts.join(u','), QStringLiteral("1,9,10,5,1"));
    QCOMPARE(total, 26);
}

// A session with holes is not simply "Complete"; and the list shows new and growing sessions
// without Refresh.
void SessionsWindowTest::gapsAreNamedAndTheListFollowsTheRecording()
{
    QTemporaryDir dir;
    ManualClock clock;
    Recorder recorder(settingsFor(dir.path()), clock);
    // Device readings with silences of 30 s; then of 75 s and 12 s; each session ended by the
    // simulation.
    for (const QList<int> &silences : {QList<int> {30}, QList<int> {75, 12}}) {
        clock.advance(1s);
        recorder.record(reading(1000, clock.wallNow()), deviceUrl);
        for (const int silence : silences) {
            clock.advance(std::chrono::seconds(silence));
            recorder.record(reading(1000, clock.wallNow()), deviceUrl);
        }
        clock.advance(1s);
        recorder.record(reading(900, clock.wallNow(), true), simulationSource());
    }
    QTRY_COMPARE(RecordingReader(dir.path()).sessions().size(), 4);

    SessionsDialog dialog(dir.path(), QLocale(QLocale::English), &recorder);
    auto statusOf = [&](qint64 id) {
        if (!dialog.selectSession(id))
            return QString();
        return cellText(dialog.table(), dialog.table()->selectionModel()->selectedRows().first().row(), 4);
    };
    const QList<SessionInfo> sessions = RecordingReader(dir.path()).sessions();
    // Counted in the background: the window opens at once and names them when they are known.
    QTRY_COMPARE(statusOf(sessions[0].id), QStringLiteral("Complete, 1 gap of 0:30"));
    QCOMPARE(statusOf(sessions[1].id), QStringLiteral("Complete"));
    QCOMPARE(statusOf(sessions[2].id), QStringLiteral("Complete, 2 gaps, 1:27 in all"));
    dialog.setLocale(QLocale(QLocale::Spanish));
    QCOMPARE(statusOf(sessions[0].id), QStringLiteral("Completa, 1 corte de 0:30"));
    dialog.setLocale(QLocale(QLocale::English));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const int rows = dialog.table()->model()->rowCount();
    clock.advance(1s);
    recorder.record(reading(1000, clock.wallNow()), deviceUrl); // a new session
    QTRY_COMPARE(dialog.table()->model()->rowCount(), rows + 1);
    QCOMPARE(cellText(dialog.table(), 0, 3), QStringLiteral("1"));
    for (int n = 0; n < 4; ++n) {
        clock.advance(200ms);
        recorder.record(reading(1000 + n, clock.wallNow()), deviceUrl);
    }
    QTRY_COMPARE(cellText(dialog.table(), 0, 3), QStringLiteral("5")); // it grows
    recorder.close();
}

void SessionsWindowTest::headingSortsAndKeepsTheChoice()
{
    QTemporaryDir dir;
    const QList<qint64> ids = writeSessions(dir.path(), {5, 3, 8});
    QCOMPARE(ids.size(), 3);
    SessionsDialog dialog(dir.path(), QLocale(QLocale::English));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QHeaderView *header = dialog.table()->horizontalHeader();
    auto readingsColumn = [&] {
        QStringList cells;
        for (int row = 0; row < dialog.table()->model()->rowCount(); ++row)
            cells << cellText(dialog.table(), row, 3);
        return cells;
    };
    // Newest first, with no arrow until the user picks an order.
    QCOMPARE(readingsColumn(), (QStringList {"8", "3", "5"}));
    QVERIFY(!header->isSortIndicatorShown());
    QVERIFY(dialog.selectSession(ids[1]));

    auto clickHeading = [&](int column) {
        const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
    };
    clickHeading(3); // counts run from the most
    QCOMPARE(readingsColumn(), (QStringList {"8", "5", "3"}));
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(dialog.selectedSessionId(), ids[1]); // the choice follows its row
    clickHeading(3);
    QCOMPARE(readingsColumn(), (QStringList {"3", "5", "8"}));

    // Read again (Refresh): the order and the choice stay.
    QTest::mouseClick(dialog.refreshButton(), Qt::LeftButton);
    QCOMPARE(readingsColumn(), (QStringList {"3", "5", "8"}));
    QCOMPARE(dialog.selectedSessionId(), ids[1]);
}

void SessionsWindowTest::failureReadsWhollyInTheWindowsLanguage()
{
    QTemporaryDir dir;
    QTemporaryDir out;
    QCOMPARE(writeSessions(dir.path(), {4}).size(), 1);
    // The export's folder would have to be made inside a file.
    const QString blocker = QDir(out.path()).filePath(QStringLiteral("a-file"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString target = blocker + QStringLiteral("/export");

    SessionsDialog dialog(dir.path(), QLocale(QLocale::Spanish));
    Answers answers;
    answers.folder = target;
    dialog.setPrompts(answers.prompts());
    QSignalSpy finished(&dialog, &SessionsDialog::taskFinished);
    dialog.exportSelected();
    QVERIFY(finished.wait(taskTimeoutMs));
    QVERIFY(dialog.isMessageError());
    QCOMPARE(dialog.messageText(),
             QStringLiteral("La exportación ha fallado: no se puede crear la carpeta %1").arg(target));
    // The words follow a change of language, the failure's own included.
    dialog.setLocale(QLocale(QLocale::French));
    QCOMPARE(dialog.messageText(),
             QStringLiteral("L’export a échoué : impossible de créer le dossier %1").arg(target));
}

QTEST_MAIN(SessionsWindowTest)
#include "sessions_window_test.moc"
