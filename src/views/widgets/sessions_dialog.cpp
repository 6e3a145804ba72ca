/*
 * Shows the recordings of one data folder and turns the user's choices into background actions.
 * refresh() is the hub: it reads the folder, refills the model, puts the selection back and then
 * brings the buttons and range fields in line with the selected session. It runs when the dialog
 * is shown, on the button, on a timer fed by the recorder, after an action and after a gap count.
 * Export, report and deletion go to m_actions, whose started, progressed and finished signals
 * drive the progress bar and the message line. The gap count has its own thread, which hands its
 * result back through a queued call, so the widgets are touched on the dialog's thread alone.
 */
#include "views/widgets/sessions_dialog.h"

#include "core/localization/app_localizations.h"
#include "services/recording/recorder.h"
#include "services/recording/recording_reader.h"
#include "services/recording/session_list.h"
#include "services/recording/shift_report.h"
#include "viewmodels/sessions_table_model.h"
#include "views/recording_error_text.h"
#include "views/widgets/common/accessible_value.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QStandardPaths>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

#include <limits>

namespace {

// Drops whatever is finer than a millisecond: 1 234 567 µs becomes 1234 ms, and fromDateTime gives
// 1 234 000 µs back. Code that turns a shown time into a limit has to allow for that loss at the
// end of a range.
QDateTime toDateTime(Timestamp time)
{
    return QDateTime::fromMSecsSinceEpoch(toMicroseconds(time) / 1000, Qt::LocalTime);
}

Timestamp fromDateTime(const QDateTime &time)
{
    return fromMicroseconds(time.toMSecsSinceEpoch() * 1000);
}

// Cancelling either file dialog gives an empty string, which the callers take as "do nothing".
SessionsDialog::Prompts platformPrompts()
{
    SessionsDialog::Prompts prompts;
    prompts.chooseFolder = [](QWidget *parent, const QString &title) {
        return QFileDialog::getExistingDirectory(
            parent, title, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    };
    prompts.chooseSaveFile = [](QWidget *parent, const QString &title, const QString &suggested,
                                const QString &filter) {
        return QFileDialog::getSaveFileName(parent, title, suggested, filter);
    };
    // No is the default button, and only an explicit Yes counts as consent, so closing the box or
    // pressing Enter by habit neither overwrites nor deletes.
    prompts.confirm = [](QWidget *parent, const QString &title, const QString &question) {
        return QMessageBox::question(parent, title, question, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No)
               == QMessageBox::Yes;
    };
    return prompts;
}

} // namespace

SessionsDialog::SessionsDialog(const QString &dataDir, const QLocale &locale, Recorder *recorder,
                               QWidget *parent)
    : QDialog(parent)
    , m_dataDir(dataDir)
    , m_locale(locale)
    , m_recorder(recorder)
    , m_prompts(platformPrompts())
    , m_actions(new SessionActions(dataDir, recorder, this))
    , m_model(new SessionsTableModel(locale, this))
    , m_folder(new QLabel)
    , m_space(new QLabel)
    , m_table(new QTableView)
    , m_empty(new QLabel)
    , m_rangeCheck(new QCheckBox)
    , m_fromLabel(new QLabel)
    , m_toLabel(new QLabel)
    , m_from(new QDateTimeEdit)
    , m_to(new QDateTimeEdit)
    , m_message(new QLabel)
    , m_progress(new QProgressBar)
    , m_cancel(new QPushButton)
    , m_refresh(new QPushButton)
    , m_replay(new QPushButton)
    , m_export(new QPushButton)
    , m_report(new QPushButton)
    , m_delete(new QPushButton)
    , m_close(new QPushButton)
{
    setModal(false);
    setObjectName(QStringLiteral("sessionsDialog"));
    resize(860, 520);

    m_folder->setWordWrap(true);
    m_folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_space->setWordWrap(true);

    using Column = SessionsTableModel::Column;
    // The model comes first: setting it gives the view a new selection model, the one connected to
    // below, and the per-column resize modes need the columns to exist.
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTabKeyNavigation(false);
    m_table->setWordWrap(true);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Has to follow the call for all sections, which would otherwise set these two columns back to
    // ResizeToContents.
    m_table->horizontalHeader()->setSectionResizeMode(Column::sourceColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(Column::statusColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setMinimumSectionSize(60);
    // A heading sorts by its column. Newest first until then, without an arrow: the arrow shows
    // once the user has chosen an order.
    m_table->horizontalHeader()->setSortIndicator(Column::startColumn, Qt::DescendingOrder);
    // Turning sorting on sorts at once by the header's current column and order, so both are set
    // before this. It also shows the arrow, which is why the arrow is hidden after it and not
    // before.
    m_table->setSortingEnabled(true);
    m_table->horizontalHeader()->setSortIndicatorShown(false);
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this] { m_table->horizontalHeader()->setSortIndicatorShown(true); });
    m_empty->setWordWrap(true);
    m_empty->hide();

    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    for (QDateTimeEdit *edit : {m_from, m_to}) {
        edit->setDisplayFormat(format);
        edit->setTimeSpec(Qt::LocalTime);
        edit->setEnabled(false);
    }
    m_fromLabel->setBuddy(m_from);
    m_toLabel->setBuddy(m_to);

    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_message->hide();

    auto *range = new QHBoxLayout;
    range->addWidget(m_fromLabel);
    range->addWidget(m_from, 1);
    range->addSpacing(8);
    range->addWidget(m_toLabel);
    range->addWidget(m_to, 1);

    // Two rows of buttons keep every label whole at 700 wide and below.
    auto *actions = new QHBoxLayout;
    actions->addWidget(m_replay);
    actions->addWidget(m_export);
    actions->addWidget(m_report);
    actions->addStretch(1);
    actions->addWidget(m_delete);
    auto *task = new QHBoxLayout;
    task->addWidget(m_progress, 1);
    task->addWidget(m_cancel);
    m_progress->setTextVisible(true);
    m_progress->hide();
    m_cancel->hide();
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_refresh);
    bottom->addStretch(1);
    bottom->addWidget(m_close);

