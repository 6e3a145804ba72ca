#include "models/mat_reading.h"

#include "models/frame_decoder.h"

#include <QJsonValue>
#include <QLatin1StringView>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace {

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

int hexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// An integer string: optional sign, then decimal digits or "0x" and hexadecimal digits, white
// space around it allowed. The result is clamped to the cell range; a value too large for any
// integer type is still an integer and clamps the same way. Anything else (a fraction, an
// exponent, stray characters) is not an integer: 0.
int parsePressureString(QStringView raw)
{
    const QStringView text = trimmedFrameText(raw);
    qsizetype pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    int base = 10;
    if (pos + 1 < text.size() && text[pos] == u'0' && text[pos + 1] == u'x') {
        base = 16;
        pos += 2;
    }
    if (pos >= text.size())
        return 0;
    // Saturate well above the cell range: only "above 4095" matters after clamping.
    constexpr long long saturation = 1'000'000;
    long long magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const int digit
            = base == 16 ? hexDigitValue(text[pos].unicode())
                         : (isAsciiDigit(text[pos].unicode()) ? text[pos].unicode() - u'0' : -1);
        if (digit < 0)
            return 0;
        magnitude = std::min(saturation, magnitude * base + digit);
    }
    if (negative || magnitude <= MatReading::minCellValue)
        return MatReading::minCellValue;
    return static_cast<int>(std::min<long long>(magnitude, MatReading::maxCellValue));
}

// A pressure number: rounded to the nearest integer with halves away from zero, then clamped.
// Non-finite values cannot come from a parsed frame, but a caller may build one by hand: NaN
// gives 0, infinities clamp like any other out-of-range value.
int pressureFromNumber(double value)
{
    if (!(value > 0.0))
        return MatReading::minCellValue;
    if (value >= MatReading::maxCellValue)
        return MatReading::maxCellValue;
    // Half away from zero for a positive value below 4095; the difference is exact there, unlike
    // value + 0.5, which rounds 0.49999999999999994 up.
    const int whole = static_cast<int>(value);
    return value - whole >= 0.5 ? whole + 1 : whole;
}

bool matches(QStringView text, qsizetype pos, QLatin1StringView word)
{
    return text.size() - pos == word.size() && text.sliced(pos) == word;
}

// Decides which way a syntactically valid decimal string that std::from_chars rejected as out of
// range went: beyond the largest double (an infinity) or below the smallest (zero).
double overflowOrUnderflow(const std::string &ascii)
{
    const bool negative = !ascii.empty() && ascii.front() == '-';
    size_t pos = negative ? 1 : 0;
    long long order = 0; // decimal position of the first significant digit
    bool seenSignificant = false;
    long long integerSignificant = 0;
    while (pos < ascii.size() && ascii[pos] >= '0' && ascii[pos] <= '9') {
        if (ascii[pos] != '0' || seenSignificant) {
            seenSignificant = true;
            ++integerSignificant;
        }
        ++pos;
    }
    if (seenSignificant) {
        order = integerSignificant;
    } else if (pos < ascii.size() && ascii[pos] == '.') {
        ++pos;
        long long zeros = 0;
        while (pos < ascii.size() && ascii[pos] == '0') {
            ++zeros;
            ++pos;
        }
        order = -zeros;
    }
    while (pos < ascii.size() && ascii[pos] != 'e')
        ++pos;
    long long exponent = 0;
    if (pos < ascii.size()) {
        ++pos;
        bool negativeExponent = false;
        if (pos < ascii.size() && (ascii[pos] == '+' || ascii[pos] == '-')) {
            negativeExponent = ascii[pos] == '-';
            ++pos;
        }
        for (; pos < ascii.size(); ++pos)
            exponent = std::min<long long>(exponent * 10 + (ascii[pos] - '0'), 1'000'000'000);
        if (negativeExponent)
            exponent = -exponent;
    }
    const double infinity = std::numeric_limits<double>::infinity();
    if (order + exponent > 0)
        return negative ? -infinity : infinity;
    return negative ? -0.0 : 0.0;
}

// A decimal floating-point string: optional sign, digits with an optional fraction (or a fraction
// alone), optional exponent; or "NaN" / "Infinity" with an optional sign; white space around it
// allowed. Anything else gives 0.0. Overflow gives an infinity and underflow zero, as the nearest
// representable values.
double parseTemperatureString(QStringView raw)
{
    const QStringView text = trimmedFrameText(raw);
    qsizetype pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    if (matches(text, pos, QLatin1StringView("NaN")))
        return std::numeric_limits<double>::quiet_NaN();
    if (matches(text, pos, QLatin1StringView("Infinity")))
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();

    // Validate the grammar and copy the ASCII characters for std::from_chars, which reads the
    // C locale's format whatever the process locale is.
    std::string ascii;
    ascii.reserve(static_cast<size_t>(text.size() - pos) + 1);
    if (negative)
        ascii.push_back('-');
    qsizetype integerDigits = 0;
    qsizetype fractionDigits = 0;
    while (pos < text.size() && isAsciiDigit(text[pos].unicode())) {
        ascii.push_back(static_cast<char>(text[pos].unicode()));
        ++pos;
        ++integerDigits;
    }
    if (pos < text.size() && text[pos] == u'.') {
        ascii.push_back('.');
        ++pos;
        while (pos < text.size() && isAsciiDigit(text[pos].unicode())) {
            ascii.push_back(static_cast<char>(text[pos].unicode()));
            ++pos;
            ++fractionDigits;
        }
    }
    if (integerDigits == 0 && fractionDigits == 0)
        return 0.0;
    if (pos < text.size() && (text[pos] == u'e' || text[pos] == u'E')) {
        ascii.push_back('e');
        ++pos;
        if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
            ascii.push_back(static_cast<char>(text[pos].unicode()));
            ++pos;
        }
        qsizetype exponentDigits = 0;
        while (pos < text.size() && isAsciiDigit(text[pos].unicode())) {
            ascii.push_back(static_cast<char>(text[pos].unicode()));
            ++pos;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return 0.0;
    }
    if (pos != text.size())
        return 0.0;

    double value = 0.0;
    const char *first = ascii.data();
    const char *last = ascii.data() + ascii.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range)
        return overflowOrUnderflow(ascii);
    if (error != std::errc() || end != last)
        return 0.0;
    return value;
}

} // namespace

