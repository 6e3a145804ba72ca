#pragma once

#include "views/widgets/common/theme.h"

#include <QWidget>

class QLabel;

// The recording problem under the header: a fault that stopped recording, readings dropped in
// this session, or a damaged file that was replaced. Hidden while recording is well.
class RecordingBanner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingBanner)

public:
    explicit RecordingBanner(const Theme &theme, QWidget *parent = nullptr);

    // The localized message; an empty one hides the banner. `stopped` says whether recording
    // stopped (red) or only lost or moved something (orange).
    void setMessage(const QString &message, bool stopped);
    QString message() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyTextColor();

    const Theme &m_theme;
    QLabel *m_label;
    bool m_stopped = false;
};
