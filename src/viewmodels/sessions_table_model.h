#pragma once

#include "services/recording/recording_types.h"
#include "services/recording/session_list.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QLocale>

#include <optional>

// The recorded sessions of a data folder as a table: start, duration, source, readings and status,
// in the user's language. Newest first until sorted by another column; a sort is kept when the
// sessions are read again. Each row also gives its session's id and the value it sorts by.
class SessionsTableModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionsTableModel)

public:
    enum Column {
        startColumn,
        durationColumn,
        sourceColumn,
        readingsColumn,
        statusColumn,
        columnTotal
    };
    enum Role {
        SessionIdRole = Qt::UserRole + 1,
        // What the column sorts by: a time or a count as a number, a text as it reads.
        SortRole,
        // No end recorded yet: the session may still be growing.
        OpenRole,
        // Readings of it are missing.
        LossyRole,
    };

    explicit SessionsTableModel(const QLocale &locale, QObject *parent = nullptr);

    void setLocale(const QLocale &locale);
    // This program is recording into the same folder now: an open session is the one being
    // recorded.
    void setRecorderActive(bool active);
    // The sessions as read from the folder, in any order; they are shown in the current order.
    void setSessions(const QList<SessionInfo> &sessions);
    // Gaps counted for ended sessions, by id; added to those already known.
    void addGaps(const QHash<qint64, SessionGaps> &gaps);
    bool hasGaps(qint64 sessionId) const { return m_gaps.contains(sessionId); }

    std::optional<SessionInfo> sessionAt(int row) const;
    // The row of the session, or -1.
    int rowOf(qint64 sessionId) const;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    SessionRowText rowText(const SessionInfo &session) const;
    QVariant sortValue(const SessionInfo &session, int column) const;
    // Orders m_sessions by the current sort; ties (and equal values) go newest first.
    void applySort();

    QLocale m_locale;
    bool m_recorderActive = false;
    QList<SessionInfo> m_sessions;
    QHash<qint64, SessionGaps> m_gaps;
    int m_sortColumn = startColumn;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
};