    // The widgets were created without a parent. Adding the rows to this layout, which belongs to
    // the dialog, makes the dialog their parent and so their owner; a new widget left out of the
    // layout would have no owner and would open as a window of its own.
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_folder);
    column->addWidget(m_space);
    column->addWidget(m_table, 1);
    column->addWidget(m_empty);
    column->addWidget(m_rangeCheck);
    column->addLayout(range);
    column->addLayout(actions);
    column->addLayout(task);
    column->addWidget(m_message);
    column->addLayout(bottom);

    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then click
    // one of them. Enter is meant for the table, where it replays the selected session.
    m_close->setAutoDefault(false);
    for (QPushButton *button : {m_refresh, m_replay, m_export, m_report, m_delete, m_cancel})
        button->setAutoDefault(false);

    // While refresh() refills the model the selection can change several times. Those changes are
    // skipped here, because refresh() calls both updates itself once the final row is selected.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_refreshing)
            return;
        updateActions();
        updateRange();
    });
    // Keyboard: arrows choose, Enter replays, Delete asks to delete.
    connect(m_table, &QTableView::activated, this, [this] { replaySelected(); });
    auto *deleteKey = new QShortcut(QKeySequence::Delete, m_table);
    // Limited to the table having the focus, so that Delete in a date field still edits the text
    // there and does not ask to remove a session.
    deleteKey->setContext(Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, &SessionsDialog::deleteSelected);
    // Ticking the box with no row selected leaves the fields disabled, as there are no session
    // times to choose from. updateActions() sets the same two fields when the selection or the
    // busy state changes, so the two rules must agree.
    connect(m_rangeCheck, &QCheckBox::toggled, this, [this](bool on) {
        m_from->setEnabled(on && selectedSession().has_value());
        m_to->setEnabled(on && selectedSession().has_value());
    });
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        m_message->hide();
        refresh();
    });
    connect(m_replay, &QPushButton::clicked, this, &SessionsDialog::replaySelected);
    connect(m_export, &QPushButton::clicked, this, &SessionsDialog::exportSelected);
    connect(m_report, &QPushButton::clicked, this, &SessionsDialog::reportSelected);
    connect(m_delete, &QPushButton::clicked, this, &SessionsDialog::deleteSelected);
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_cancel, &QPushButton::clicked, this, &SessionsDialog::cancelTask);
    connect(m_actions, &SessionActions::started, this, &SessionsDialog::actionStarted);
    connect(m_actions, &SessionActions::progressed, this, &SessionsDialog::showProgress);
    connect(m_actions, &SessionActions::finished, this, &SessionsDialog::actionFinished);

    // The list follows the recording by itself: a session that starts, grows or ends shows without
    // Refresh. The writer commits several times a second; the list is read at most every
    // `autoRefreshInterval`, and only while the window is on screen.
    m_autoRefresh.setSingleShot(true);
    m_autoRefresh.setInterval(autoRefreshInterval);
    // A tick that falls into a deletion is dropped and not put off: actionFinished() reads the
    // list again when the deletion ends.
    connect(&m_autoRefresh, &QTimer::timeout, this, [this] {
        if (isVisible() && !isDeleting())
            refresh();
    });
    if (m_recorder) {
        // A running timer is left alone, not restarted. With commits every 300 ms, the one at 0
        // starts the timer, those at 300, 600 and 900 are ignored and the list is read at 1000;
        // restarting each time would push the read back for as long as the recording goes on.
        // Commits made while the window is hidden start nothing, since showEvent() reads the list
        // anyway.
        auto later = [this] {
            if (isVisible() && !m_autoRefresh.isActive())
                m_autoRefresh.start();
        };
        connect(m_recorder, &Recorder::batchCommitted, this, later);
        connect(m_recorder, &Recorder::statusChanged, this, later);
    }

    // In this order because retranslate() gives the empty-list label its plain text, which
    // refresh() may have to replace with a read error.
    retranslate();
    refresh();
}

