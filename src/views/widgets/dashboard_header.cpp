/*
 * Builds the dashboard's header once and afterwards changes what it shows only from the state
 * given to refresh(). The constructor arranges a block with title, status and address beside a
 * block of buttons, and passes what the user does on as the header's own signals without acting on
 * it. The owner is expected to answer by calling refresh() with a new state; the buttons have no
 * text until the first call. Optional parts sit in sections of their own, whose hidden flag is
 * also what the query methods report.
 */
#include "views/widgets/dashboard_header.h"

#include "core/localization/app_localizations.h"
#include "views/widgets/common/action_button.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/flow_layout.h"
#include "views/widgets/common/pills.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/language_selector.h"
#include "views/widgets/mock_scenario_panel.h"
#include "views/widgets/url_field.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A widget that adds a top gap to its single child, so hiding it hides the gap too.
QWidget *sectionWithGap(QWidget *child, int gap)
{
    // Created without a parent; the layout it is later added to gives it one, just as addWidget()
    // below moves the child into the section. Callers must show and hide the section, not the
    // child, or the gap stays behind.
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, gap, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
    return section;
}

} // namespace

// The child widgets are made without a parent and get one when the layouts below take them in. The
// connecting status and the Spanish texts of the chip are placeholders that the first refresh()
// replaces.
DashboardHeader::DashboardHeader(const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_title(new ElidedLabel(QStringLiteral("Varnelo"),
                              theme.font(Theme::headlineSmall, QFont::ExtraBold),
                              theme.palette().text, 2))
    , m_firstBlock(new QWidget)
    , m_buttonBlock(new QWidget)
    , m_languageSelector(new LanguageSelector(theme))
    , m_connectionChip(new ConnectionChip(theme, Esp32ConnectionStatus::connecting,
                                          AppLocalizations(QLocale(QLocale::Spanish))))
    , m_urlPill(
          new InfoPill(theme, QStringLiteral("lan"), QString(), theme.palette().secondaryText))
    , m_urlField(new UrlField(theme))
    , m_mockPanel(new MockScenarioPanel(theme))
    , m_errorLabel(new ElidedLabel(QString(), theme.font(Theme::bodySmall, QFont::DemiBold),
                                   theme.palette().redText, 2))
    , m_urlMessage(new ElidedLabel(QString(), theme.font(Theme::bodySmall, QFont::DemiBold),
                                   theme.palette().redText, 3))
    , m_applyUrl(
          new ActionButton(theme, ActionButton::Kind::outlined, QStringLiteral("link"), QString()))
    , m_reconnect(new ActionButton(theme, ActionButton::Kind::outlined,
                                   QStringLiteral("wifi_tethering"), QString()))
    , m_simulate(new ActionButton(theme, ActionButton::Kind::filled, QStringLiteral("auto_awesome"),
                                  QString()))
    , m_sessions(new ActionButton(theme, ActionButton::Kind::outlined,
                                  QStringLiteral("folder_open"), QString()))
    , m_settings(new ActionButton(theme, ActionButton::Kind::outlined, QStringLiteral("settings"),
                                  QString()))
{
    m_title->setLineHeight(Theme::headlineSmall.lineHeight);
    m_errorLabel->setLineHeight(Theme::bodySmall.lineHeight);
    m_mockSection = sectionWithGap(m_mockPanel, 12);
    m_errorSection = sectionWithGap(m_errorLabel, 10);
    m_urlMessage->setLineHeight(Theme::bodySmall.lineHeight);
    m_urlMessage->setObjectName(QStringLiteral("urlFieldMessage"));
    m_urlMessageSection = sectionWithGap(m_urlMessage, 6);
    // Hidden explicitly, so these sections do not appear along with the header when it is first
    // shown; refresh() decides from then on.
    m_mockSection->hide();
    m_errorSection->hide();
    m_urlMessageSection->hide();

    auto *statusRow = new QWidget;
    auto *statusLayout = new FlowLayout(10, 8, statusRow);
    statusLayout->addWidget(m_connectionChip);
    statusLayout->addWidget(m_urlPill);

    // The title and the language share a line: on a laptop screen every line of the header is a
    // line of the care strip pushed below the fold.
    auto *titleRow = new QWidget;
    auto *titleLayout = new FlowLayout(16, 8, titleRow);
    titleLayout->setCrossAlignment(FlowCrossAlignment::center);
    titleLayout->addWidget(m_title);
    titleLayout->addWidget(m_languageSelector);

    m_firstBlock->setMaximumWidth(firstBlockMaxWidth);
    auto *first = new QVBoxLayout(m_firstBlock);
    first->setContentsMargins(0, 0, 0, 0);
    first->setSpacing(0);
    first->addWidget(titleRow);
    first->addSpacing(8);
    first->addWidget(statusRow);
    first->addSpacing(10);
    first->addWidget(m_urlField);
    first->addWidget(m_urlMessageSection);
    first->addWidget(m_errorSection);

    auto *buttonColumn = new QVBoxLayout(m_buttonBlock);
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    buttonColumn->setSpacing(0);
    auto *buttonRow = new QWidget;
    auto *buttons = new FlowLayout(10, 10, buttonRow);
    // The outlined buttons are 48 high and the filled one 40: they share one vertical centre.
    buttons->setCrossAlignment(FlowCrossAlignment::center);
    buttons->addWidget(m_applyUrl);
    buttons->addWidget(m_reconnect);
    buttons->addWidget(m_simulate);
    buttons->addWidget(m_sessions);
    buttons->addWidget(m_settings);
    buttonColumn->addWidget(buttonRow);
    // The device's scenario panel goes under the buttons, beside the first block when there is
    // room, instead of lengthening the first block.
    buttonColumn->addWidget(m_mockSection);

    auto *row = new FlowLayout(blockSpacing, blockSpacing, this);
    row->setAlignment(FlowAlignment::spaceBetween);
    row->setCrossAlignment(FlowCrossAlignment::center);
    row->addWidget(m_firstBlock);
    row->addWidget(m_buttonBlock);

    // Signals are connected straight to signals, so the header keeps no state about requests. The
    // address field and the Apply button raise the same applyUrlRequested, which lets the receiver
    // treat both alike.
    connect(m_languageSelector, &LanguageSelector::localeSelected, this,
            &DashboardHeader::localeSelected);
    connect(m_urlField, &UrlField::submitted, this, &DashboardHeader::applyUrlRequested);
    connect(m_applyUrl, &QAbstractButton::clicked, this, &DashboardHeader::applyUrlRequested);
    connect(m_reconnect, &QAbstractButton::clicked, this, &DashboardHeader::reconnectRequested);
    connect(m_simulate, &QAbstractButton::clicked, this,
            &DashboardHeader::toggleSimulationRequested);
    connect(m_sessions, &QAbstractButton::clicked, this, &DashboardHeader::sessionsRequested);
    connect(m_settings, &QAbstractButton::clicked, this, &DashboardHeader::settingsRequested);
    connect(m_mockPanel, &MockScenarioPanel::snapshotRequested, this,
            &DashboardHeader::snapshotRequested);
    connect(m_mockPanel, &MockScenarioPanel::scenarioSelected, this,
            &DashboardHeader::mockScenarioSelected);
}

// Sets every text again from `l10n`, so a change of language needs no rebuilding, and calling it
// again with the same state gives the same result.
void DashboardHeader::refresh(const DashboardHeaderState &state, const AppLocalizations &l10n)
{
    m_languageSelector->refresh(state.locale, l10n);
    m_connectionChip->setStatus(state.connectionStatus, l10n);
    // The pill's own colour is handed back to it, so only the address changes.
    m_urlPill->set(QStringLiteral("lan"), state.socketUrl, m_urlPill->color());

    m_applyUrl->setText(l10n.text(QStringLiteral("apply_url")));
    m_reconnect->setText(l10n.text(QStringLiteral("reconnect")));
    // Both texts are fetched whichever is shown, because the width below is taken from the wider
    // one.
    const QString simulateText = l10n.text(QStringLiteral("simulate_data"));
    const QString stopText = l10n.text(QStringLiteral("stop"));
    if (state.isSimulating) {
        m_simulate->setIconName(QStringLiteral("stop"));
        m_simulate->setText(stopText);
    } else {
        m_simulate->setIconName(QStringLiteral("auto_awesome"));
        m_simulate->setText(simulateText);
    }
    // Simulate and Stop take the same width, so the button row never moves under the pointer
    // between a click on Simulate and the click on Stop.
    const QFontMetricsF metrics(m_simulate->font());
    const qreal shown = metrics.horizontalAdvance(m_simulate->text());
    const qreal widest
        = std::max(metrics.horizontalAdvance(simulateText), metrics.horizontalAdvance(stopText));
    // Adds to the current hint what the wider text would need. If Stop is 40 wide and Simulate
    // 90.4, showing Stop adds 51 to its hint, while showing Simulate adds 0; rounding up keeps the
    // fraction from cutting the text.
    m_simulate->setMinimumWidth(m_simulate->sizeHint().width() + int(std::ceil(widest - shown)));
    m_settings->setText(l10n.text(QStringLiteral("settings")));

    m_mockPanel->refresh(state.remoteMode, l10n, state.isSnapshotPending);
    // Its chips and Snapshot cannot reach the device while the simulation runs.
    m_mockSection->setVisible(state.isRemoteMock && !state.isSimulating);

    // Descriptions for assistive technology, in the language on show.
    auto describe = [&l10n](QWidget *widget, const char *key) {
        widget->setAccessibleDescription(l10n.text(QLatin1String(key)));
    };
    describe(m_languageSelector, "a11y_language_selector");
    describe(m_connectionChip, "a11y_connection_status");
    describe(m_urlPill, "a11y_device_url");
    // Goes to the inner line edit rather than the field around it, because that is the widget
    // being typed into.
    describe(urlEdit(), "a11y_url_field");
    describe(m_applyUrl, "a11y_apply_url");
    describe(m_reconnect, "a11y_reconnect");
    describe(m_simulate, "a11y_simulate");
    m_sessions->setText(l10n.text(QStringLiteral("sessions_button")));
    describe(m_sessions, "sessions_a11y_button");
    describe(m_settings, "a11y_settings");
    describe(m_errorLabel, "a11y_error_message");

    // A missing message clears the text and hides the section with its gap; a message that is
    // present but empty still shows a blank line.
    m_urlMessage->setText(state.urlFieldMessage.value_or(QString()));
    m_urlMessageSection->setVisible(state.urlFieldMessage.has_value());

    // An empty error text still counts as present: the line is there, just blank. While
    // connected the line is kept (blank) and held to one line, so that a discarded-data notice
    // coming and going never moves the page below it; the full text is in the tooltip.
    const bool reserve = state.connectionStatus == Esp32ConnectionStatus::connected;
    m_errorLabel->setMaxLines(reserve ? 1 : 2);
    m_errorLabel->setText(state.errorMessage.value_or(QString()));
    QString tooltip = state.errorMessage.value_or(QString());
    // The detail only ever follows a message; without message text the tooltip stays empty, even
    // if a detail was given.
    if (state.errorDetail && !tooltip.isEmpty())
        tooltip += QStringLiteral("\n") + *state.errorDetail;
    // setToolTip() sends the label a change event even for the same text, so a refresh that
    // changes nothing skips it.
    if (m_errorLabel->toolTip() != tooltip)
        m_errorLabel->setToolTip(tooltip);
    m_errorSection->setVisible(reserve || state.errorMessage.has_value());
}

QLineEdit *DashboardHeader::urlEdit() const
{
    return m_urlField->lineEdit();
}

QString DashboardHeader::title() const
{
    return m_title->text();
}

bool DashboardHeader::isErrorShown() const
{
    // Also true while connected without an error, since the blank line is kept then. isHidden()
    // reads the section's own flag, so the answer holds even before the window is shown, when
    // isVisible() would be false.
    return !m_errorSection->isHidden();
}

bool DashboardHeader::isUrlFieldMessageShown() const
{
    return !m_urlMessageSection->isHidden();
}

bool DashboardHeader::isMockScenarioPanelShown() const
{
    return !m_mockSection->isHidden();
}

void DashboardHeader::addStatusPill(QWidget *pill)
{
    // The chip's parent is the status row, which has no member of its own, so the row's layout is
    // reached through the chip. The pill is added after those already there and becomes a child of
    // the row.
    m_connectionChip->parentWidget()->layout()->addWidget(pill);
}
