// A label remembers its wrapped lines at a few widths; after a change of text, font or line limit
// it must show exactly what a label freshly made with the new values shows, at every width.

#include "views/widgets/common/elided_label.h"

#include <QApplication>
#include <QTest>

namespace {

// 90 and 40 come back after other widths, so answers are asked for both while they may be
// remembered and after others may have pushed them out.
const QList<int> widths {40, 90, 150, 260, 400, 90, 40, 1000};

// Pixel sizes keep the wrapping independent of the screen's resolution, which point sizes would
// not.
QFont sized(int pixels)
{
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

} // namespace

// Compares two labels: one that is filled, measured and then changed, and one built directly with
// the final values.
class ElidedLabelCacheTest final : public QObject
{
    Q_OBJECT

private slots:
    void changeShowsTheSameAsAFreshLabel_data();
    void changeShowsTheSameAsAFreshLabel();
};

// Each row changes just one of text, font size and line limit, so a failure names the setter that
// kept old lines. The last row brings in a forced line break.
void ElidedLabelCacheTest::changeShowsTheSameAsAFreshLabel_data()
{
    QTest::addColumn<QString>("firstText");
    QTest::addColumn<int>("firstPixels");
    QTest::addColumn<int>("firstLines");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("lines");
    const QString longText = QStringLiteral("Pressure relief every two hours keeps the skin safe");
    QTest::newRow("text") << QStringLiteral("Right heel") << 14 << 2 << longText << 14 << 2;
    QTest::newRow("font") << longText << 14 << 2 << longText << 20 << 2;
    QTest::newRow("line limit") << longText << 14 << 3 << longText << 14 << 1;
    QTest::newRow("line break") << longText << 14 << 3 << QStringLiteral("36.5 °C\nLeft") << 14
                                << 3;
}

void ElidedLabelCacheTest::changeShowsTheSameAsAFreshLabel()
{
    QFETCH(QString, firstText);
    QFETCH(int, firstPixels);
    QFETCH(int, firstLines);
    QFETCH(QString, text);
    QFETCH(int, pixels);
    QFETCH(int, lines);

    ElidedLabel label(firstText, sized(firstPixels), Qt::black, firstLines);
    // The results are dropped on purpose: asking is what makes the label remember lines for the
    // old values. Without it the setters would have nothing stale to clear.
    for (int width : widths)
        label.heightForWidth(width);
    QVERIFY(label.sizeHint().width() > 0);
    label.setText(text);
    label.setTextFont(sized(pixels));
    label.setMaxLines(lines);

    const ElidedLabel fresh(text, sized(pixels), Qt::black, lines);
    for (int width : widths) {
        QCOMPARE(label.displayedLines(width), fresh.displayedLines(width));
        QCOMPARE(label.isElided(width), fresh.isElided(width));
        QCOMPARE(label.heightForWidth(width), fresh.heightForWidth(width));
    }
    // The size hint was also read before the change, so it must follow the new values too.
    QCOMPARE(label.sizeHint(), fresh.sizeHint());
}

QTEST_MAIN(ElidedLabelCacheTest)
#include "elided_label_cache_test.moc"