SessionsDialog::~SessionsDialog()
{
    // The thread's function uses this dialog to post its result, and a QThread must not be
    // destroyed while it runs. The flag makes the reader give up early, so the wait does not last
    // for the whole count. The flag exists whenever the thread does, as countGaps() sets it first.
    if (m_gapCounter) {
        m_stopGapCounting->store(true);
        m_gapCounter->wait();
    }
}

// Starts a background count for the given sessions and returns at once. One count runs at a time:
// ids passed in during a count are not queued, but the refresh() at the end of that count finds
// them still uncounted and passes them in again.
void SessionsDialog::countGaps(const QList<qint64> &sessionIds)
{
    if (m_gapCounter)
        return; // the list is read again when the count under way is done
    // A fresh flag for each run, shared with the thread's function, so that it stays valid for
    // whichever side lets go of it last.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_stopGapCounting = stop;
    m_gapCounter.reset(QThread::create([this, dataDir = m_dataDir, sessionIds, stop] {
        QHash<qint64, SessionGaps> counted;
        {
            RecordingReader reader(dataDir);
            // The callback answers "go on?", so it is the opposite of the stop flag.
            reader.setInterruption([&stop](qint64) { return !stop->load(); });
            for (const qint64 id : sessionIds) {
                const SessionGaps gaps = sessionGaps(reader, id);
                // Checked before the result is stored: an interrupted walk has seen only part of
                // the session, and its gaps would pass for a full count. Nothing is posted in that
                // case, not even the sessions already finished.
                if (reader.wasInterrupted())
                    return;
                counted.insert(id, gaps);
            }
        }
        // Runs gapsCounted() on the dialog's thread, from its event loop. A direct call would
        // change the model and the widgets from the counting thread.
        QMetaObject::invokeMethod(
            this, [this, counted] { gapsCounted(counted); }, Qt::QueuedConnection);
    }));
    m_gapCounter->setObjectName(QStringLiteral("session-gaps"));
    m_gapCounter->start();
}

