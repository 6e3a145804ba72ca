#include "views/widgets/dashboard_header.h"

#include "core/localization/app_localizations.h"
#include "views/widgets/common/action_button.h"
#include "views/widgets/common/box_painter.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/flow_layout.h"
#include "views/widgets/common/material_icon.h"
#include "views/widgets/common/pills.h"
#include "views/widgets/mock_scenario_panel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int selectorPadding = 14;
constexpr int selectorIconSize = 20;
constexpr int selectorArrowSize = 24;

// The floating label of the URL field sits across the top outline; this much of it is above.
constexpr int fieldLabelOverhang = 8;

QString languageCode(const QLocale &locale)
{
    return QLocale::languageToCode(locale.language());
}

QString selectorText(const QLocale &locale, const AppLocalizations &l10n)
{
    return l10n.text(QStringLiteral("language")) + QStringLiteral(": ")
           + l10n.languageName(languageCode(locale));
}

// A widget that adds a top gap to its single child, so hiding it hides the gap too.
QWidget *sectionWithGap(QWidget *child, int gap)
{
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, gap, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
    return section;
}

// Lays out and paints the language menu's rows: an 18 px check icon (blank on the other rows, so
// the names stay aligned), an 8 px gap, then the language name. A style rather than a style sheet,
// because a style sheet leaves the icon size and the gap to the platform style.
class LanguageMenuStyle final : public QProxyStyle
{
public:
    // `palette` is the theme's own, which changes in place with the theme; it outlives the menu.
    explicit LanguageMenuStyle(const Palette &palette)
        : m_palette(palette)
    { }

    static constexpr int verticalPadding = 14;
    static constexpr int rightPadding = 28;
    static constexpr int menuVerticalMargin = 6;

    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        switch (metric) {
        case PM_MenuVMargin:
            return menuVerticalMargin;
        case PM_MenuHMargin:
            return 0;
        case PM_MenuPanelWidth:
            return 1;
        case PM_SmallIconSize:
            return LanguageSelector::menuIconSize;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (type != CT_MenuItem || !item || item->menuItemType != QStyleOptionMenuItem::Normal)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        const QFontMetrics metrics(item->font);
        const int text = metrics.horizontalAdvance(item->text);
        const int width = LanguageSelector::menuIconRect(QRect(0, 0, 1, 1)).right() + 1
                          + LanguageSelector::menuIconGap + text + rightPadding;
        const int height
            = std::max(LanguageSelector::menuIconSize, metrics.height()) + 2 * verticalPadding;
        return {width, height};
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_PanelMenu || element == PE_FrameMenu) {
            painter->save();
            painter->setPen(QPen(m_palette.outline, 1));
            painter->setBrush(element == PE_PanelMenu ? QBrush(m_palette.surface) : QBrush());
            painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
            painter->restore();
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (element != CE_MenuItem || !item || item->menuItemType != QStyleOptionMenuItem::Normal) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        painter->save();
        painter->fillRect(item->rect, m_palette.surface);
        if ((item->state & State_Selected) && (item->state & State_Enabled)) {
            QColor hover = m_palette.primary;
            hover.setAlpha(m_palette.surface.lightness() < 128 ? 48 : 20);
            painter->fillRect(item->rect, hover);
        }
        const QRect icon = LanguageSelector::menuIconRect(item->rect);
        item->icon.paint(painter, icon);
        const QRect text(icon.right() + 1 + LanguageSelector::menuIconGap, item->rect.top(),
                         item->rect.right() - icon.right() - LanguageSelector::menuIconGap,
                         item->rect.height());
        painter->setFont(item->font);
        painter->setPen(m_palette.text);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item->text);
        painter->restore();
    }

private:
    const Palette &m_palette;
};

} // namespace

// ---- LanguageSelector -----------------------------------------------------------------------

LanguageSelector::LanguageSelector(const Theme &theme, QWidget *parent)
    : SelectorButton(parent)
    , m_theme(theme)
{
    setFont(theme.font(Theme::labelLarge, QFont::Bold));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &LanguageSelector::openMenu);
}

