#pragma once

#include "models/timestamp.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <array>

class RandomSource;

// One immutable snapshot of the mat: 64 pressure cells (row-major 8 x 8, each 0..4095), six NTC
// temperatures in degrees Celsius with their validity flags, the moment it was made and whether
// it is simulated. Every clinical figure is derived on demand from these raw values.
class MatReading
{
public:
    static constexpr int rowCount = 8;
    static constexpr int columnCount = 8;
    static constexpr int pressureCellCount = 64;
    static constexpr int temperatureSensorCount = 6;
    static constexpr int minCellValue = 0;
    static constexpr int maxCellValue = 4095;

    // A cell strictly above this value is a high-pressure point.
    static constexpr int highPressureThreshold = 3500;
    // The clinical sensors, visited in this order; index 5 is the ambient reference.
    static constexpr std::array<int, 5> clinicalNtcIndexes = {0, 1, 2, 3, 4};
    static constexpr int ambientNtcIndex = 5;
    // A valid clinical temperature at or above this value is a temperature alert.
    static constexpr double temperatureAlertThreshold = 37.5;
    // A valid clinical temperature strictly above this value counts as possible hyperemia.
    static constexpr double hyperemiaThreshold = 37.8;
    // Inclusive column ranges of the left and right sides; columns 3 and 4 are the centre band.
    static constexpr int leftFirstColumn = 0;
    static constexpr int leftLastColumn = 2;
    static constexpr int rightFirstColumn = 5;
    static constexpr int rightLastColumn = 7;

    // Builds a reading from its fields exactly as given.
    MatReading(QList<int> pressures, QList<double> temperatures, QList<bool> ntcValid,
               Timestamp timestamp, bool isSimulated);

    // 64 zero cells, six 0.0 temperatures, six invalid sensors, stamped now, not simulated.
    static MatReading empty();
    // The reading carried by a telemetry frame, stamped now. Never fails: missing keys, wrong
    // types and unparsable elements fall back to defaults.
    static MatReading fromJson(const QJsonObject &frame);
    // The same, stamped with the given decoding time (the controller passes its own clock).
    static MatReading fromJson(const QJsonObject &frame, Timestamp decodedAt);
    // A synthetic reading for running without a device.
    static MatReading simulated(RandomSource &random);
    // The same, stamped with the given time (the controller passes its own clock).
    static MatReading simulated(RandomSource &random, Timestamp madeAt);

    const QList<int> &pressures() const { return m_pressures; }
    const QList<double> &temperatures() const { return m_temperatures; }
    const QList<bool> &ntcValid() const { return m_ntcValid; }
    Timestamp timestamp() const { return m_timestamp; }
    bool isSimulated() const { return m_isSimulated; }

    // Pressure figures.
    int hotspotIndex() const;
    int maxPressure() const;
    double averagePressure() const;
    int highPressurePointCount() const;
    bool hasAnyPressureSignal() const;
    double totalPressureSum() const;
    double leftPressureSum() const;
    double rightPressureSum() const;

    // Temperature figures; only the clinical sensors 0..4 enter them.
    bool isTemperatureSensorValid(int index) const;
    int validClinicalTemperatureSensorCount() const;
    bool hasAnyValidClinicalTemperature() const;
    double peakClinicalTemperature() const;
    int clinicalTemperatureAlertCount() const;
    int clinicalHyperemiaCount() const;

    // Element readers used when decoding a frame; public so that the rules can be tested alone.
    // Pressure cell `index` of a "p" array: rounded half away from zero and clamped to 0..4095.
    static int readPressureValue(const QJsonArray &values, int index);
    // Temperature `index` of a "t" array as a real, 0.0 when missing or unparsable.
    static double readTemperatureValue(const QJsonArray &values, int index);
    // Validity of sensor `index` from an "ntc" array, falling back to "temperature above 0".
    static bool readTemperatureValidity(const QJsonArray &ntc, int index,
                                        const QList<double> &temperatures);

private:
    double columnSum(int firstColumn, int lastColumn) const;

    QList<int> m_pressures;
    QList<double> m_temperatures;
    QList<bool> m_ntcValid;
    Timestamp m_timestamp;
    bool m_isSimulated;
};