// Ends one counting run. The gaps go into the model before refresh(), so that the same sessions
// are not found uncounted again, and the thread is released before it, so that countGaps() can
// start a new run for sessions that ended in the meantime.
void SessionsDialog::gapsCounted(const QHash<qint64, SessionGaps> &gaps)
{
    m_model->addGaps(gaps);
    if (m_gapCounter) {
        m_gapCounter->wait(); // it posted this as its last act
        m_gapCounter.reset();
    }
    refresh();
    emit gapsUpdated();
}

void SessionsDialog::setPrompts(Prompts prompts)
{
    m_prompts = std::move(prompts);
}

// refresh() has to follow retranslate(), which resets the empty-list label and knows nothing of a
// read error. A message kept as key and values is worded again; the finished text of a refused
// replay stays as it was given.
void SessionsDialog::setLocale(const QLocale &locale)
{
    if (locale == m_locale)
        return;
    m_locale = locale;
    m_model->setLocale(locale);
    retranslate();
    refresh();
    if (!m_message->isHidden() && m_shownMessage)
        showMessageText(messageWords(*m_shownMessage), m_messageIsError);
}

// Only stored here; reportSelected() puts the values into the request, so a change counts from the
// next report on.
void SessionsDialog::setCareSettings(const RepositionSettings &settings, PatientPostureMode posture)
{
    m_careSettings = settings;
    m_posture = posture;
}

void SessionsDialog::setReportLabels(const QString &bed, const QString &patient)
{
    m_bedLabel = bed;
    m_patientLabel = patient;
}

// Reads the list before the window appears, as the timer does nothing while it is hidden. The
// focus goes to the table so that the arrow keys, Enter and Delete work at once.
void SessionsDialog::showEvent(QShowEvent *event)
{
    refresh();
    QDialog::showEvent(event);
    m_table->setFocus();
}

bool SessionsDialog::recorderActive() const
{
    return m_actions->recorderActive();
}

void SessionsDialog::retranslate()
{
    const AppLocalizations l10n(m_locale);
    auto text = [&l10n](const char *key) { return l10n.text(QLatin1String(key)); };
    setWindowTitle(text("sessions_title"));
    m_folder->setText(l10n.text(QStringLiteral("sessions_folder"),
                                {{QStringLiteral("path"), QDir::toNativeSeparators(m_dataDir)}}));
    m_empty->setText(text("sessions_empty"));
    m_rangeCheck->setText(text("sessions_range_limit"));
    m_fromLabel->setText(text("sessions_range_from"));
    m_toLabel->setText(text("sessions_range_to"));
    m_refresh->setText(text("sessions_refresh"));
    m_replay->setText(text("sessions_replay"));
    m_export->setText(text("sessions_export_csv"));
    m_report->setText(text("sessions_report"));
    m_delete->setText(text("sessions_delete"));
    m_close->setText(text("sessions_close"));
    m_cancel->setText(text("sessions_task_cancel"));
    m_progress->setAccessibleName(text("a11y_sessions_progress"));

    // Every control says what it does, in the language on show.
    const auto describe = [&text](QWidget *widget, const QString &name, const char *key) {
        widget->setAccessibleName(name);
        widget->setAccessibleDescription(text(key));
    };
    // The accessible names are taken from the labels and buttons themselves, so these calls must
    // come after the texts above are set; otherwise a screen reader would hear the former
    // language.
    describe(m_table, text("sessions_a11y_list"), "a11y_sessions_list");
    describe(m_rangeCheck, m_rangeCheck->text(), "a11y_sessions_range");
    describe(m_from, m_fromLabel->text(), "a11y_sessions_from");
    describe(m_to, m_toLabel->text(), "a11y_sessions_to");
    describe(m_refresh, m_refresh->text(), "a11y_sessions_refresh");
    describe(m_replay, m_replay->text(), "a11y_sessions_replay");
    describe(m_export, m_export->text(), "a11y_sessions_export");
    describe(m_report, m_report->text(), "a11y_sessions_report");
    describe(m_delete, m_delete->text(), "a11y_sessions_delete");
    describe(m_close, m_close->text(), "a11y_sessions_close");
    describe(m_cancel, m_cancel->text(), "a11y_sessions_task_cancel");
    setAccessibleValue(m_folder, text("a11y_sessions_folder"), m_folder->text());
    setAccessibleValue(m_space, text("a11y_sessions_space"), m_space->text());
    setAccessibleValue(m_message, text("a11y_sessions_message"), m_message->text());
}