void LanguageSelector::refresh(const QLocale &locale, const AppLocalizations &l10n)
{
    m_locale = locale;
    setText(selectorText(locale, l10n));
    setToolTip(l10n.text(QStringLiteral("language")));
    setSpokenName(text());

    // The menu is rebuilt only when the language changes, never under an open menu otherwise.
    if (m_menu && m_menu->property("language").toString() == languageCode(locale))
        return;
    if (!m_menu) {
        m_menu = new QMenu(this);
        m_menu->setFont(m_theme.font(Theme::bodyLarge));
        auto *style = new LanguageMenuStyle(m_theme.palette());
        style->setParent(m_menu);
        m_menu->setStyle(style);
    }
    m_menu->clear();
    m_menu->setProperty("language", languageCode(locale));
    for (const QLocale &supported : AppLocalizations::supportedLocales()) {
        const QString code = languageCode(supported);
        const bool current = code == languageCode(locale);
        QAction *action = m_menu->addAction(l10n.languageName(code));
        action->setData(code);
        action->setCheckable(false);
        action->setIcon(
            current ? materialIcon(m_theme, QStringLiteral("check"), m_theme.palette().primary)
                    : materialIcon(m_theme, QString(), Qt::transparent));
        action->setIconVisibleInMenu(true);
        action->setProperty("current", current);
        connect(action, &QAction::triggered, this,
                [this, code] { emit localeSelected(QLocale(code)); });
    }
}

void LanguageSelector::openMenu()
{
    if (!m_menu)
        return;
    QAction *current = nullptr;
    for (QAction *action : m_menu->actions()) {
        if (action->property("current").toBool())
            current = action;
    }
    m_menu->setActiveAction(current);
    m_menu->popup(mapToGlobal(QPoint(0, height())), nullptr);
    if (current)
        m_menu->setActiveAction(current);
}

QRect LanguageSelector::menuIconRect(const QRect &itemRect)
{
    return {itemRect.left() + menuLeftPadding,
            itemRect.top() + (itemRect.height() - menuIconSize) / 2, menuIconSize, menuIconSize};
}

QSize LanguageSelector::sizeHint() const
{
    const qreal label
        = std::min<qreal>(maxLabelWidth, QFontMetricsF(font()).horizontalAdvance(text()));
    const int width = 2 * selectorPadding + selectorIconSize + 8 + int(std::ceil(label)) + 4
                      + selectorArrowSize;
    return {width, boxHeight};
}

QSize LanguageSelector::minimumSizeHint() const
{
    return {2 * selectorPadding + selectorIconSize + 8 + 4 + selectorArrowSize, boxHeight};
}

void LanguageSelector::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Palette &palette = m_theme.palette();
    BoxStyle style;
    style.fill = palette.surface;
    style.border = hasFocus() ? palette.primary : palette.outline;
    style.borderWidth = hasFocus() ? 2 : 1;
    style.radius = 16;
    paintBox(painter, QRectF(rect()), style);
    if (underMouse() || isDown()) {
        QColor wash = palette.text;
        wash.setAlphaF(isDown() ? 0.08f : 0.04f);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(QRectF(rect()), 16, 16);
    }

    qreal x = selectorPadding;
    paintMaterialIcon(
        painter, m_theme,
        QRectF(x, (height() - selectorIconSize) / 2.0, selectorIconSize, selectorIconSize),
        QStringLiteral("language"), selectorIconSize, palette.primary);
    x += selectorIconSize + 8;
    const qreal labelWidth = std::max<qreal>(
        0, std::min<qreal>(maxLabelWidth, width() - x - 4 - selectorArrowSize - selectorPadding));
    const QFontMetricsF metrics(font());
    painter.setFont(font());
    painter.setPen(palette.text);
    painter.drawText(QRectF(x, 0, labelWidth + 1, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(text(), Qt::ElideRight, labelWidth + 0.5));
    x += std::ceil(std::min(labelWidth, metrics.horizontalAdvance(text()))) + 4;
    paintMaterialIcon(
        painter, m_theme,
        QRectF(x, (height() - selectorArrowSize) / 2.0, selectorArrowSize, selectorArrowSize),
        QStringLiteral("arrow_drop_down"), selectorArrowSize, palette.text);
}

// ---- UrlField -------------------------------------------------------------------------------

UrlField::UrlField(const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_edit(new QLineEdit)
{
    setMaximumWidth(maxWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusProxy(m_edit);
    setCursor(Qt::IBeamCursor);

    m_edit->setFrame(false);
    m_edit->setFont(theme.font(Theme::bodyLarge));
    m_edit->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase
                                | Qt::ImhNoPredictiveText);
    m_edit->setPlaceholderText(DashboardHeader::urlHint());
    m_edit->setAccessibleName(label());
    applyTextColors();
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::returnPressed, this, &UrlField::submitted);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, fieldLabelOverhang + 14, 16, 14);
    row->setSpacing(12);
    row->addWidget(new MaterialIcon(theme, QStringLiteral("settings_ethernet"), 24,
                                    theme.palette().secondaryText));
    row->addWidget(m_edit, 1);
}

