// The sessions window's list and actions without a widget: sorting, what each cell and role gives,
// which actions a session allows, and a failure's code carried to the view.

#include "services/recording/recording_batch_writer.h"
#include "viewmodels/session_actions.h"
#include "viewmodels/sessions_table_model.h"

#include "../services/recording/recording_fixtures.h"

#include <QFile>
#include <QFont>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// A fixed origin: the sessions below start at whole minutes after it, so no expectation depends on
// when the test runs.
const Timestamp t0 = fromMicroseconds(1'780'000'000'000'000);

// Builds a session from its offset to t0. An empty end reason makes it an open one, though its end
// is still set: session 4 starts at minute 30 and ends at minute 40. Whether it is simulated
// follows from the source alone.
SessionInfo session(qint64 id, std::chrono::minutes start, std::chrono::minutes length,
                    qint64 readings, const QString &endReason, const QString &source)
{
    SessionInfo info;
    info.id = id;
    info.source = source;
    info.simulated = source == simulationSource();
    info.start = t0 + start;
    info.end = info.start + length;
    info.readingCount = readings;
    info.endReason = endReason;
    return info;
}

// Ids 1..4 started in that order; 2 and 3 have as many readings, and 1 and 4 last as long.
QList<SessionInfo> fourSessions()
{
    const QString device = QStringLiteral("ws://127.0.0.1:81");
    // Handed over as 3, 1, 4, 2, which is neither oldest nor newest first, so an order found in
    // the model is the model's own work.
    return {session(3, 20min, 5min, 300, QStringLiteral("stopped"), device),
            session(1, 0min, 10min, 600, QStringLiteral("stopped"), simulationSource()),
            session(4, 30min, 10min, 10, {}, device),
            session(2, 10min, 2min, 300, QStringLiteral("interrupted"), device)};
}

// Reads the ids row by row through the model's role, which gives the order a view would show.
QList<qint64> idsInOrder(const SessionsTableModel &model)
{
    QList<qint64> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.index(row, 0).data(SessionsTableModel::SessionIdRole).toLongLong();
    return ids;
}

} // namespace

// Lets the test tables carry these types as columns and fetch them again. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(std::optional<SessionInfo>)
Q_DECLARE_METATYPE(SessionActionsEnabled)

class SessionsTableModelTest final : public QObject
{
    Q_OBJECT

private slots:
    void sorting_data();
    void sorting();
    void sortFollowsARefreshAndKeepsTheSelection();
    void cellsAndRoles();
    void actionsEnabled_data();
    void actionsEnabled();
    void taskMessages_data();
    void taskMessages();
    void failureCodeReachesTheView();
};

void SessionsTableModelTest::sorting_data()
{
    // Column and order travel as plain ints, and sorting() casts the order back.
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QList<qint64>>("ids");
    using M = SessionsTableModel;
    const int up = Qt::AscendingOrder;
    const int down = Qt::DescendingOrder;
    // Equal values keep newest first whichever way the column runs.
    QTest::newRow("start, newest first") << int(M::startColumn) << down << QList<qint64> {4, 3, 2, 1};
    QTest::newRow("start, oldest first") << int(M::startColumn) << up << QList<qint64> {1, 2, 3, 4};
    // Session 2 lasts 2 minutes and session 3 lasts 5. Sessions 4 and 1 tie at 10 minutes, and 4
    // comes first because it started later.
    QTest::newRow("duration, shortest") << int(M::durationColumn) << up << QList<qint64> {2, 3, 4, 1};
    // Not the row above read backwards, which would put 1 before 4. The tie is still settled by
    // the newest start, so only the distinct durations change places.
    QTest::newRow("duration, longest") << int(M::durationColumn) << down << QList<qint64> {4, 1, 3, 2};
    QTest::newRow("readings, fewest") << int(M::readingsColumn) << up << QList<qint64> {4, 3, 2, 1};
    // 600 readings, then the two sessions with 300, then 10. Session 3 started at minute 20 and
    // session 2 at minute 10, so 3 leads the tie in both directions.
    QTest::newRow("readings, most") << int(M::readingsColumn) << down << QList<qint64> {1, 3, 2, 4};
    // By the words shown, as the language orders them: "Simulation" before "ws://...".
    QTest::newRow("source") << int(M::sourceColumn) << up << QList<qint64> {1, 4, 3, 2};
    // Sessions 3 and 1 both read as complete, newest first. Session 4 counts as merely open
    // because no recorder was declared active here; cellsAndRoles() does declare one and gets
    // another wording.
    QTest::newRow("status") << int(M::statusColumn) << up
                            << QList<qint64> {3, 1, 2, 4}; // Complete, Ended unexpectedly, Open
}