void SessionsDialog::refresh()
{
    // Remembered by id and not by row, because sorting, new sessions and deletions move the rows.
    const std::optional<qint64> keep = selectedSessionId();
    const AppLocalizations l10n(m_locale);
    QList<SessionInfo> sessions;
    {
        // The block ends the reader as soon as the list is copied out, before the slower work on
        // the view.
        RecordingReader reader(m_dataDir);
        m_readError = reader.error();
        sessions = reader.sessions();
    }
    // An ended session never changes: its gaps are counted once, on a thread of their own (a day
    // of readings takes a while to walk, and the bedside must not wait for it).
    QList<qint64> uncounted;
    for (const SessionInfo &session : std::as_const(sessions)) {
        // An empty end reason marks a session that has not ended. Its gaps can still change, so it
        // is left out until it ends.
        if (!session.endReason.isEmpty() && !m_model->hasGaps(session.id))
            uncounted << session.id;
    }
    if (!uncounted.isEmpty())
        countGaps(uncounted);
    m_space->setText(recordingsSpaceText(RecordingReader::bytesUsed(m_dataDir), l10n));
    setAccessibleValue(m_space, l10n.text(QStringLiteral("a11y_sessions_space")), m_space->text());

    // The selection is put back below, and the actions follow it once; the view itself still
    // hears of it (its current row, what a screen reader is told).
    const QScopedValueRollback<bool> refreshing(m_refreshing, true);
    m_model->setRecorderActive(recorderActive());
    m_model->setSessions(sessions);
    m_table->resizeRowsToContents();
    // Keeps an unreadable folder apart from one without recordings. The label is visible only when
    // the list came back empty.
    if (m_readError) {
        m_empty->setText(l10n.text(QStringLiteral("sessions_cannot_read"),
                                   {{QStringLiteral("error"), recordingErrorText(*m_readError, l10n)}}));
    } else {
        m_empty->setText(l10n.text(QStringLiteral("sessions_empty")));
    }
    m_empty->setVisible(sessions.isEmpty());
    bool selected = false;
    // When the kept session is gone, for instance after its deletion, the first row is selected
    // instead, so that a list with entries keeps a selection.
    if (keep)
        selected = selectSession(*keep);
    if (!selected && !sessions.isEmpty())
        m_table->selectRow(0);
    // m_refreshing is still set here. It silences only the selection handler, so these direct
    // calls do their work, once for the whole refresh.
    updateActions();
    updateRange();
}

std::optional<SessionInfo> SessionsDialog::selectedSession() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return m_model->sessionAt(rows.first().row());
}

std::optional<qint64> SessionsDialog::selectedSessionId() const
{
    const std::optional<SessionInfo> session = selectedSession();
    return session ? std::optional<qint64>(session->id) : std::nullopt;
}

// Looks the row up by id in the present sort order. An id that is not in the list leaves the
// selection as it is and gives false, which refresh() uses to fall back on the first row.
bool SessionsDialog::selectSession(qint64 id)
{
    const int row = m_model->rowOf(id);
    if (row < 0)
        return false;
    m_table->selectRow(row);
    return true;
}

QString SessionsDialog::messageText() const
{
    // isHidden() asks about the label itself, not the window, so a message still counts while the
    // dialog is off screen.
    return m_message->isHidden() ? QString() : m_message->text();
}

