#include "views/widgets/common/recommendation_pictures.h"

#include <QTest>

// The pictures are read when first shown, at the ratio of the screen that shows them: a ratio-1
// screen never pays for the 2x set, and nothing is read before a recommendation is shown.
class RecommendationPicturesTest final : public QObject
{
    Q_OBJECT

private slots:
    void decodesOnlyTheVariantAScreenAsksFor_data();
    void decodesOnlyTheVariantAScreenAsksFor();
    void unknownPicturesAreNullAndReadOnce();
};

void RecommendationPicturesTest::decodesOnlyTheVariantAScreenAsksFor_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<qreal>("pictureRatio");
    QTest::newRow("ratio 1") << 1.0 << QSize(480, 360) << 1.0;
    QTest::newRow("ratio 1.25") << 1.25 << QSize(960, 720) << 2.0;
    QTest::newRow("ratio 2") << 2.0 << QSize(960, 720) << 2.0;
}

void RecommendationPicturesTest::decodesOnlyTheVariantAScreenAsksFor()
{
    QFETCH(qreal, ratio);
    QFETCH(QSize, pixels);
    QFETCH(qreal, pictureRatio);

    RecommendationPictures pictures;
    QCOMPARE(pictures.decodedCount(), 0);
    int decoded = 0;
    for (const QString &path : RecommendationPictures::assetPaths()) {
        const QPixmap first = pictures.picture(path, ratio);
        QCOMPARE(first.size(), pixels);
        QCOMPARE(first.devicePixelRatio(), pictureRatio);
        ++decoded;
        QCOMPARE(pictures.decodedCount(), decoded);
        // Shown again: the same pixmap, nothing read again.
        QCOMPARE(pictures.picture(QStringLiteral(":/") + path, ratio).cacheKey(), first.cacheKey());
        QCOMPARE(pictures.decodedCount(), decoded);
    }
}

void RecommendationPicturesTest::unknownPicturesAreNullAndReadOnce()
{
    RecommendationPictures pictures;
    QVERIFY(pictures.picture(QStringLiteral("assets/none.png")).isNull());
    // A 2x picture missing falls back to the 1x one, which is missing too.
    QVERIFY(pictures.picture(QStringLiteral("assets/none.png"), 2.0).isNull());
    const int decoded = pictures.decodedCount();
    QVERIFY(pictures.picture(QStringLiteral("assets/none.png"), 2.0).isNull());
    QCOMPARE(pictures.decodedCount(), decoded);
}

QTEST_MAIN(RecommendationPicturesTest)
#include "recommendation_pictures_test.moc"
