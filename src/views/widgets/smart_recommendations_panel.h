#pragma once

#include "models/enums.h"
#include "views/widgets/common/recommendation_pictures.h"
#include "views/widgets/common/card_panel.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

class AppLocalizations;
class ElidedLabel;
class FitLabel;
class MatReading;
class PictureBox;
class RiskBadge;
class RoundedBox;
class Theme;

// Size at which a picture is shown in a box: scaled down, keeping its proportions, until it fits
// inside `available`; never enlarged.
QSize pictureDisplaySize(QSize picture, QSize available);

// The advice of the recommendation engine for the newest reading: a risk badge, a picture, the
// title, the action and the message, and three tiles with the figures behind the advice.
class SmartRecommendationsPanel final : public CardPanel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmartRecommendationsPanel)

public:
    explicit SmartRecommendationsPanel(const Theme &theme, QWidget *parent = nullptr);

    void refresh(const MatReading &reading, bool sustainedHighPressure, int highPressureStreak,
                 PatientPostureMode postureMode, const AppLocalizations &l10n);

    // Replaces the advice after refresh() when the reading on show is not current: no risk badge
    // and no picture, "No current data" and what brings the advice back. The next refresh()
    // restores the advice.
    void showNoCurrentData(const AppLocalizations &l10n);
    bool isShowingNoCurrentData() const { return m_isNoCurrentData; }

    // Shows the pictures of `pictures` (decoded once by the screen) from now on; the panel keeps
    // no copy of its own then. `pictures` must outlive the panel's use of it.
    void setPictures(const RecommendationPictures *pictures);

    // The picture of an asset path ("assets/estado_seguro.png") for this panel's device pixel
    // ratio; a null pixmap when the resource is missing.
    QPixmap picture(const QString &asset);

private:
    struct SignalTile
    {
        RoundedBox *box = nullptr;
        ElidedLabel *label = nullptr;
        FitLabel *value = nullptr;   // the counts: scaled down to fit, never cut
        ElidedLabel *zone = nullptr; // the zone name: wrapped and elided, never below 11 px
    };
    SignalTile makeTile(int index);

    const Theme &m_theme;
    RiskBadge *m_badge;
    PictureBox *m_picture;
    ElidedLabel *m_title;
    ElidedLabel *m_action;
    ElidedLabel *m_message;
    QList<SignalTile> m_tiles;
    const RecommendationPictures *m_sharedPictures = nullptr;
    // Decoded on first use only when no shared set is given (a panel on its own).
    RecommendationPictures m_ownPictures;
    bool m_isNoCurrentData = false;
};
