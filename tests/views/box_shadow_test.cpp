// The soft shadow of cards and pills fades out inside the widget's own rectangle: a shadow that
// runs past it is cut by the widget's edge into a hard straight line, clearest at scale factor 2.

#include "core/localization/app_localizations.h"
#include "views/widgets/common/box_painter.h"
#include "views/widgets/common/pills.h"
#include "views/widgets/common/premium_card.h"
#include "views/widgets/common/theme.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// The widget painted alone on a clear image at `ratio` device pixels per logical pixel.
QImage paintAt(QWidget &widget, qreal ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The strongest alpha along the image's left, right and bottom edges, where a cut shadow shows.
int edgeAlpha(const QImage &image)
{
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y) {
        strongest = std::max(strongest, qAlpha(image.pixel(0, y)));
        strongest = std::max(strongest, qAlpha(image.pixel(image.width() - 1, y)));
    }
    for (int x = 0; x < image.width(); ++x)
        strongest = std::max(strongest, qAlpha(image.pixel(x, image.height() - 1)));
    return strongest;
}

} // namespace

class BoxShadowTest final : public QObject
{
    Q_OBJECT

private slots:
    void ringsEndOnTheirRoom_data();
    void ringsEndOnTheirRoom();
    void noHardEdge_data();
    void noHardEdge();

private:
    Theme m_theme;
};

void BoxShadowTest::ringsEndOnTheirRoom_data()
{
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<qreal>("radius");
    QTest::addColumn<QMargins>("room");
    QTest::newRow("card") << QRectF(2, 1, 300, 100) << 20.0 << cardShadowMargins;
    QTest::newRow("pill") << QRectF(1, 0, 120, 36) << 999.0 << pillShadowMargins;
}

void BoxShadowTest::ringsEndOnTheirRoom()
{
    QFETCH(QRectF, box);
    QFETCH(qreal, radius);
    QFETCH(QMargins, room);
    const QList<ShadowRing> rings = shadowRings(box, radius, room);
    QVERIFY(!rings.isEmpty());
    const QRectF widget = box.marginsAdded(QMarginsF(room));
    // The outermost ring uses the room, up to half a pixel from its edge.
    QVERIFY(rings.first().rect.bottom() >= widget.bottom() - 0.5);
    for (int i = 0; i < rings.size(); ++i) {
        QVERIFY(widget.contains(rings[i].rect));
        // Each ring lies inside the one before it, so alpha grows towards the box.
        if (i > 0)
            QVERIFY(rings[i - 1].rect.contains(rings[i].rect));
        // A shadow falls below the box: its bottom reaches further than its top.
        QVERIFY(rings[i].rect.bottom() - box.bottom() >= box.top() - rings[i].rect.top());
    }
}

void BoxShadowTest::noHardEdge_data()
{
    QTest::addColumn<bool>("pill");
    QTest::addColumn<qreal>("ratio");
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        QTest::addRow("card at %.1f", ratio) << false << ratio;
        QTest::addRow("pill at %.1f", ratio) << true << ratio;
    }
}

void BoxShadowTest::noHardEdge()
{
    QFETCH(bool, pill);
    QFETCH(qreal, ratio);
    std::unique_ptr<QWidget> widget;
    if (pill) {
        widget = std::make_unique<InfoPill>(m_theme, QStringLiteral("sensors"),
                                            QStringLiteral("Connected"), m_theme.palette().green);
        widget->resize(widget->sizeHint());
    } else {
        widget = std::make_unique<PremiumCard>(m_theme, 16);
        widget->resize(240, 108);
    }
    const QImage image = paintAt(*widget, ratio);
    // About one ring's alpha (3 of 255) where the widget ends: the shadow has faded out there,
    // so no line shows. A shadow that runs past the edge leaves several rings' worth.
    QVERIFY2(edgeAlpha(image) <= 4, qPrintable(QString::number(edgeAlpha(image))));
    // And there is a shadow: under the box it is clearly darker than at the edge.
    const int below = qAlpha(image.pixel(image.width() / 2,
                                         image.height() - 1 - int(2 * ratio)));
    QVERIFY2(below > edgeAlpha(image), qPrintable(QString::number(below)));
}

QTEST_MAIN(BoxShadowTest)
#include "box_shadow_test.moc"
