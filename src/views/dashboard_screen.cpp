#include "views/dashboard_screen.h"

#include "core/localization/app_localizations.h"
#include "core/utils/formatters.h"
#include "views/widgets/clinical_layout.h"
#include "views/widgets/common/page_layout.h"
#include "views/widgets/common/page_scroll_area.h"
#include "views/widgets/data_state_banner.h"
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
    , m_banner(new DataStateBanner(theme))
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
    // Right under the header, so that it is seen without scrolling.
    m_banner->setObjectName(QStringLiteral("dataStateBanner"));
    m_banner->hide();
    column->addWidget(m_banner);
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
    connect(m_header, &DashboardHeader::reconnectRequested, this, [this] {
        m_controller->connect();
        // The field shows the URL in use again.
        m_header->urlEdit()->setText(m_controller->socketUrl());
    });
    connect(m_header->urlEdit(), &QLineEdit::textChanged, this, [this] {
        if (m_invalidUrlText && *m_invalidUrlText != m_header->urlEdit()->text()) {
            m_invalidUrlText.reset();
            refreshControls();
        }
    });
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
    const QString typed = field->text();
    const ApplyUrlResult result = m_controller->applySocketUrl(typed);
    if (result == ApplyUrlResult::invalid) {
        // The controller's text goes with the next frame; the field keeps its own until edited.
        m_invalidUrlText = typed;
        refreshControls();
    } else {
        m_invalidUrlText.reset();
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
    state.errorDetail = controller.errorDetail();
    state.isSnapshotPending = controller.isSnapshotPending();
    if (m_invalidUrlText)
        state.urlFieldMessage = invalidUrlMessage(*m_invalidUrlText, l10n);
    m_header->refresh(state, l10n);
    refreshBanner();
    m_posturePanel->refresh(controller.postureMode(), l10n);
}

void DashboardScreen::refreshBanner()
{
    const AppLocalizations l10n(m_locale);
    const DashboardController &controller = *m_controller;
    if (controller.isSimulating()) {
        m_banner->showState(DataStateBanner::Kind::simulation,
                            l10n.text(QStringLiteral("simulation_banner")));
    } else if (!controller.hasCurrentData()) {
        const std::optional<Timestamp> last = controller.lastReadingTime();
        m_banner->showState(DataStateBanner::Kind::stale,
                            last ? l10n.text(QStringLiteral("no_data_since"),
                                             {{QStringLiteral("time"), formatTime(*last)}})
                                 : l10n.text(QStringLiteral("no_data_yet")));
    } else {
        m_banner->hide();
        return;
    }
    m_banner->show();
}

void DashboardScreen::refreshReadingArea()
{
    const DashboardController &controller = *m_controller;
    const int streak = controller.highPressureStreak();
    const LiveDashboardInput input {shownReading(),
                                    streak >= 3,
                                    streak,
                                    controller.postureMode(),
                                    controller.historySummary(),
                                    controller.historyWindow(),
                                    m_latestReading.has_value(),
                                    controller.hasCurrentData()};
    m_readingArea->refresh(input, AppLocalizations(m_locale));
}

void DashboardScreen::showReading(const MatReading &reading)
{
    m_latestReading = reading;
    refreshReadingArea();
}