// Puts the answer of sessionActionsEnabled() for the selection and the busy state onto the
// controls. The two date fields also need the range box to be ticked.
void SessionsDialog::updateActions()
{
    const SessionActionsEnabled enabled = sessionActionsEnabled(selectedSession(), isBusy());
    m_replay->setEnabled(enabled.replay);
    m_export->setEnabled(enabled.exportCsv);
    m_report->setEnabled(enabled.report);
    m_delete->setEnabled(enabled.remove);
    m_rangeCheck->setEnabled(enabled.range);
    m_from->setEnabled(enabled.range && m_rangeCheck->isChecked());
    m_to->setEnabled(enabled.range && m_rangeCheck->isChecked());
}

void SessionsDialog::updateRange()
{
    const std::optional<SessionInfo> session = selectedSession();
    if (!session)
        return;
    // Whole seconds that still include the first and the last reading.
    const QDateTime start = toDateTime(session->start).addMSecs(
        -(toDateTime(session->start).time().msec()));
    // The start was cut to its second and the end is raised to the next one. A session from
    // 10:00:05.300 to 10:07:12.450 gets the limits 10:00:05 and 10:07:13; an end exactly on a
    // second stays there.
    QDateTime end = toDateTime(session->end);
    if (end.time().msec() != 0)
        end = end.addMSecs(1000 - end.time().msec());
    const bool sameSession = m_rangeSession == session->id;
    // Must be read before the limits change below: a growing session raises the maximum, and a
    // field that stood at the old end would no longer be recognised.
    const bool toWasAtEnd = m_to->dateTime() == m_to->maximumDateTime();
    for (QDateTimeEdit *edit : {m_from, m_to}) {
        const QSignalBlocker blocker(edit);
        // The upper limit is never below the lower one; should the end come before the start, the
        // range shrinks to that single moment.
        edit->setDateTimeRange(start, std::max(start, end));
    }
    m_rangeSession = session->id;
    // The same session again (a refresh): the chosen range stays, and an end at the last reading
    // follows a session that is still growing.
    if (sameSession) {
        // With the field at its limit of 10:07:13 and the session grown to 10:09:00.200, the limit
        // and the field both go to 10:09:01. A field the user had set to 10:05:00 stays there.
        if (toWasAtEnd)
            m_to->setDateTime(m_to->maximumDateTime());
        return;
    }
    m_from->setDateTime(start);
    m_to->setDateTime(std::max(start, end));
}

// Both limits come back empty when the box is not ticked, which stands for the whole session, and
// also when false is returned. Equal times are valid and cover one second: from and to at 10:05:00
// give 10:05:00.000000 to 10:05:00.999999. The added part also makes up for the microseconds lost
// in toDateTime().
bool SessionsDialog::chosenRange(std::optional<Timestamp> &from, std::optional<Timestamp> &to)
{
    from.reset();
    to.reset();
    if (!m_rangeCheck->isChecked())
        return true;
    if (m_from->dateTime() > m_to->dateTime())
        return false;
    from = fromDateTime(m_from->dateTime());
    // The last second shown is included whole.
    to = fromDateTime(m_to->dateTime()) + std::chrono::microseconds(999'999);
    return true;
}

void SessionsDialog::showMessage(const QString &key, const TextParams &params, bool error)
{
    showMessage(SessionActionMessage {key, params, error, std::nullopt});
}

void SessionsDialog::showMessage(const SessionActionMessage &message)
{
    // Kept as key and values, so that the message follows a change of language.
    m_shownMessage = message;
    showMessageText(messageWords(message), message.error);
}

// Works on a copy of the parameters, so the stored message keeps the bare failure and the error
// text can be worded afresh in another language.
QString SessionsDialog::messageWords(const SessionActionMessage &message) const
{
    const AppLocalizations l10n(m_locale);
    TextParams params = message.params;
    if (message.failure)
        params.append({QStringLiteral("error"), recordingErrorText(*message.failure, l10n)});
    return l10n.text(message.key, params);
}

// The last step for catalog messages and finished texts alike. The error state is stored before
// styleMessage(), which reads it to choose the colour.
void SessionsDialog::showMessageText(const QString &text, bool error)
{
    m_messageIsError = error;
    m_message->setText(text);
    setAccessibleValue(
        m_message, AppLocalizations(m_locale).text(QStringLiteral("a11y_sessions_message")), text);
    styleMessage();
    m_message->show();
}

void SessionsDialog::styleMessage()
{
    // Errors in red and bold; the words carry the meaning on their own. The red is the theme's
    // red text tone for the surface in use, so that it keeps 4.5 : 1 by day and by night.
    const bool darkSurface = palette().color(QPalette::Window).lightness() < 128;
    const QString red = darkSurface ? QStringLiteral("#FF7D75") : QStringLiteral("#B42318");
    const QString style = m_messageIsError
                              ? QStringLiteral("color: %1; font-weight: 600;").arg(red)
                              : QString();
    // Setting a style sheet makes Qt style the widget again, so an unchanged one is not set twice.
    if (m_message->styleSheet() != style)
        m_message->setStyleSheet(style);
}

// The red depends on the brightness of the window, so a switch between light and dark has to
// choose it again for a message already on show.
void SessionsDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        styleMessage();
}

