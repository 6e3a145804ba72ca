#pragma once

#include "models/mat_reading.h"
#include "viewmodels/dashboard_controller.h"
#include "views/widgets/common/recommendation_pictures.h"
#include "views/widgets/common/theme.h"

#include <QLocale>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class DashboardHeader;
class LiveDashboardContent;
class PostureModePanel;
class QScrollArea;

// Makes the screen's controller for a locale. Tests hand in one that uses a loopback default URL
// and scripted channels; the default makes the production controller.
using DashboardControllerFactory =
    std::function<std::unique_ptr<DashboardController>(const QLocale &locale)>;

// The dashboard, the application's only screen: it owns the controller for its whole lifetime,
// connects at once, and lays out the header, the posture panel and the reading area in one
// vertically scrolling page whose margins and width follow the width available.
class DashboardScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardScreen)

public:
    static constexpr int topMargin = 18;
    static constexpr int bottomMargin = 32;
    static constexpr int panelGap = 20;

    // How the screen starts: by connecting to the controller's URL, or with the built-in simulation
    // and no connection attempt at all.
    enum class Start { connect, simulate };

    DashboardScreen(const Theme &theme, const QLocale &locale,
                    DashboardControllerFactory controllerFactory = {}, QWidget *parent = nullptr,
                    Start start = Start::connect);
    // Disposes the controller: the socket closes and no timer fires afterwards.
    ~DashboardScreen() override;

    // The application's language changed; forwarded to the controller when it differs.
    void setLocale(const QLocale &locale);
    QLocale locale() const { return m_locale; }

    DashboardController &controller() const { return *m_controller; }
    const RecommendationPictures &pictures() const { return m_pictures; }

    // The reading on show: the newest published one, or the empty reading before the first.
    const MatReading &shownReading() const;

    DashboardHeader *header() const { return m_header; }
    PostureModePanel *postureModePanel() const { return m_posturePanel; }
    LiveDashboardContent *readingArea() const { return m_readingArea; }
    QScrollArea *scrollArea() const { return m_scrollArea; }
    // The column holding the header and the panels.
    QWidget *contentColumn() const { return m_contentColumn; }

    // Applies the text of the URL field (Apply URL, Enter in the field).
    ApplyUrlResult handleApplySocketUrl();

signals:
    // The user chose a language; the shell decides whether it changes anything.
    void localeChangeRequested(const QLocale &locale);

private:
    void refreshControls();
    void refreshReadingArea();
    void showReading(const MatReading &reading);

    const Theme &m_theme;
    QLocale m_locale;
    std::unique_ptr<DashboardController> m_controller;
    RecommendationPictures m_pictures;
    MatReading m_emptyReading;
    std::optional<MatReading> m_latestReading;

    QScrollArea *m_scrollArea;
    QWidget *m_contentColumn;
    DashboardHeader *m_header;
    PostureModePanel *m_posturePanel;
    LiveDashboardContent *m_readingArea;
};
