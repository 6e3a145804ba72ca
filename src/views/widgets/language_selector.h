#pragma once

#include "views/widgets/common/selector_button.h"

#include <QLocale>

class AppLocalizations;
class QMenu;
class Theme;

// The language selector: a white box with the language icon, "Language: <name>" and a drop-down
// arrow. Pressing it (a click, or Space as the selector button's keyboard has it) opens a menu of
// the supported languages with a check on the current one.
class LanguageSelector final : public SelectorButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanguageSelector)

public:
    static constexpr int boxHeight = 48;
    static constexpr int maxLabelWidth = 210;
    // Rows of the language menu: check icon, then the gap before the language name.
    static constexpr int menuIconSize = 18;
    static constexpr int menuIconGap = 8;
    static constexpr int menuLeftPadding = 12;

    // Where a menu row of `itemRect` draws its check icon.
    static QRect menuIconRect(const QRect &itemRect);

    explicit LanguageSelector(const Theme &theme, QWidget *parent = nullptr);

    void refresh(const QLocale &locale, const AppLocalizations &l10n);
    QLocale locale() const { return m_locale; }

    // The pop-up menu while it is open (or after it was opened once), for keyboard users and tests.
    QMenu *menu() const { return m_menu; }
    void openMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A language was chosen in the menu (language code only). Dismissing the menu sends nothing.
    void localeSelected(const QLocale &locale);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Theme &m_theme;
    QLocale m_locale;
    QMenu *m_menu = nullptr;
};
