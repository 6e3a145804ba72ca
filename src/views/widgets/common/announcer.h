#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

// Speaks what a carer must hear without looking: an object with the alert role, shown afresh with
// the message as its name for each announcement, which a screen reader presents at once (on Linux
// the "showing" change of an alert; elsewhere the alert event sent with it). It paints nothing.
//
// Announcements come by topic (pressure, turning schedule, data, recording). A topic speaks when
// its state changes to one worth saying; the same state again says nothing, whatever the reading
// rate, and a change of language rewords without speaking. An empty state is quiet and lets the
// next alert of that topic be spoken again.
class Announcer final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Announcer)

public:
    explicit Announcer(QWidget *parent = nullptr);

    // `state` identifies the condition (not its words); `message` is what is said, in the
    // current language.
    void report(const QString &topic, const QString &state, const QString &message);

    QString lastMessage() const { return m_lastMessage; }
    int announcementCount() const { return m_count; }

signals:
    void announced(const QString &message);

private:
    QHash<QString, QString> m_states;
    QString m_lastMessage;
    int m_count = 0;
};