void SessionsDialog::setReplayedSession(std::optional<qint64> sessionId)
{
    m_replayedSession = sessionId;
}

// The reason arrives as finished text. The stored message is dropped, or the next change of
// language would bring an older message back in its place.
void SessionsDialog::showReplayRefused(const QString &reason)
{
    m_shownMessage.reset();
    showMessageText(reason, true);
}

// Enter or a double click in the table gets here without passing the Replay button, so a session
// without readings is turned away here as well. The replay itself is left to whoever receives the
// signal.
void SessionsDialog::replaySelected()
{
    const std::optional<SessionInfo> session = selectedSession();
    if (!session || session->readingCount == 0)
        return;
    emit replayRequested(session->id);
}

bool SessionsDialog::rangeForAction(std::optional<Timestamp> &from, std::optional<Timestamp> &to,
                                    const AppLocalizations &)
{
    if (chosenRange(from, to))
        return true;
    showMessage(QStringLiteral("sessions_bad_range"), {}, true);
    return false;
}

void SessionsDialog::exportSelected()
{
    const AppLocalizations l10n(m_locale);
    // A copy of the session, and the range with it, is taken before any dialog opens. The dialogs
    // run an event loop in which the list can be refreshed and the selection can move; the export
    // still goes to the session the user started from.
    const std::optional<SessionInfo> chosen = selectedSession();
    std::optional<Timestamp> from;
    std::optional<Timestamp> to;
    if (!chosen || !rangeForAction(from, to, l10n))
        return;
    const QString folder
        = m_prompts.chooseFolder(this, l10n.text(QStringLiteral("sessions_export_choose_folder")));
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    const QStringList paths = {dir.filePath(QStringLiteral("readings.csv")),
                               dir.filePath(QStringLiteral("events.csv"))};
    // Files already in the folder are gathered first, so that one question names them all and a No
    // leaves both untouched.
    QStringList existing;
    for (const QString &path : paths)
        if (QFileInfo::exists(path))
            existing << QDir::toNativeSeparators(path);
    if (!existing.isEmpty()
        && !m_prompts.confirm(this, l10n.text(QStringLiteral("sessions_export_csv")),
                              l10n.text(QStringLiteral("sessions_export_overwrite"),
                                        {{QStringLiteral("paths"),
                                          existing.join(QLatin1Char('\n'))}})))
        return;
    // Asked after the dialogs and not before, as another action may have begun while they were
    // open.
    if (!isBusy())
        m_actions->startExport(chosen->id, from, to, folder);
}

