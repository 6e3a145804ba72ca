#pragma once

#include "core/localization/app_localizations.h"
#include "models/centre_of_pressure_trail.h"
#include "views/widgets/heatmap_accessible.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QWidget>

#include <array>

// The 64 cells, painted by one widget so that a new reading repaints the square alone. The
// rendered square is cached and redrawn only when a value or the size changes. One Tab stop; the
// arrow keys then move a cell cursor, read out cell by cell through the accessible table of
// heatmap_accessible. The widget has no meta-object of its own (no Q_OBJECT): its accessible
// interface is found by its plain QWidget class name.
class PressureHeatmap final : public QWidget, public HeatmapCellSource
{
public:
    static constexpr int cellCount = gridSize * gridSize;

    explicit PressureHeatmap(QWidget *parent = nullptr);

    int cursorIndex() const override { return m_cursor; }
    bool hasCursorFocus() const override { return hasFocus(); }

    void moveCursorTo(int index);
    void setValues(const QList<int> &pressures);
    void setLocalizations(const AppLocalizations &l10n) { m_l10n = l10n; }

    // The centre of pressure and its recent path, drawn over the cells.
    void setTrail(const CentreOfPressureTrail &trail);

    int value(int index) const { return m_values.at(index); }

    int cellValue(int index) const override { return m_values.at(size_t(index)); }
    const AppLocalizations &cellLocalizations() const override { return m_l10n; }
    QRect cellScreenRect(int index) const override;

    QRectF squareRect() const;
    QString cellToolTip(int index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render(QSize pixels, qreal ratio, qreal side);
    void paintCentre(QPainter &painter, const QRectF &square) const;
    void paintCursor(QPainter &painter, const QRectF &square) const;

    std::array<int, cellCount> m_values;
    int m_cursor = 0;
    AppLocalizations m_l10n;
    QImage m_cache;
    CentreOfPressureTrail m_trail;
};
