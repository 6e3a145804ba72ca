/*
 * Shows a message in a tinted rounded frame and hides itself when the message is empty. setMessage
 * keeps the severity flag, and paintEvent picks the accent from it. Colours come from the shared
 * theme, so a theme change renews the label's palette and repaints the frame.
 */
#include "views/widgets/recording_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

RecordingBanner::RecordingBanner(const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_label(new QLabel)
{
    setObjectName(QStringLiteral("recordingBanner"));
    m_label->setWordWrap(true);
    m_label->setFont(theme.font(Theme::bodyMedium));
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    applyTextColor();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->addWidget(m_label);
    hide();
}

void RecordingBanner::applyTextColor()
{
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, m_theme.palette().text);
    m_label->setPalette(palette);
}

bool RecordingBanner::event(QEvent *event)
{
    if (asThemeChange(event)) {
        applyTextColor();
        update();
        return true;
    }
    return QWidget::event(event);
}

void RecordingBanner::setMessage(const QString &message, bool stopped)
{
    m_stopped = stopped;
    m_label->setText(message);
    setVisible(!message.isEmpty());
    update();
}

QString RecordingBanner::message() const
{
    // isHidden is the banner's own flag, so the message is still reported while a parent window is
    // not shown.
    return isHidden() ? QString() : m_label->text();
}

void RecordingBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor accent = m_stopped ? m_theme.palette().red : m_theme.palette().orange;
    QColor fill = accent;
    fill.setAlpha(28);
    painter.setPen(QPen(accent, 1));
    painter.setBrush(fill);
    // Half a pixel inwards keeps the 1-pixel outline on pixel centres, sharp and within the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
