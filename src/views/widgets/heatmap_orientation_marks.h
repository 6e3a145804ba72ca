#pragma once

#include <QString>
#include <QWidget>

class Theme;

// The orientation of the map along one edge of the square: above it the patient's left, the
// head (or back) and the patient's right; below it the feet (or knees). Texts shrink to fit the
// square's width rather than overlap.
class HeatmapOrientationMarks final : public QWidget
{
public:
    explicit HeatmapOrientationMarks(const Theme &theme, QWidget *parent = nullptr);

    void setTexts(const QString &left, const QString &centre, const QString &right);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Theme &m_theme;
    QString m_left;
    QString m_centre;
    QString m_right;
};
