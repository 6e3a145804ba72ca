#pragma once

// Readings and helpers shared by the recording tests.

#include "models/mat_reading.h"
#include "services/recording/recording_types.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

#include <cstring>

// A reading whose every value depends on `n`, with temperatures that need the exact (48-byte)
// form every third reading, so both encodings are exercised.
inline MatReading sampleReading(int n, Timestamp time, bool simulated = false)
{
    QList<int> cells;
    for (int i = 0; i < MatReading::pressureCellCount; ++i)
        cells.append((n * 131 + i * 977) % 4096);
    QList<double> temperatures;
    QList<bool> valid;
    for (int i = 0; i < MatReading::temperatureSensorCount; ++i) {
        const double base = 30.0 + (n % 70) / 10.0 + i;
        temperatures.append(n % 3 == 0 ? base + 1.0 / 3.0 : base);
        valid.append(((n + i) % 4) != 0);
    }
    return MatReading(cells, temperatures, valid, time, simulated);
}

inline bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Field-by-field identity, temperatures bit for bit.
inline bool identical(const MatReading &a, const MatReading &b)
{
    if (a.pressures() != b.pressures() || a.ntcValid() != b.ntcValid()
        || a.timestamp() != b.timestamp() || a.isSimulated() != b.isSimulated()
        || a.temperatures().size() != b.temperatures().size())
        return false;
    for (int i = 0; i < a.temperatures().size(); ++i) {
        if (!sameBits(a.temperatures()[i], b.temperatures()[i]))
            return false;
    }
    return true;
}

// Runs one SQL statement on the database file with a fresh connection and returns the first
// column of the first row.
inline QVariant queryScalar(const QString &path, const QString &sql)
{
    const QString name = QUuid::createUuid().toString();
    QVariant result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql) && query.next())
                result = query.value(0);
        }
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}