void SessionsDialog::reportSelected()
{
    const AppLocalizations l10n(m_locale);
    const std::optional<SessionInfo> chosen = selectedSession();
    std::optional<Timestamp> from;
    std::optional<Timestamp> to;
    if (!chosen || !rangeForAction(from, to, l10n))
        return;
    const QString suggested
        = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
              .filePath(QStringLiteral("varnelo-session-%1.pdf").arg(chosen->id));
    QString path = m_prompts.chooseSaveFile(
        this, l10n.text(QStringLiteral("sessions_report_choose_file")), suggested,
        l10n.text(QStringLiteral("sessions_report_filter")));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    SessionTaskRequest request;
    request.sessionId = chosen->id;
    request.from = from;
    request.to = to;
    request.target = path;
    request.locale = m_locale;
    request.care = {m_careSettings, m_posture};
    request.header = ShiftReportHeader{m_bedLabel, m_patientLabel, {}, std::nullopt};
    if (!isBusy())
        m_actions->startReport(std::move(request));
}

// The Delete key gets here without the button, so the busy state is checked again. A refusal, such
// as for the session on replay, is shown before any question is asked. The question words the
// start and the source with the same sessionRowText() helper that takes the recorder's state, so
// the user can match it to a row.
void SessionsDialog::deleteSelected()
{
    const AppLocalizations l10n(m_locale);
    const std::optional<SessionInfo> session = selectedSession();
    if (!session || isBusy())
        return;
    if (const auto refusal = sessionDeletionRefusal(*session, m_replayedSession)) {
        showMessage(*refusal);
        return;
    }
    const SessionRowText row = sessionRowText(*session, recorderActive(), l10n);
    const QString question = l10n.text(QStringLiteral("sessions_delete_confirm"),
                                       {{QStringLiteral("id"), session->id},
                                        {QStringLiteral("start"), row.start},
                                        {QStringLiteral("source"), row.source},
                                        {QStringLiteral("readings"), session->readingCount}});
    if (!m_prompts.confirm(this, l10n.text(QStringLiteral("sessions_delete_confirm_title")),
                           question))
        return;
    m_actions->startDeletion(session->id);
}

void SessionsDialog::actionStarted(const SessionActionMessage &message, bool cancellable)
{
    // cancelTask() disables the button and nothing else enables it, so without this a second task
    // could not be cancelled after a first one was.
    m_cancel->setEnabled(true);
    // A total of 0 gives the range 0 to 0, which QProgressBar draws as a moving "busy" bar until
    // the first real figures arrive.
    showProgress(0, 0, cancellable);
    updateActions();
    showMessage(message);
}

// The list and the buttons are brought up to date before the outcome is shown, and the signal
// comes last, so that its receivers find both in their final state.
void SessionsDialog::actionFinished(const SessionActionMessage &message)
{
    hideProgress();
    refresh();
    showMessage(message);
    emit taskFinished();
}

// Only asks for the stop. The bar stays until the finished signal arrives, and the disabled button
// shows that the request was taken.
void SessionsDialog::cancelTask()
{
    if (!m_actions->canCancel())
        return;
    m_actions->cancel();
    // Said once the work has stopped and cleaned up after itself.
    m_cancel->setEnabled(false);
}

void SessionsDialog::showProgress(qint64 done, qint64 total, bool cancellable)
{
    // The bar counts in int, so larger figures are cut off and not scaled: a total of 3 000 000
    // 000 becomes 2 147 483 647, and the done count is held to the same maximum.
    const int maximum = int(std::min<qint64>(total, std::numeric_limits<int>::max()));
    if (m_progress->maximum() != maximum)
        m_progress->setRange(0, maximum);
    if (maximum > 0)
        m_progress->setValue(int(std::min<qint64>(done, maximum)));
    m_progress->show();
    m_cancel->setVisible(cancellable);
}

void SessionsDialog::hideProgress()
{
    m_progress->hide();
    // Clears the value as well, so that the next task does not open with the figure the last one
    // ended on.
    m_progress->reset();
    m_cancel->hide();
}
