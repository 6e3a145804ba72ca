#pragma once

#include "views/widgets/rounded_box.h"

#include <QString>

class ElidedLabel;
class MaterialIcon;
class Theme;

// A page-wide notice under the header that the data on show is not the patient's now: the mat
// sends nothing (stale), the figures come from the built-in simulation, or a recorded session is
// being replayed. Tinted box, icon and
// up to three lines of text; hidden while the data is the device's and current.
class DataStateBanner final : public RoundedBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataStateBanner)

public:
    enum class Kind { stale, simulation, replay };

    explicit DataStateBanner(const Theme &theme, QWidget *parent = nullptr);

    // Shows the banner of `kind` with `text`; repaints only when something changed.
    // `accessibleName` says what the message is, in the language on show ("State of the data").
    void showState(Kind kind, const QString &text, const QString &accessibleName);
    Kind kind() const { return m_kind; }
    QString text() const;

private:
    const Theme &m_theme;
    Kind m_kind = Kind::stale;
    MaterialIcon *m_icon;
    ElidedLabel *m_label;
};
