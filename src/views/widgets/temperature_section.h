#pragma once

#include "models/enums.h"
#include "models/mat_reading.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QWidget>

#include <optional>

class AppLocalizations;
class ElidedLabel;
class FitLabel;
class InfoPill;
class MatReading;
class MaterialIcon;
class PremiumCard;
class SectionHeader;
class TemperatureDot;
class Theme;

// The shorter wording of a card's label: the sensor's name from the full label and the short
// body zone ("NTC1 · Muslo post. izquierdo" for "NTC1 · Muslo posterior izquierdo").
QString compactSensorLabel(const QString &fullLabel, const QString &shortLabel);

// Column count of the temperature grid for the width it receives: 1 below 320, 2 below 760,
// else 3.
int temperatureGridColumns(int width);
// Width of one card: the grid's width less the 14-pixel gaps, shared equally.
qreal temperatureCardWidth(int width);
// Height of every card: 102 with one column, 108 otherwise.
int temperatureCardHeight(int width);

// The six NTC sensors of the newest reading, one card each, under a heading that counts the
// clinical temperature alerts. It has no card of its own around it.
class TemperatureSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TemperatureSection)

public:
    static constexpr int gap = 14;

    explicit TemperatureSection(const Theme &theme, QWidget *parent = nullptr);

    void refresh(const MatReading &reading, PatientPostureMode postureMode,
                 const AppLocalizations &l10n);

    // The difference that flags a left/right pair as asymmetric, in °C (a setting; default 1.0).
    // The reading on show is flagged again at once.
    void setAsymmetryThreshold(double threshold);
    double asymmetryThreshold() const { return m_asymmetryThreshold; }
    // Whether the posture has stayed the same long enough for an asymmetry to mean something
    // (AsymmetryGate); until then no pair is flagged. The reading on show is judged again at once.
    void setPostureSettled(bool settled);
    bool isPostureSettled() const { return m_postureSettled; }

private:
    struct TemperatureCard
    {
        PremiumCard *card = nullptr;
        TemperatureDot *dot = nullptr;
        ElidedLabel *label = nullptr;
        FitLabel *value = nullptr;
        MaterialIcon *icon = nullptr;
    };
    TemperatureCard makeCard(int index);
    void showAsymmetries(const MatReading &reading, const AppLocalizations &l10n);

    const Theme &m_theme;
    SectionHeader *m_header;
    InfoPill *m_countPill;
    QList<TemperatureCard> m_cards;
    // Asymmetric pairs: one pill each under the heading, shown only while flagged.
    QWidget *m_asymmetryRow = nullptr;
    QList<InfoPill *> m_asymmetryPills;
    double m_asymmetryThreshold;
    bool m_postureSettled = false;
    // What the flags were last worked out from, so that a new threshold applies without waiting
    // for the next reading.
    std::optional<MatReading> m_shownReading;
    QLocale m_shownLocale;
};