void SessionsTableModelTest::sorting()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QList<qint64>, ids);
    SessionsTableModel model {QLocale(QLocale::English)};
    model.setSessions(fourSessions());
    // Checked before any call to sort(), so newest first is shown to be the default and not what
    // the row under test asked for.
    QCOMPARE(idsInOrder(model), (QList<qint64> {4, 3, 2, 1})); // as the window opens
    model.sort(column, Qt::SortOrder(order));
    QCOMPARE(idsInOrder(model), ids);
}

void SessionsTableModelTest::sortFollowsARefreshAndKeepsTheSelection()
{
    SessionsTableModel model {QLocale(QLocale::English)};
    model.setSessions(fourSessions());
    // A view remembers its selection as persistent indexes, which a model must keep up to date
    // when it sorts. After the sort this one has to agree with rowOf(2) and still give id 2.
    const QPersistentModelIndex selected = model.index(model.rowOf(2), 1);
    model.sort(SessionsTableModel::readingsColumn, Qt::DescendingOrder);
    QCOMPARE(selected.row(), model.rowOf(2));
    QCOMPARE(selected.data(SessionsTableModel::SessionIdRole).toLongLong(), 2);

    // Read again with one more session: the chosen order stays.
    QList<SessionInfo> more = fourSessions();
    more << session(5, 40min, 1min, 700, {}, QStringLiteral("ws://127.0.0.1:81"));
    model.setSessions(more);
    // The new session leads with 700 readings, then come 600, 300, 300 and 10. Had the refresh
    // gone back to the default order, this would be 5, 4, 3, 2, 1.
    QCOMPARE(idsInOrder(model), (QList<qint64> {5, 1, 3, 2, 4}));
}

void SessionsTableModelTest::cellsAndRoles()
{
    SessionsTableModel model {QLocale(QLocale::English)};
    QList<SessionInfo> sessions = fourSessions();
    sessions[3].lossy = true; // session 2
    model.setSessions(sessions);
    // With an active recorder the open session is worded as being recorded, and not just as open.
    model.setRecorderActive(true);
    QCOMPARE(model.columnCount(), 5);
    QCOMPARE(model.headerData(SessionsTableModel::readingsColumn, Qt::Horizontal).toString(),
             QStringLiteral("Readings"));
    // A first click on a heading: most first for figures, A first for words.
    QCOMPARE(model.headerData(SessionsTableModel::readingsColumn, Qt::Horizontal,
                              Qt::InitialSortOrderRole)
                 .toInt(),
             int(Qt::DescendingOrder));
    QCOMPARE(model.headerData(SessionsTableModel::sourceColumn, Qt::Horizontal,
                              Qt::InitialSortOrderRole)
                 .toInt(),
             int(Qt::AscendingOrder));

    // Finds the row by session id on every call, so the checks below do not depend on how the rows
    // are sorted.
    const auto cell = [&model](qint64 id, int column, int role = Qt::DisplayRole) {
        return model.index(model.rowOf(id), column).data(role);
    };
    using M = SessionsTableModel;
    QCOMPARE(cell(1, M::sourceColumn).toString(), QStringLiteral("Simulation"));
    QCOMPARE(cell(3, M::sourceColumn).toString(), QStringLiteral("ws://127.0.0.1:81"));
    QCOMPARE(cell(1, M::durationColumn).toString(), QStringLiteral("0:10:00"));
    QCOMPARE(cell(1, M::readingsColumn).toString(), QStringLiteral("600"));
    QCOMPARE(cell(4, M::statusColumn).toString(), QStringLiteral("Being recorded"));
    // The tooltip repeats the cell's text.
    QCOMPARE(cell(1, M::readingsColumn, Qt::ToolTipRole), cell(1, M::readingsColumn));
    QCOMPARE(cell(1, M::readingsColumn, Qt::TextAlignmentRole).value<Qt::Alignment>(),
             Qt::AlignRight | Qt::AlignVCenter);
    // Only figures ask for an alignment. An invalid value leaves the view to its own default for
    // words.
    QVERIFY(!cell(1, M::sourceColumn, Qt::TextAlignmentRole).isValid());
    // The description names the column, which gives a bare figure such as 0:10:00 its meaning for
    // someone who hears the cell and does not see the table.
    QCOMPARE(cell(1, M::durationColumn, Qt::AccessibleDescriptionRole).toString(),
             QStringLiteral("Duration"));
    // The status of an open or a lossy session is bold as well as worded; a complete one is not.
    QVERIFY(cell(4, M::statusColumn, Qt::FontRole).value<QFont>().bold());
    QVERIFY(cell(2, M::statusColumn, Qt::FontRole).value<QFont>().bold());
    // A complete session gets no font at all, not a font that is not bold, so the view's own font
    // stays in use.
    QVERIFY(!cell(3, M::statusColumn, Qt::FontRole).isValid());
    QVERIFY(cell(4, 0, M::OpenRole).toBool());
    QVERIFY(cell(2, 0, M::LossyRole).toBool());
    // The sort role gives the start as raw microseconds and not as the formatted text, which need
    // not sort in time order. Session 1 starts exactly at t0.
    QCOMPARE(cell(1, M::startColumn, M::SortRole).toLongLong(), toMicroseconds(t0));

    // Gaps counted later are named in the status; a new language renames everything.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // One gap of 30 seconds for session 3, which the status then shows as 0:30. Gaps arrive keyed
    // by session id, and one session's gaps give one change signal.
    model.addGaps({{3, SessionGaps {1, 30s}}});
    QCOMPARE(changed.size(), 1);
    QVERIFY2(cell(3, M::statusColumn).toString().contains(QStringLiteral("0:30")),
             qPrintable(cell(3, M::statusColumn).toString()));
    QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);
    model.setLocale(QLocale(QLocale::Spanish));
    QCOMPARE(header.size(), 1);
    QCOMPARE(cell(1, M::sourceColumn).toString(), QStringLiteral("Simulación"));
    // Row 99 does not exist, so index() returns an invalid index, and asking that for data gives
    // an invalid value.
    QVERIFY(!model.index(99, 0).data().isValid());
}

