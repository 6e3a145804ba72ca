#include "core/utils/formatters.h"

#include <QDateTime>
#include <QLatin1StringView>
#include <QTime>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace {

const QString degreeSuffix = QStringLiteral(" \u00B0C");

// Rounds the non-negative decimal spelling `digits` ("37.25", "0.05", "12") to one decimal, halves
// up, and returns it with exactly one decimal.
std::string roundToOneDecimal(std::string_view digits)
{
    const size_t point = digits.find('.');
    std::string integerPart(digits.substr(0, point));
    const std::string_view fraction
            = point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    // The kept digits, integer part and first decimal together, so the carry can run through both.
    std::string kept = integerPart + (fraction.empty() ? '0' : fraction[0]);
    if (fraction.size() > 1 && fraction[1] >= '5') {
        int position = static_cast<int>(kept.size()) - 1;
        while (position >= 0 && kept[position] == '9') {
            kept[position] = '0';
            --position;
        }
        if (position >= 0)
            ++kept[position];
        else
            kept.insert(kept.begin(), '1');
    }
    kept.insert(kept.end() - 1, '.');
    return kept;
}

} // namespace

QString formatTemperature(double celsius)
{
    if (std::isnan(celsius))
        return QStringLiteral("--") + degreeSuffix;
    if (std::isinf(celsius))
        return (celsius < 0 ? QStringLiteral("-\u221E") : QStringLiteral("\u221E")) + degreeSuffix;

    // The shortest fixed-notation spelling that reads back as the same double. A double has at
    // most 309 integer digits and its shortest fixed spelling at most about 330 characters.
    std::array<char, 512> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                            std::fabs(celsius), std::chars_format::fixed);
    if (error != std::errc())
        return QStringLiteral("--") + degreeSuffix;
    const std::string rounded = roundToOneDecimal(std::string_view(buffer.data(), end));
    QString result;
    result.reserve(static_cast<qsizetype>(rounded.size()) + 4);
    if (celsius < 0)
        result.append(QLatin1Char('-'));
    result.append(QLatin1StringView(rounded.data(), static_cast<qsizetype>(rounded.size())));
    result.append(degreeSuffix);
    return result;
}

QString formatTime(Timestamp timestamp)
{
    // Whole seconds, rounded down (also before 1970), then the local time zone of that instant.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(timestamp);
    const QTime time
            = QDateTime::fromSecsSinceEpoch(seconds.time_since_epoch().count(), Qt::LocalTime)
                      .time();
    return QStringLiteral("%1:%2:%3")
            .arg(time.hour(), 2, 10, QLatin1Char('0'))
            .arg(time.minute(), 2, 10, QLatin1Char('0'))
            .arg(time.second(), 2, 10, QLatin1Char('0'));
}

QString mockModeKey(const QString &name)
{
    static const std::array<std::pair<QLatin1StringView, QLatin1StringView>, 6> keys = {{
            {QLatin1StringView("empty"), QLatin1StringView("mock_empty")},
            {QLatin1StringView("supine"), QLatin1StringView("mock_supine")},
            {QLatin1StringView("left"), QLatin1StringView("mock_left")},
            {QLatin1StringView("right"), QLatin1StringView("mock_right")},
            {QLatin1StringView("hotspot"), QLatin1StringView("mock_hotspot")},
            {QLatin1StringView("rolling"), QLatin1StringView("mock_rolling")},
    }};
    for (const auto &[scenario, key] : keys) {
        if (name == scenario)
            return key;
    }
    return name;
}
