#pragma once

#include <QWidget>

class QLineEdit;
class Theme;

// The URL entry: a white, outlined field with a leading icon, the label "WebSocket URL" and a
// hint naming the device and loopback URLs. Its text belongs to the user: refreshing the header
// never replaces it.
class UrlField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UrlField)

public:
    static constexpr int maxWidth = 460;

    explicit UrlField(const Theme &theme, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QString label() const;
    // The hint of the field: the device URL and the loopback URL, both on port 81.
    static QString hint();

    QSize sizeHint() const override;

signals:
    // Enter (or the done key) was pressed in the field.
    void submitted();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyTextColors();

    const Theme &m_theme;
    QLineEdit *m_edit;
};
