/*
 * Keeps the sessions in display order, so a row number is a direct index into the list. Cell text
 * is not cached: data() builds it on request from the session, the locale, the recorder flag and
 * the gaps counted so far, so a change to one of these is announced by signals instead of by
 * rebuilding rows. New sessions and sort requests both go through applySort(), which reads the
 * remembered column and order. setSessions() resets the model, while sort() keeps persistent
 * indexes on their sessions.
 */
#include "viewmodels/sessions_table_model.h"

#include "core/localization/app_localizations.h"

#include <QCollator>
#include <QFont>

#include <algorithm>

namespace {

// Same order as the Column enum, because headerData() picks a key by section number. A new column
// needs its key at the matching place and its cell in data().
const char *const columnKeys[SessionsTableModel::columnTotal]
    = {"sessions_column_start", "sessions_column_duration", "sessions_column_source",
       "sessions_column_readings", "sessions_column_status"};

} // namespace

SessionsTableModel::SessionsTableModel(const QLocale &locale, QObject *parent)
    : QAbstractTableModel(parent)
    , m_locale(locale)
{}

void SessionsTableModel::setLocale(const QLocale &locale)
{
    if (locale == m_locale)
        return;
    // Set before the signals and the sort: views may answer them by asking for texts, and
    // applySort() builds its collator from this locale.
    m_locale = locale;
    emit headerDataChanged(Qt::Horizontal, 0, columnTotal - 1);
    if (!m_sessions.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnTotal - 1));
    // A column sorted by its words may read in another order now.
    if (m_sortColumn == sourceColumn || m_sortColumn == statusColumn)
        sort(m_sortColumn, m_sortOrder);
}

void SessionsTableModel::setRecorderActive(bool active)
{
    if (active == m_recorderActive)
        return;
    m_recorderActive = active;
    // Without rows, rowCount() - 1 would be -1 and the index invalid, so an empty table signals
    // nothing.
    if (!m_sessions.isEmpty())
        emit dataChanged(index(0, statusColumn), index(rowCount() - 1, statusColumn));
}

void SessionsTableModel::setSessions(const QList<SessionInfo> &sessions)
{
    beginResetModel();
    m_sessions = sessions;
    // Sorted inside the reset, so that views do not see the incoming order. m_gaps stays as it is:
    // it goes by session id, and the counts still fit sessions that are read again.
    applySort();
    endResetModel();
}

void SessionsTableModel::addGaps(const QHash<qint64, SessionGaps> &gaps)
{
    // An id already known takes the new gaps, the other ids keep theirs. Ids without a row are
    // kept too.
    m_gaps.insert(gaps);
    if (!m_sessions.isEmpty())
        emit dataChanged(index(0, statusColumn), index(rowCount() - 1, statusColumn));
}

std::optional<SessionInfo> SessionsTableModel::sessionAt(int row) const
{
    // data() relies on this check as well: an invalid index has row -1 and so gets no session.
    if (row < 0 || row >= m_sessions.size())
        return std::nullopt;
    return m_sessions[row];
}

int SessionsTableModel::rowOf(qint64 sessionId) const
{
    for (int row = 0; row < m_sessions.size(); ++row) {
        if (m_sessions[row].id == sessionId)
            return row;
    }
    return -1;
}

int SessionsTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and the cells of a table have no children.
    return parent.isValid() ? 0 : int(m_sessions.size());
}

int SessionsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columnTotal);
}

SessionRowText SessionsTableModel::rowText(const SessionInfo &session) const
{
    // value() gives a default SessionGaps for a session whose gaps are not counted yet.
    return sessionRowText(session, m_recorderActive, AppLocalizations(m_locale),
                          m_gaps.value(session.id));
}