void UrlField::applyTextColors()
{
    const Palette &palette = m_theme.palette();
    m_edit->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; color: %1;"
                       " selection-background-color: rgba(%2, %3, %4, 60); selection-color: %1; }")
            .arg(palette.text.name())
            .arg(palette.primary.red())
            .arg(palette.primary.green())
            .arg(palette.primary.blue()));
}

bool UrlField::event(QEvent *event)
{
    if (asThemeChange(event)) {
        applyTextColors();
        update();
        return true;
    }
    return QWidget::event(event);
}

QString UrlField::label() const
{
    return QStringLiteral("WebSocket URL");
}

QSize UrlField::sizeHint() const
{
    return {maxWidth, QWidget::sizeHint().height()};
}

bool UrlField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void UrlField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette &palette = m_theme.palette();
    const bool focused = m_edit->hasFocus();
    const QRectF box = QRectF(rect()).adjusted(0, fieldLabelOverhang, 0, 0);
    BoxStyle style;
    style.fill = palette.surface;
    style.border = focused ? palette.primary : palette.outline;
    style.borderWidth = focused ? 2 : 1;
    style.radius = 16;
    paintBox(painter, box, style);

    // The floating label interrupts the top outline.
    const QFont labelFont
        = m_theme.font(Theme::bodySmall, focused ? QFont::DemiBold : QFont::Medium);
    const QFontMetricsF metrics(labelFont);
    const qreal labelWidth = metrics.horizontalAdvance(label());
    const QRectF labelRect(14, box.top() - metrics.height() / 2.0, labelWidth + 8,
                           metrics.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.surface);
    painter.drawRect(
        labelRect.adjusted(0, labelRect.height() / 2.0 - 2, 0, -labelRect.height() / 2.0 + 2));
    painter.setFont(labelFont);
    painter.setPen(focused ? palette.primary : palette.secondaryText);
    painter.drawText(labelRect, Qt::AlignCenter, label());
}

// ---- DashboardHeader ------------------------------------------------------------------------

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

void DashboardHeader::refresh(const DashboardHeaderState &state, const AppLocalizations &l10n)
{
    m_languageSelector->refresh(state.locale, l10n);
    m_connectionChip->setStatus(state.connectionStatus, l10n);
    m_urlPill->set(QStringLiteral("lan"), state.socketUrl, m_urlPill->color());

    m_applyUrl->setText(l10n.text(QStringLiteral("apply_url")));
    m_reconnect->setText(l10n.text(QStringLiteral("reconnect")));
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
    describe(urlEdit(), "a11y_url_field");
    describe(m_applyUrl, "a11y_apply_url");
    describe(m_reconnect, "a11y_reconnect");
    describe(m_simulate, "a11y_simulate");
    m_sessions->setText(l10n.text(QStringLiteral("sessions_button")));
    describe(m_sessions, "sessions_a11y_button");
    describe(m_settings, "a11y_settings");
    describe(m_errorLabel, "a11y_error_message");

    m_urlMessage->setText(state.urlFieldMessage.value_or(QString()));
    m_urlMessageSection->setVisible(state.urlFieldMessage.has_value());

    // An empty error text still counts as present: the line is there, just blank. While
    // connected the line is kept (blank) and held to one line, so that a discarded-data notice
    // coming and going never moves the page below it; the full text is in the tooltip.
    const bool reserve = state.connectionStatus == Esp32ConnectionStatus::connected;
    m_errorLabel->setMaxLines(reserve ? 1 : 2);
    m_errorLabel->setText(state.errorMessage.value_or(QString()));
    QString tooltip = state.errorMessage.value_or(QString());
    if (state.errorDetail && !tooltip.isEmpty())
        tooltip += QStringLiteral("\n") + *state.errorDetail;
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

QString DashboardHeader::urlHint()
{
    return QStringLiteral("ws://192.168.4.1:81 \u00B7 ws://127.0.0.1:81");
}

void DashboardHeader::addStatusPill(QWidget *pill)
{
    m_connectionChip->parentWidget()->layout()->addWidget(pill);
}
