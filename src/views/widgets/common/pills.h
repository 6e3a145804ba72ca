#pragma once

#include "models/enums.h"
#include "views/widgets/common/theme.h"

#include <QColor>
#include <QString>
#include <QWidget>

class AppLocalizations;

// A rounded label with an icon: 36 high, as narrow as its content, white with an outline and a
// soft shadow; icon (16) in the accent colour and text in its text tone, the text cut with an
// ellipsis when the pill is narrower than its content.
class InfoPill : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InfoPill)

public:
    static constexpr int boxHeight = 36;
    static constexpr int horizontalPadding = 12;
    static constexpr int iconSize = 16;
    static constexpr int iconGap = 7;

    InfoPill(const Theme &theme, const QString &icon, const QString &label, const QColor &color,
             QWidget *parent = nullptr);

    QString icon() const { return m_icon; }
    QString label() const { return m_label; }
    QColor color() const { return m_color; }
    // The label is written in the accent's darker text tone (the icon keeps the accent), so that
    // it stays readable on the white pill.
    QColor textColor() const { return m_theme.palette().textTone(m_color); }
    void set(const QString &icon, const QString &label, const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    const Theme &theme() const { return m_theme; }

private:
    const Theme &m_theme;
    QString m_icon;
    QString m_label;
    QColor m_color;
};

// What a pill shows: icon name, text (a catalog key for the connection chip, the text itself for
// the source badge) and accent colour.
struct PillLook
{
    QString icon;
    QString text;
    QColor color;
};

// The connection chip's look for a link status; `text` is the catalog key.
PillLook connectionChipLook(Esp32ConnectionStatus status, const Palette &palette = Palette{});
// The source badge's look: "SIM" for simulated readings, "ESP32" otherwise.
PillLook sourceBadgeLook(bool isSimulated, const Palette &palette = Palette{});

// The link status as a pill.
class ConnectionChip final : public InfoPill
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectionChip)

public:
    ConnectionChip(const Theme &theme, Esp32ConnectionStatus status, const AppLocalizations &l10n,
                   QWidget *parent = nullptr);

    void setStatus(Esp32ConnectionStatus status, const AppLocalizations &l10n);
    Esp32ConnectionStatus status() const { return m_status; }

private:
    Esp32ConnectionStatus m_status;
};

// Where the reading shown comes from, as a pill.
class SourceBadge final : public InfoPill
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SourceBadge)

public:
    SourceBadge(const Theme &theme, bool isSimulated, QWidget *parent = nullptr);

    void setSimulated(bool isSimulated);
    bool isSimulated() const { return m_isSimulated; }

private:
    bool m_isSimulated;
};
