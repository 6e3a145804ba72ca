// The broker's MQTT 5 reason codes, as a bed or station names them.

#include "services/ward/ward_reason_codes.h"

#include <QTest>

// Pins how a broker's reason code becomes a WardFault, once for connecting and once for
// publishing. Qt Test runs each _data slot first to fill a table, then calls the slot of the same
// base name once per row, which fetches the columns by the names given there. The connection
// mapping also takes a password flag, because one code can stand for two faults.
class WardReasonCodesTest final : public QObject
{
    Q_OBJECT

private slots:
    void connectionRefusals_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("password");
        QTest::addColumn<WardFault>("fault");
        QTest::newRow("accepted") << 0x00 << false << WardFault::none;
        QTest::newRow("bad user name or password") << 0x86 << true << WardFault::wrongPassword;
        // 0x87 is the one code listed with both flag values, so a mapping that looked at the code
        // alone would fail one of the two rows.
        QTest::newRow("not authorised, certificate") << 0x87 << false
                                                     << WardFault::identityRefused;
        // Mosquitto's answer to a wrong password.
        QTest::newRow("not authorised, password") << 0x87 << true << WardFault::wrongPassword;
        QTest::newRow("banned") << 0x8A << false << WardFault::identityRefused;
        QTest::newRow("client id not valid") << 0x85 << false << WardFault::identityRefused;
        QTest::newRow("session taken over by another client")
            << 0x8E << false << WardFault::identityRefused;
        QTest::newRow("server busy: retried") << 0x89 << false << WardFault::unreachable;
        QTest::newRow("server unavailable: retried") << 0x88 << false << WardFault::unreachable;
        QTest::newRow("connection rate exceeded: retried")
            << 0x9F << false << WardFault::unreachable;
        QTest::newRow("protocol version not supported") << 0x84 << false << WardFault::protocol;
        QTest::newRow("unspecified error") << 0x80 << false << WardFault::protocol;
        // Codes 1, 4 and 5 are MQTT 3.1.1 connect return codes. They lie below 0x80, where MQTT 5
        // failures begin, so a low value is not by itself a success.
        QTest::newRow("3.1.1 bad user name or password") << 4 << false
                                                         << WardFault::wrongPassword;
        QTest::newRow("3.1.1 not authorised") << 5 << false << WardFault::identityRefused;
        QTest::newRow("3.1.1 unacceptable protocol") << 1 << false << WardFault::protocol;
    }
    void connectionRefusals()
    {
        QFETCH(int, code);
        QFETCH(bool, password);
        QFETCH(WardFault, fault);
        QCOMPARE(wardConnectionFault(code, password), fault);
    }

    void publishRefusals_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<WardFault>("fault");
        QTest::newRow("taken") << 0x00 << WardFault::none;
        // 0x10 is a success in MQTT 5 although it is not zero: comparing with zero alone would
        // report a fault for a message the broker took.
        QTest::newRow("taken, nobody subscribed") << 0x10 << WardFault::none;
        QTest::newRow("not authorised") << 0x87 << WardFault::publishRefused;
        QTest::newRow("quota exceeded") << 0x97 << WardFault::protocol;
        QTest::newRow("unspecified error") << 0x80 << WardFault::protocol;
    }
    void publishRefusals()
    {
        QFETCH(int, code);
        QFETCH(WardFault, fault);
        QCOMPARE(wardPublishFault(code), fault);
    }
};

QTEST_GUILESS_MAIN(WardReasonCodesTest)
#include "ward_reason_codes_test.moc"