void SessionsTableModelTest::actionsEnabled_data()
{
    QTest::addColumn<std::optional<SessionInfo>>("selected");
    QTest::addColumn<bool>("busy");
    // The flags are given by position. The rows below show the first to be replay and the fourth
    // deletion, so changing the order of the fields means changing every row.
    QTest::addColumn<SessionActionsEnabled>("expected");
    const QString device = QStringLiteral("ws://127.0.0.1:81");
    const SessionInfo ended = session(1, 0min, 1min, 10, QStringLiteral("stopped"), device);
    // Open because it has no end reason. Its start, length and readings are those of the ended
    // session, so nothing else can explain a different result.
    const SessionInfo open = session(2, 0min, 1min, 10, {}, device);
    const SessionInfo empty = session(3, 0min, 0min, 0, QStringLiteral("gap"), device);
    QTest::newRow("nothing selected") << std::optional<SessionInfo>() << false
                                      << SessionActionsEnabled {};
    QTest::newRow("ended") << std::optional(ended) << false
                           << SessionActionsEnabled {true, true, true, true, true};
    // A running task turns off the three actions in the middle. The first and the last do not have
    // to wait for it.
    QTest::newRow("ended, busy") << std::optional(ended) << true
                                 << SessionActionsEnabled {true, false, false, false, true};
    QTest::newRow("open: not deleted") << std::optional(open) << false
                                       << SessionActionsEnabled {true, true, true, false, true};
    // Having no readings blocks replay only; everything else is still allowed, deletion included.
    QTest::newRow("no readings: not replayed") << std::optional(empty) << false
                                               << SessionActionsEnabled {false, true, true, true, true};
}

void SessionsTableModelTest::actionsEnabled()
{
    QFETCH(std::optional<SessionInfo>, selected);
    QFETCH(bool, busy);
    QFETCH(SessionActionsEnabled, expected);
    QVERIFY(sessionActionsEnabled(selected, busy) == expected);
}

