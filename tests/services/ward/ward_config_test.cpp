// The ward's address, IDs and secret files: what is refused, and why.

#include "services/ward/ward_config.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(std::optional<WardConfigError>)

class WardConfigTest final : public QObject
{
    Q_OBJECT

private slots:
    void address_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<std::optional<WardConfigError>>("error");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("tls");
        using E = std::optional<WardConfigError>;
        QTest::newRow("tls with port")
            << "mqtts://broker.ward3.example:8884" << E{} << "broker.ward3.example" << 8884 << true;
        QTest::newRow("tls default port")
            << "mqtts://10.1.2.3" << E{} << "10.1.2.3" << 8883 << true;
        QTest::newRow("tls ipv6") << "mqtts://[::1]:9000" << E{} << "::1" << 9000 << true;
        QTest::newRow("plain loopback")
            << "mqtt://127.0.0.1:1883" << E{} << "127.0.0.1" << 1883 << false;
        QTest::newRow("plain localhost")
            << "mqtt://localhost" << E{} << "localhost" << 1883 << false;
        QTest::newRow("plain elsewhere")
            << "mqtt://10.1.2.3:1883" << E{WardConfigError::plainNotLoopback} << "" << 0 << false;
        QTest::newRow("plain by name")
            << "mqtt://broker.example" << E{WardConfigError::plainNotLoopback} << "" << 0 << false;
        QTest::newRow("websocket")
            << "ws://127.0.0.1:1883" << E{WardConfigError::badUrl} << "" << 0 << false;
        QTest::newRow("no host") << "mqtts://:8883" << E{WardConfigError::badUrl} << "" << 0
                                 << false;
        QTest::newRow("no scheme")
            << "127.0.0.1:8883" << E{WardConfigError::badUrl} << "" << 0 << false;
        QTest::newRow("credentials in address")
            << "mqtts://bed:secret@host:8883" << E{WardConfigError::badUrl} << "" << 0 << false;
        QTest::newRow("path") << "mqtts://host:8883/varnelo" << E{WardConfigError::badUrl} << ""
                              << 0 << false;
        QTest::newRow("empty") << "" << E{WardConfigError::badUrl} << "" << 0 << false;
    }

    void address()
    {
        QFETCH(QString, url);
        QFETCH(std::optional<WardConfigError>, error);
        WardConfig config;
        const std::optional<WardConfigProblem> problem = applyWardUrl(url, config);
        QCOMPARE(problem ? std::optional(problem->error) : std::nullopt, error);
        if (!error) {
            QFETCH(QString, host);
            QFETCH(int, port);
            QFETCH(bool, tls);
            QCOMPARE(config.host, host);
            QCOMPARE(int(config.port), port);
            QCOMPARE(config.tls, tls);
        }
    }

    void ids_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("letters") << "bed1" << true;
        QTest::newRow("dash underscore") << "ICU-3_b12" << true;
        QTest::newRow("32") << QString(32, QLatin1Char('a')) << true;
        QTest::newRow("33") << QString(33, QLatin1Char('a')) << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("topic wildcard") << "bed+" << false;
        QTest::newRow("topic level") << "ward/bed" << false;
        QTest::newRow("hash") << "#" << false;
        QTest::newRow("space") << "bed 1" << false;
        QTest::newRow("accent") << QStringLiteral("cama\u00f1") << false;
        QTest::newRow("dot") << "bed.1" << false;
    }

    void ids()
    {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        QCOMPARE(isValidWardId(id), valid);
    }

    // The whole configuration with real files: what is missing, and a key others can read.
    void configuration()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto write = [&dir](const QString &name, QFileDevice::Permissions permissions) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::WriteOnly) || file.write("x\n") != 2)
                return QString();
            file.close();
            file.setPermissions(permissions);
            return file.fileName();
        };
        const auto privateMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        const QString ca = write(QStringLiteral("ca.crt"), privateMode | QFileDevice::ReadOther);
        const QString cert
            = write(QStringLiteral("bed1.crt"), privateMode | QFileDevice::ReadGroup);
        const QString key = write(QStringLiteral("bed1.key"), privateMode);
        const QString openKey
            = write(QStringLiteral("open.key"), privateMode | QFileDevice::ReadGroup);
        const QString password = write(QStringLiteral("password"), privateMode);

        WardConfig good;
        QVERIFY(!applyWardUrl(QStringLiteral("mqtts://127.0.0.1:8883"), good));
        good.wardId = QStringLiteral("ward1");
        good.bedId = QStringLiteral("bed1");
        good.caFile = ca;
        good.certFile = cert;
        good.keyFile = key;
        QVERIFY(!validateWardConfig(good));

        auto problem = [](WardConfig config) {
            const auto found = validateWardConfig(config);
            return found ? std::optional(found->error) : std::nullopt;
        };
        WardConfig c = good;
        c.keyFile = openKey;
        QCOMPARE(problem(c), WardConfigError::secretNotPrivate);
        QCOMPARE(validateWardConfig(c)->subject, openKey);
        c = good;
        c.keyFile = dir.filePath(QStringLiteral("missing.key"));
        QCOMPARE(problem(c), WardConfigError::fileMissing);
        c = good;
        c.caFile.clear();
        QCOMPARE(problem(c), WardConfigError::missingCa);
        c = good;
        c.keyFile.clear();
        QCOMPARE(problem(c), WardConfigError::certWithoutKey);
        c = good;
        c.certFile.clear();
        c.keyFile.clear();
        QCOMPARE(problem(c), WardConfigError::missingIdentity);
        c.user = QStringLiteral("bed1");
        QCOMPARE(problem(c), WardConfigError::userWithoutPassword);
        c.passwordFile = password;
        QVERIFY(!validateWardConfig(c));
        c.passwordFile = openKey;
        QCOMPARE(problem(c), WardConfigError::secretNotPrivate);
        c = good;
        c.wardId.clear();
        QCOMPARE(problem(c), WardConfigError::missingWardId);
        c = good;
        c.bedId = QStringLiteral("bed/2");
        QCOMPARE(problem(c), WardConfigError::badBedId);
        c = good;
        c.bedLabel = QStringLiteral("Room 4\nbed 2");
        QCOMPARE(problem(c), WardConfigError::badLabel);

        // The topics and the session key are built from the IDs alone.
        QCOMPARE(good.topic("state"), QByteArray("varnelo/v1/ward1/bed1/state"));
        QCOMPARE(good.clientId(), QByteArray("varnelo-ward1-bed1"));
        QCOMPARE(good.label(), QStringLiteral("bed1"));
    }
};

QTEST_GUILESS_MAIN(WardConfigTest)
#include "ward_config_test.moc"