namespace {

// The element readers work on references into the parsed frame: QJsonArray::at() would build a
// QJsonValue for every element, which costs more than the rule itself.
int pressureFromElement(const QJsonValueConstRef &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return pressureFromNumber(value.toDouble());
    case QJsonValue::String:
        return parsePressureString(value.toString());
    default:
        return MatReading::minCellValue;
    }
}

double temperatureFromElement(const QJsonValueConstRef &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String:
        return parseTemperatureString(value.toString());
    default:
        return 0.0;
    }
}

} // namespace

MatReading::MatReading(QList<int> pressures, QList<double> temperatures, QList<bool> ntcValid,
                       Timestamp timestamp, bool isSimulated)
    : m_pressures(std::move(pressures))
    , m_temperatures(std::move(temperatures))
    , m_ntcValid(std::move(ntcValid))
    , m_timestamp(timestamp)
    , m_isSimulated(isSimulated)
{}

MatReading MatReading::empty()
{
    return MatReading(QList<int>(pressureCellCount, 0), QList<double>(temperatureSensorCount, 0.0),
                      QList<bool>(temperatureSensorCount, false), nowTimestamp(), false);
}

MatReading MatReading::fromJson(const QJsonObject &frame)
{
    return fromJson(frame, nowTimestamp());
}

MatReading MatReading::fromJson(const QJsonObject &frame, Timestamp decodedAt)
{
    // A key that is missing or not an array reads as an empty array.
    const QJsonArray pressureValues = frame.value(QLatin1StringView("p")).toArray();
    const QJsonArray temperatureValues = frame.value(QLatin1StringView("t")).toArray();
    const QJsonArray ntcValues = frame.value(QLatin1StringView("ntc")).toArray();

    QList<int> pressures(pressureCellCount, 0);
    const qsizetype pressureCount = std::min<qsizetype>(pressureValues.size(), pressureCellCount);
    int *cell = pressures.data();
    auto element = pressureValues.constBegin();
    for (qsizetype i = 0; i < pressureCount; ++i, ++element)
        cell[i] = pressureFromElement(*element);

    QList<double> temperatures(temperatureSensorCount, 0.0);
    const qsizetype temperatureCount
        = std::min<qsizetype>(temperatureValues.size(), temperatureSensorCount);
    double *temperature = temperatures.data();
    element = temperatureValues.constBegin();
    for (qsizetype i = 0; i < temperatureCount; ++i, ++element)
        temperature[i] = temperatureFromElement(*element);

    QList<bool> ntcValid(temperatureSensorCount, false);
    for (int i = 0; i < temperatureSensorCount; ++i)
        ntcValid[i] = readTemperatureValidity(ntcValues, i, temperatures);

    return MatReading(std::move(pressures), std::move(temperatures), std::move(ntcValid), decodedAt,
                      false);
}