void SessionsTableModelTest::taskMessages_data()
{
    QTest::addColumn<SessionTaskResult>("result");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("error");
    // An int and not an error code, so that -1 can stand for a message that carries no failure.
    QTest::addColumn<int>("failure"); // -1: none
    using Kind = SessionTaskRequest::Kind;
    // The starting point is a plain success. Each row then changes only the part it is about, so
    // the message can be traced to that one change.
    auto result = [](Kind kind) {
        SessionTaskResult r;
        r.kind = kind;
        r.sessionId = 7;
        r.target = QStringLiteral("/x/out");
        return r;
    };
    QTest::newRow("export done") << result(Kind::exportCsv) << "sessions_export_done" << false << -1;
    SessionTaskResult cancelled = result(Kind::report);
    // Cancelling has its own message and is not an error, since it is what the user asked for.
    cancelled.cancelled = true;
    QTest::newRow("report cancelled") << cancelled << "sessions_report_cancelled" << false << -1;
    SessionTaskResult gone = result(Kind::exportCsv);
    // A session that has disappeared is an error without a failure code: the message key alone
    // says what happened.
    gone.sessionGone = true;
    QTest::newRow("gone") << gone << "sessions_gone" << true << -1;
    SessionTaskResult unwritable = result(Kind::report);
    unwritable.error = RecordingError {RecordingErrorCode::fileNotWritten, QStringLiteral("/x/out"), 0, {}};
    QTest::newRow("report failed") << unwritable << "sessions_report_failed" << true
                                   << int(RecordingErrorCode::fileNotWritten);
    SessionTaskResult refused = result(Kind::deletion);
    // A deletion reports an outcome and a text, not a recording error. The message still has to
    // carry a code, so the refusal is turned into changeRefused.
    refused.deletion = {SessionDeletion::Outcome::failed, QStringLiteral("database is locked")};
    QTest::newRow("deletion failed") << refused << "sessions_delete_failed" << true
                                     << int(RecordingErrorCode::changeRefused);
    SessionTaskResult deleted = result(Kind::deletion);
    deleted.deletion = {SessionDeletion::Outcome::deleted, {}};
    QTest::newRow("deleted") << deleted << "sessions_delete_done" << false << -1;
}

void SessionsTableModelTest::taskMessages()
{
    QFETCH(SessionTaskResult, result);
    QFETCH(QString, key);
    QFETCH(bool, error);
    QFETCH(int, failure);
    const SessionActionMessage message = sessionTaskMessage(result);
    QCOMPARE(message.key, key);
    QCOMPARE(message.error, error);
    // Presence is compared first, in both directions. An unexpected failure is caught here, and
    // the code below is only looked at when there is one.
    QCOMPARE(message.failure.has_value(), failure >= 0);
    if (message.failure)
        QCOMPARE(int(message.failure->code), failure);
}

// Runs a real export from the database to the disk, to show that the code from the place of
// failure survives the way through the task and the signal to the message.
void SessionsTableModelTest::failureCodeReachesTheView()
{
    QTemporaryDir data;
    RecordingSettings settings;
    settings.dataDir = data.path();
    {
        // The writer lives in its own block so that it is gone before the export reads the same
        // data.
        RecordingBatchWriter writer(settings, t0);
        // open() and write() return something only when they fail, so the negated checks are the
        // successful case.
        QVERIFY(!writer.open());
        // The first session of a new database, which the export and the deletion below ask for as
        // number 1.
        QVERIFY(!writer.write({recording_batch::StartSession {simulationSource(), true},
                               recording_batch::Reading {sampleReading(0, t0)},
                               recording_batch::EndSession {QStringLiteral("stopped")}}));
    }
    // The export's folder would have to be made inside a file.
    QTemporaryDir out;
    const QString blocker = out.filePath(QStringLiteral("a-file"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The path leads through an ordinary file, so no folder can be made there whatever rights the
    // user running the test has.
    const QString target = blocker + QStringLiteral("/export");

    SessionActions actions(data.path(), nullptr);
    // Both spies are attached before the export starts, because started is expected during the
    // call itself, before the event loop has run.
    QSignalSpy started(&actions, &SessionActions::started);
    QSignalSpy finished(&actions, &SessionActions::finished);
    QVERIFY(actions.startExport(1, {}, {}, target));
    QVERIFY(actions.isBusy());
    QVERIFY(!actions.startDeletion(1)); // one at a time
    // Still one: the refused deletion did not announce itself as a task.
    QCOMPARE(started.size(), 1);
    // The result arrives through the event loop. The ten seconds are only a limit, and the wait
    // ends as soon as the signal comes.
    QVERIFY(finished.wait(10000));
    QVERIFY(!actions.isBusy());
    const auto message = finished.first().first().value<SessionActionMessage>();
    QCOMPARE(message.key, QStringLiteral("sessions_export_failed"));
    QVERIFY(message.error);
    QVERIFY(message.failure);
    QCOMPARE(message.failure->code, RecordingErrorCode::folderNotCreated);
    // The path reported is the whole folder asked for, not the file that stood in its way.
    QCOMPARE(message.failure->path, target);
}

QTEST_GUILESS_MAIN(SessionsTableModelTest)
#include "sessions_table_model_test.moc"
