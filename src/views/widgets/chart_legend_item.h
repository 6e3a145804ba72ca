#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

// One legend entry of a trend chart: a short stroke in the line's colour and its name.
class ChartLegendItem final : public QWidget
{
    Q_DISABLE_COPY_MOVE(ChartLegendItem)

public:
    ChartLegendItem(const QString &name, const QColor &color, const QFont &font,
                    const QColor &textColor);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QColor m_color;
    QColor m_textColor;
};
