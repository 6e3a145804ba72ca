/*
 * Turns state changes, kept per topic, into accessibility alerts from a tiny widget. A factory
 * registered with Qt gives that widget the alert role, and report() decides whether to speak.
 */
#include "views/widgets/common/announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

class AnnouncerAccessible final : public QAccessibleWidget
{
public:
    explicit AnnouncerAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::AlertMessage)
    {
    }
};

QAccessibleInterface *announcerFactory(const QString &className, QObject *object)
{
    // The name must match the class as Qt's meta-object reports it. For other objects null lets Qt
    // try its remaining factories.
    if (className == QLatin1String("Announcer") && object && object->isWidgetType())
        return new AnnouncerAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget *parent)
    : QWidget(parent)
{
    // A static local runs once however many announcers are made, so the factory is not registered
    // twice.
    static const bool installed = [] {
        QAccessible::installFactory(announcerFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("announcer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // A pixel in the corner: on screen for assistive technology, nothing for the eye.
    setGeometry(0, 0, 1, 1);
    hide();
}

void Announcer::report(const QString &topic, const QString &state, const QString &message)
{
    const auto previous = m_states.constFind(topic);
    // Read before the insert below, which may invalidate the iterator. A topic's first report
    // counts as a change unless its state is empty.
    const bool changed = previous == m_states.cend() ? !state.isEmpty() : *previous != state;
    // Stored even when nothing is said, so an empty state re-arms the topic: "a", "", "a" speaks
    // twice, "a", "a" once.
    m_states.insert(topic, state);
    if (!changed || state.isEmpty() || message.isEmpty())
        return;
    m_lastMessage = message;
    ++m_count;
    // Hidden, renamed and shown again: the alert appears with its words, as a new one.
    hide();
    setAccessibleName(message);
    show();
    raise();
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    emit announced(message);
}
