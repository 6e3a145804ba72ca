#include "views/dashboard_screen.h"

#include "core/localization/app_localizations.h"
#include "views/widgets/clinical_layout.h"
#include "views/widgets/common/page_layout.h"
#include "views/widgets/common/page_scroll_area.h"
#include "views/widgets/dashboard_header.h"
#include "views/widgets/live_dashboard_content.h"
#include "views/widgets/posture_mode_panel.h"
#include "views/widgets/smart_recommendations_panel.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

std::unique_ptr<DashboardController> productionController(const QLocale &locale)
{
    return std::make_unique<DashboardController>(locale);
}

} // namespace

DashboardScreen::DashboardScreen(const Theme &theme, const QLocale &locale,
                                 DashboardControllerFactory controllerFactory, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_locale(locale)
    , m_controller(controllerFactory ? controllerFactory(locale) : productionController(locale))
    , m_emptyReading(MatReading::empty())
    , m_scrollArea(new PageScrollArea(theme))
    , m_contentColumn(new QWidget)
    , m_header(new DashboardHeader(theme))
    , m_posturePanel(new PostureModePanel(theme))
    , m_readingArea(new LiveDashboardContent(theme))
{
    // The pictures are decoded before anything is shown, so the first recommendation has one.
    m_pictures.preload();
    m_readingArea->clinicalLayout()->recommendationsPanel()->setPictures(&m_pictures);

    auto *column = new QVBoxLayout(m_contentColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(panelGap);
    column->addWidget(m_header);
    column->addWidget(m_posturePanel);
    column->addWidget(m_readingArea);

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("dashboardPage"));
    page->setAutoFillBackground(true);
    QPalette pagePalette = page->palette();
    pagePalette.setColor(QPalette::Window, theme.palette().pageBackground);
    page->setPalette(pagePalette);
    auto *pageLayout = new PageLayout(topMargin, bottomMargin, page);
    pageLayout->addWidget(m_contentColumn);

    m_scrollArea->setWidget(page);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->viewport()->setAutoFillBackground(true);
    m_scrollArea->viewport()->setPalette(pagePalette);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scrollArea);

    DashboardController *controller = m_controller.get();
    connect(controller, &DashboardController::changed, this, [this] {
        refreshControls();
        refreshReadingArea();
    });
    // Queued by the controller: readings arrive from the event loop, in order.
    connect(controller, &DashboardController::readingPublished, this,
            &DashboardScreen::showReading);

    connect(m_header, &DashboardHeader::localeSelected, this,
            &DashboardScreen::localeChangeRequested);
    connect(m_header, &DashboardHeader::applyUrlRequested, this,
            [this] { handleApplySocketUrl(); });
    connect(m_header, &DashboardHeader::reconnectRequested, controller,
            &DashboardController::connect);
    connect(m_header, &DashboardHeader::toggleSimulationRequested, controller,
            &DashboardController::toggleSimulation);
    connect(m_header, &DashboardHeader::snapshotRequested, controller,
            &DashboardController::requestSnapshot);
    connect(m_header, &DashboardHeader::mockScenarioSelected, controller,
            &DashboardController::setMockScenario);
    connect(m_posturePanel, &PostureModePanel::postureModeSelected, controller,
            &DashboardController::setPostureMode);
    connect(m_readingArea, &LiveDashboardContent::historyWindowChanged, controller,
            &DashboardController::setHistoryWindow);

    m_header->urlEdit()->setText(controller->socketUrl());
    refreshControls();
    refreshReadingArea();
    // The header shows "connecting" from its first paint on.
    controller->connect();
}

DashboardScreen::~DashboardScreen()
{
    m_controller->disconnect(this);
    m_controller->dispose();
}

void DashboardScreen::setLocale(const QLocale &locale)
{
    if (locale.language() == m_locale.language())
        return;
    m_locale = locale;
    // The controller clears its error text and notifies, which re-labels every panel.
    m_controller->setLocale(locale);
}

const MatReading &DashboardScreen::shownReading() const
{
    return m_latestReading ? *m_latestReading : m_emptyReading;
}

ApplyUrlResult DashboardScreen::handleApplySocketUrl()
{
    QLineEdit *field = m_header->urlEdit();
    const ApplyUrlResult result = m_controller->applySocketUrl(field->text());
    if (result == ApplyUrlResult::applied) {
        field->setText(m_controller->socketUrl());
        field->deselect();
        field->setCursorPosition(int(field->text().size()));
    }
    return result;
}

void DashboardScreen::refreshControls()
{
    const AppLocalizations l10n(m_locale);
    const DashboardController &controller = *m_controller;
    DashboardHeaderState state;
    state.connectionStatus = controller.connectionStatus();
    state.isSimulating = controller.isSimulating();
    state.isRemoteMock = controller.isRemoteMock();
    state.errorMessage = controller.errorMessage();
    state.socketUrl = controller.socketUrl();
    state.remoteMode = controller.remoteMode();
    state.locale = m_locale;
    m_header->refresh(state, l10n);
    m_posturePanel->refresh(controller.postureMode(), l10n);
}

void DashboardScreen::refreshReadingArea()
{
    const DashboardController &controller = *m_controller;
    const int streak = controller.highPressureStreak();
    const LiveDashboardInput input{shownReading(),
                                   streak >= 3,
                                   streak,
                                   controller.postureMode(),
                                   controller.historySummary(),
                                   controller.historyWindow()};
    m_readingArea->refresh(input, AppLocalizations(m_locale));
}

void DashboardScreen::showReading(const MatReading &reading)
{
    m_latestReading = reading;
    refreshReadingArea();
}