int MatReading::readPressureValue(const QJsonArray &values, int index)
{
    if (index < 0 || index >= values.size())
        return minCellValue;
    return pressureFromElement(*(values.constBegin() + index));
}

double MatReading::readTemperatureValue(const QJsonArray &values, int index)
{
    if (index < 0 || index >= values.size())
        return 0.0;
    return temperatureFromElement(*(values.constBegin() + index));
}

bool MatReading::readTemperatureValidity(const QJsonArray &ntc, int index,
                                         const QList<double> &temperatures)
{
    if (index >= 0 && index < ntc.size()) {
        const QJsonValueConstRef element = *(ntc.constBegin() + index);
        if (element.isObject()) {
            const QJsonValue valid = element.toObject().value(QLatin1StringView("valid"));
            if (valid.isBool())
                return valid.toBool();
            if (valid.isDouble())
                return valid.toDouble() != 0.0;
        }
    }
    // No usable flag: a sensor is taken as valid exactly when it reads above 0 (NaN does not).
    return index >= 0 && index < temperatures.size() && temperatures[index] > 0.0;
}

int MatReading::hotspotIndex() const
{
    if (m_pressures.isEmpty())
        return 0;
    int bestValue = m_pressures[0];
    int bestIndex = 0;
    for (qsizetype i = 1; i < m_pressures.size(); ++i) {
        if (m_pressures[i] > bestValue) {
            bestValue = m_pressures[i];
            bestIndex = static_cast<int>(i);
        }
    }
    return bestIndex;
}

int MatReading::maxPressure() const
{
    int best = 0;
    for (const int value : m_pressures)
        best = std::max(best, value);
    return best;
}

double MatReading::averagePressure() const
{
    if (m_pressures.isEmpty())
        return 0.0;
    long long sum = 0;
    for (const int value : m_pressures)
        sum += value;
    return static_cast<double>(sum) / static_cast<double>(m_pressures.size());
}

int MatReading::highPressurePointCount() const
{
    return static_cast<int>(std::count_if(m_pressures.cbegin(), m_pressures.cend(),
                                          [](int value) { return value > highPressureThreshold; }));
}

bool MatReading::hasAnyPressureSignal() const
{
    return maxPressure() > 0;
}

double MatReading::totalPressureSum() const
{
    double sum = 0.0;
    for (const int value : m_pressures)
        sum += value;
    return sum;
}

double MatReading::leftPressureSum() const
{
    return columnSum(leftFirstColumn, leftLastColumn);
}

double MatReading::rightPressureSum() const
{
    return columnSum(rightFirstColumn, rightLastColumn);
}

double MatReading::columnSum(int firstColumn, int lastColumn) const
{
    double sum = 0.0;
    for (int row = 0; row < rowCount; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const int index = row * columnCount + column;
            if (index < m_pressures.size())
                sum += m_pressures[index];
        }
    }
    return sum;
}

bool MatReading::isTemperatureSensorValid(int index) const
{
    return index >= 0 && index < m_ntcValid.size() && m_ntcValid[index];
}

int MatReading::validClinicalTemperatureSensorCount() const
{
    int count = 0;
    for (const int index : clinicalNtcIndexes) {
        if (isTemperatureSensorValid(index))
            ++count;
    }
    return count;
}

bool MatReading::hasAnyValidClinicalTemperature() const
{
    return validClinicalTemperatureSensorCount() > 0;
}

double MatReading::peakClinicalTemperature() const
{
    if (validClinicalTemperatureSensorCount() == 0)
        return 0.0;
    double peak = 0.0;
    for (const int index : clinicalNtcIndexes) {
        if (isTemperatureSensorValid(index) && index < m_temperatures.size())
            peak = std::max(peak, m_temperatures[index]);
    }
    return peak;
}

int MatReading::clinicalTemperatureAlertCount() const
{
    int count = 0;
    for (const int index : clinicalNtcIndexes) {
        if (isTemperatureSensorValid(index) && index < m_temperatures.size()
            && m_temperatures[index] >= temperatureAlertThreshold)
            ++count;
    }
    return count;
}

int MatReading::clinicalHyperemiaCount() const
{
    int count = 0;
    for (const int index : clinicalNtcIndexes) {
        if (isTemperatureSensorValid(index) && index < m_temperatures.size()
            && m_temperatures[index] > hyperemiaThreshold)
            ++count;
    }
    return count;
}
