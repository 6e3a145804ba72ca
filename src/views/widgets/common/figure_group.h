#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;
class Theme;

// Makes a panel's figures reachable by keyboard without a Tab stop per figure: the panel becomes
// one Tab stop, the arrow keys (and Home, End) move among its figures, the figure reached is
// outlined and reported focused to assistive technology, which reads its name and description
// (what it is, its value and its grade). Figures that are hidden are passed over.
class FigureGroup final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FigureGroup)

public:
    FigureGroup(QWidget *panel, QList<QWidget *> figures, const Theme &theme);

    // A figure made after the group (a tile for a sensor first seen later), walked after the
    // others.
    void addFigure(QWidget *figure);
    QWidget *currentFigure() const;
    // Moves to the next (+1) or previous (-1) shown figure; false at either end.
    bool step(int direction);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Outlines the current figure; `announce` also tells assistive technology it was reached.
    void showCurrent(bool announce);
    QList<QWidget *> shownFigures() const;

    QWidget *m_panel;
    QList<QPointer<QWidget>> m_figures;
    QPointer<QWidget> m_current;
    QWidget *m_ring;
};
