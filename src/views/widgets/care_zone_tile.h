#pragma once

#include <QColor>
#include <QFontMetrics>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

class Theme;

// The wording of a label that fits `width` with `metrics`: the full text, else the first shorter
// wording that fits whole (left and right are kept), else the shortest one with an ellipsis.
QString fittedLabel(const QString &full, const QStringList &shorter, const QFontMetrics &metrics,
                    int width);

// One zone's time under pressure: its name, "mm:ss under pressure" or "relieved", and a bar of
// that time against the turn interval. The zone with the longest run is outlined.
class CareZoneTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CareZoneTile)

public:
    static constexpr int tileHeight = 52;
    // Stacked tiles put name and value on one line.
    static constexpr int compactTileHeight = 36;

    explicit CareZoneTile(const Theme &theme, QWidget *parent = nullptr);
    // `known` false: no current data, so the value ("--") says nothing either way and is neither
    // green nor barred.
    void set(const QString &name, const QString &value, double fraction, bool underPressure,
             bool longest, bool known = true);
    // A shorter name shown before the full one is cut; the full name stays the tooltip and the
    // accessible name.
    void setShortName(const QString &shortName);
    bool isKnown() const { return m_known; }
    // The value's colour: grey unknown, the text colour under pressure, the green text tone
    // relieved.
    QColor valueColor() const;
    QString name() const { return m_name; }
    // The name as painted at the tile's current size, and whether it ends in an ellipsis.
    QString displayedName() const;
    bool isNameElided() const;
    // Whether the short name (or the full one) fits whole at the current size.
    bool canShowNameWhole() const;
    QString value() const { return m_value; }
    bool isLongest() const { return m_longest; }
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Theme &m_theme;
    QRectF nameBox() const;
    QFont nameFont() const;

    QString m_name;
    QString m_shortName;
    QString m_value;
    double m_fraction = 0.0;
    bool m_underPressure = false;
    bool m_longest = false;
    bool m_known = true;
    bool m_compact = false;
};
