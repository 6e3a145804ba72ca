// A carer's note is kept up to the longest length the recording takes, and never cut inside a
// character: half a surrogate pair would be invalid text in the record and on the screen.

#include "services/recording/recorder.h"

#include <QTest>

class KeptNoteTest final : public QObject
{
    Q_OBJECT

private slots:
    void cutAtTheLimitOnACharacter_data();
    void cutAtTheLimitOnACharacter();
};

void KeptNoteTest::cutAtTheLimitOnACharacter_data()
{
    const int max = Recorder::maxNoteLength;
    // U+1F6CF (bed), two UTF-16 units.
    const QString bed = QString::fromUtf8("\xF0\x9F\x9B\x8F");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("kept");

    QTest::newRow("short") << QStringLiteral("turned to the left")
                           << QStringLiteral("turned to the left");
    QTest::newRow("exactly the limit") << QString(max, u'x') << QString(max, u'x');
    QTest::newRow("longer") << QString(max + 40, u'x') << QString(max, u'x');
    QTest::newRow("a pair across the limit")
        << QString(max - 1, u'x') + bed + QStringLiteral("y") << QString(max - 1, u'x');
    QTest::newRow("a pair just inside")
        << QString(max - 2, u'x') + bed + QStringLiteral("y") << QString(max - 2, u'x') + bed;
    QTest::newRow("a pair at the very end")
        << QString(max - 2, u'x') + bed << QString(max - 2, u'x') + bed;
}

void KeptNoteTest::cutAtTheLimitOnACharacter()
{
    QFETCH(QString, note);
    QFETCH(QString, kept);
    QCOMPARE(Recorder::keptNote(note), kept);
}

QTEST_GUILESS_MAIN(KeptNoteTest)
#include "kept_note_test.moc"