QVariant SessionsTableModel::data(const QModelIndex &index, int role) const
{
    const std::optional<SessionInfo> session = sessionAt(index.row());
    if (!session || index.column() < 0 || index.column() >= columnTotal)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        const SessionRowText text = rowText(*session);
        const QString cells[columnTotal]
            = {text.start, text.duration, text.source, text.readings, text.status};
        return cells[column];
    }
    case Qt::TextAlignmentRole:
        if (column == readingsColumn || column == durationColumn)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    case Qt::FontRole:
        if (column == statusColumn && (session->endReason.isEmpty() || session->lossy)) {
            // Bold as well as words: the mark never rests on colour alone.
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::AccessibleDescriptionRole:
        // A cell is read with its column's heading: "2 h 10 min", "Duration".
        return headerData(column, Qt::Horizontal, Qt::DisplayRole);
    case SessionIdRole:
        return session->id;
    case SortRole:
        return sortValue(*session, column);
    case OpenRole:
        return session->endReason.isEmpty();
    case LossyRole:
        return session->lossy;
    default:
        return {};
    }
}

QVariant SessionsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnTotal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return AppLocalizations(m_locale).text(QLatin1String(columnKeys[section]));
    // A first click on a heading puts the latest, longest or most first, and words from A.
    if (role == Qt::InitialSortOrderRole) {
        const bool words = section == sourceColumn || section == statusColumn;
        return int(words ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

QVariant SessionsTableModel::sortValue(const SessionInfo &session, int column) const
{
    switch (column) {
    case startColumn:
        return toMicroseconds(session.start);
    case durationColumn:
        // In microseconds, 2 h 10 min is 7,800,000,000, beyond 32 bits, so durations are compared
        // as 64-bit numbers.
        return qint64(toMicroseconds(session.end) - toMicroseconds(session.start));
    case readingsColumn:
        return session.readingCount;
    case sourceColumn:
        return rowText(session).source;
    case statusColumn:
        return rowText(session).status;
    default:
        return {};
    }
}

void SessionsTableModel::sort(int column, Qt::SortOrder order)
{
    // A column outside the table, such as -1, leaves the current sort in force and emits nothing.
    if (column < 0 || column >= columnTotal)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Views hold selections and the current cell as persistent indexes. Their session ids are
    // noted while the old row numbers still apply; after the sort rowOf() finds the new rows.
    // Without this a selection would stay on its row number and point at another session.
    const QModelIndexList before = persistentIndexList();
    QList<qint64> beforeIds;
    for (const QModelIndex &index : before)
        beforeIds << m_sessions[index.row()].id;
    applySort();
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(rowOf(beforeIds[i]), before[i].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void SessionsTableModel::applySort()
{
    // Newest first is both the default order and the tie-break, so that equal values keep a
    // stable, meaningful order whichever way the column runs.
    m_sessions = newestFirst(m_sessions);
    // newestFirst() has already produced exactly this order.
    if (m_sortColumn == startColumn && m_sortOrder == Qt::DescendingOrder)
        return;
    const QCollator collator(m_locale);
    const int column = m_sortColumn;
    const bool ascending = m_sortOrder == Qt::AscendingOrder;
    // Each key is worked out once here, since a text key means building the row's texts, too much
    // to repeat at every comparison.
    QList<std::pair<QVariant, SessionInfo>> keyed;
    keyed.reserve(m_sessions.size());
    for (const SessionInfo &session : std::as_const(m_sessions))
        keyed.append({sortValue(session, column), session});
    // Descending swaps the operands instead of reversing the result, so ties stay newest first.
    // With A, B, C newest first and durations 10, 20, 10, ascending gives A, C, B and descending
    // B, A, C; a reversal would give B, C, A.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
        const QVariant &x = ascending ? a.first : b.first;
        const QVariant &y = ascending ? b.first : a.first;
        // A column's keys are either all texts or all whole numbers, so the type of one operand
        // decides for both.
        if (x.typeId() == QMetaType::QString)
            return collator.compare(x.toString(), y.toString()) < 0;
        return x.toLongLong() < y.toLongLong();
    });
    for (qsizetype i = 0; i < keyed.size(); ++i)
        m_sessions[i] = keyed[i].second;
}
