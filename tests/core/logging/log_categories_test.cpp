/*
 * Checks that the logging categories drop debug messages and pass warnings by default, and that
 * filter rules can turn up one category or the whole family at run time.
 */
#include "core/logging/log_categories.h"

#include <QTest>

class LogCategoriesTest final : public QObject
{
    Q_OBJECT

private slots:
    void quietByDefaultAndTurnedUpByRules();
};

void LogCategoriesTest::quietByDefaultAndTurnedUpByRules()
{
    const QList<const QLoggingCategory *> categories{&lcLink(), &lcFrames(), &lcRecording(),
                                                     &lcAlerts(), &lcSettings()};
    QStringList names;
    // The defaults must be read before rules are installed below.
    for (const QLoggingCategory *category : categories) {
        names << QString::fromLatin1(category->categoryName());
        QVERIFY(!category->isDebugEnabled());
        QVERIFY(category->isWarningEnabled());
    }
    QCOMPARE(names, QStringList({"varnelo.link", "varnelo.frames", "varnelo.recording",
                                 "varnelo.alerts", "varnelo.settings"}));

    QLoggingCategory::setFilterRules(QStringLiteral("varnelo.link.debug=true"));
    QVERIFY(lcLink().isDebugEnabled());
    QVERIFY(!lcFrames().isDebugEnabled());
    // Replaces the previous rule, and the wildcard reaches lcAlerts, which that rule did not name.
    QLoggingCategory::setFilterRules(QStringLiteral("varnelo.*.debug=true"));
    QVERIFY(lcAlerts().isDebugEnabled());
    // Rules are process-wide, so the test withdraws its own.
    QLoggingCategory::setFilterRules(QString());
}

QTEST_GUILESS_MAIN(LogCategoriesTest)
#include "log_categories_test.moc"
