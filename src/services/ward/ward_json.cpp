/*
 * Reads a JSON text into a flat list of tokens, and the protocol's timestamps into QDateTime. The
 * constructor drives the parse: parseValue picks a reader by the first byte and calls itself for
 * nested values, and they all move one shared position, m_at, forward while appending to m_tokens.
 * A container's token comes before those of its contents, and a key's token directly before its
 * value's, so the accessors find their way by index arithmetic and each token's next. Strings are
 * fully checked during the parse, which lets string() decode escapes later without error handling.
 */
#include "services/ward/ward_json.h"

#include <QStringView>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Unlike std::isdigit this ignores the locale and accepts a negative char, which a UTF-8 byte is
// where char is signed.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The length of the valid UTF-8 sequence starting at `at` (a byte >= 0x80), or 0. Overlong forms,
// surrogates and code points above U+10FFFF are invalid, as in any strict reader.
int utf8Length(const unsigned char *at, const unsigned char *end)
{
    // The lead byte fixes the length and the lowest code point that needs it. 0xC0 and 0xC1 could
    // only start overlong forms and 0xF5 upwards would pass U+10FFFF, so they fall through to 0,
    // as does a stray continuation byte.
    const unsigned char lead = *at;
    int length = 0;
    char32_t lowest = 0;
    char32_t point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
        point = lead & 0x07;
    } else {
        return 0;
    }
    // Checked before the loop, so that a sequence cut off by the end of the text is never read
    // past it.
    if (end - at < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((at[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 =
        // 0xE9.
        point = (point << 6) | (at[i] & 0x3F);
    }
    if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

// White space may surround the one value, but the text is valid only if the parse then stands
// exactly at its end. After a failure m_tokens may hold a partial list, so callers must start from
// root(), which gives none in that case.
WardJson::WardJson(QByteArrayView text)
    : m_text(text)
{
    skipSpace();
    if (!parseValue(0))
        return;
    skipSpace();
    m_valid = m_at == m_text.size();
}

void WardJson::skipSpace()
{
    while (m_at < m_text.size()) {
        const char c = m_text[m_at];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return;
        ++m_at;
    }
}

bool WardJson::parseValue(int depth)
{
    // The outermost value has depth 0, and scalars count too: 64 nested arrays pass if the
    // innermost is empty, but a number inside it would be at depth 64 and is refused. The limit
    // also bounds the recursion.
    if (m_at >= m_text.size() || depth >= maxDepth)
        return false;
    const char c = m_text[m_at];
    if (c == '"')
        return parseString();
    if (c == '-' || isDigit(c))
        return parseNumber();
    if (c == 't')
        return parseLiteral("true");
    if (c == 'f')
        return parseLiteral("false");
    if (c == 'n')
        return parseLiteral("null");
    if (c != '{' && c != '[')
        return false;

    const bool isObject = c == '{';
    const char close = isObject ? '}' : ']';
    // The index is kept, not a reference, because appending the contents can move the token
    // storage. The token goes in now to stand before its contents; its end, count and next are
    // filled in once they are known.
    const int self = int(m_tokens.size());
    Token token;
    token.kind = isObject ? Kind::object : Kind::array;
    token.begin = quint32(m_at);
    m_tokens.append(token);
    ++m_at;
    skipSpace();
    quint32 count = 0;
    if (m_at < m_text.size() && m_text[m_at] == close) {
        ++m_at;
    } else {
        for (;;) {
            if (isObject) {
                // A key becomes an ordinary string token. This test also refuses a comma before
                // the closing brace, since a quote must follow each comma in an object.
                if (m_at >= m_text.size() || m_text[m_at] != '"' || !parseString())
                    return false;
                skipSpace();
                if (m_at >= m_text.size() || m_text[m_at] != ':')
                    return false;
                ++m_at;
                skipSpace();
            }
            // In an array, the same trailing comma fails here: parseValue meets ']' and accepts no
            // value that starts with it.
            if (!parseValue(depth + 1))
                return false;
            ++count;
            skipSpace();
            if (m_at >= m_text.size())
                return false;
            const char separator = m_text[m_at++];
            if (separator == close)
                break;
            if (separator != ',')
                return false;
            skipSpace();
        }
    }
    // With the contents read, the list's size is the index just past them. For {"a":[1,2]} the
    // tokens are object 0, key 1, array 2 and numbers 3 and 4, so both containers get next 5,
    // while count is 1 for the object and 2 for the array.
    Token &done = m_tokens[self];
    done.end = quint32(m_at);
    done.count = count;
    done.next = quint32(m_tokens.size());
    // The duplicate check walks the object through its count and the next of its values, so it has
    // to come after those are set.
    return !isObject || !hasDuplicateKeys(self);
}

bool WardJson::parseString()
{
    Token token;
    token.kind = Kind::string;
    ++m_at; // the opening quote
    token.begin = quint32(m_at);
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_text.data());
    const auto *end = bytes + m_text.size();
    for (;;) {
        if (m_at >= m_text.size())
            return false;
        const unsigned char c = bytes[m_at];
        if (c == '"')
            break;
        // JSON allows control characters in a string only as escapes, so a raw line break or tab
        // refuses the text.
        if (c < 0x20)
            return false;
        if (c == '\\') {
            token.escaped = true;
            if (m_at + 1 >= m_text.size())
                return false;
            const char escape = char(bytes[m_at + 1]);
            if (escape == 'u') {
                // Checked here (four hex digits, surrogates in pairs) so that decoding later
                // cannot fail.
                const auto unit = [&](qsizetype at) -> int {
                    if (at + 6 > m_text.size() || bytes[at] != '\\' || bytes[at + 1] != 'u')
                        return -1;
                    int value = 0;
                    for (qsizetype i = at + 2; i < at + 6; ++i) {
                        const int digit = hexValue(char(bytes[i]));
                        if (digit < 0)
                            return -1;
                        value = value * 16 + digit;
                    }
                    return value;
                };
                const int first = unit(m_at);
                if (first < 0 || (first >= 0xDC00 && first <= 0xDFFF))
                    return false;
                if (first >= 0xD800 && first <= 0xDBFF) {
                    const int second = unit(m_at + 6);
                    if (second < 0xDC00 || second > 0xDFFF)
                        return false;
                    m_at += 12;
                } else {
                    m_at += 6;
                }
                continue;
            }
            if (escape != '"' && escape != '\\' && escape != '/' && escape != 'b' && escape != 'f'
                && escape != 'n' && escape != 'r' && escape != 't')
                return false;
            m_at += 2;
            continue;
        }
        if (c >= 0x80) {
            // Stepping over the whole sequence keeps its continuation bytes from being taken for
            // the start of another one.
            const int length = utf8Length(bytes + m_at, end);
            if (length == 0)
                return false;
            m_at += length;
            continue;
        }
        ++m_at;
    }
    token.end = quint32(m_at);
    ++m_at; // the closing quote
    // The token is not yet in the list, so its own index is the current size and the value after
    // it is one further.
    token.next = quint32(m_tokens.size() + 1);
    m_tokens.append(token);
    return true;
}

bool WardJson::parseNumber()
{
    // JSON's grammar exactly: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    const qsizetype start = m_at;
    const auto digits = [this] {
        const qsizetype from = m_at;
        while (m_at < m_text.size() && isDigit(m_text[m_at]))
            ++m_at;
        return m_at - from;
    };
    if (m_text[m_at] == '-')
        ++m_at;
    if (m_at >= m_text.size())
        return false;
    // A leading zero stands alone. In 01 the token ends after the 0, and the 1 is then refused by
    // the container, which expects a separator, or by the constructor, which expects the end of
    // the text.
    if (m_text[m_at] == '0')
        ++m_at;
    else if (digits() == 0)
        return false;
    if (m_at < m_text.size() && m_text[m_at] == '.') {
        ++m_at;
        if (digits() == 0)
            return false;
    }
    if (m_at < m_text.size() && (m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
        ++m_at;
        if (m_at < m_text.size() && (m_text[m_at] == '+' || m_text[m_at] == '-'))
            ++m_at;
        if (digits() == 0)
            return false;
    }
    Token token;
    token.kind = Kind::number;
    token.begin = quint32(start);
    token.end = quint32(m_at);
    const char *first = m_text.data() + start;
    const char *last = m_text.data() + m_at;
    // std::from_chars reads a range that needs no terminator and uses '.' whatever the locale, so
    // the bytes can be converted where they lie.
    const auto result = std::from_chars(first, last, token.number);
    // Out of range either way (too large, or so small it would read as zero) is refused.
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(token.number))
        return false;
    token.next = quint32(m_tokens.size() + 1);
    m_tokens.append(token);
    return true;
}

// The length is compared first so that the view stays within the text. Only the word itself is
// matched: in nullx the x is left for the caller, which refuses it.
bool WardJson::parseLiteral(std::string_view word)
{
    if (m_text.size() - m_at < qsizetype(word.size())
        || std::string_view(m_text.data() + m_at, word.size()) != word)
        return false;
    Token token;
    token.begin = quint32(m_at);
    m_at += qsizetype(word.size());
    token.end = quint32(m_at);
    token.kind = word == "null" ? Kind::null : Kind::boolean;
    token.boolean = word == "true";
    token.next = quint32(m_tokens.size() + 1);
    m_tokens.append(token);
    return true;
}

// The view points into the caller's bytes and leaves escapes as written, so it equals the string's
// text only when the token is not escaped.
std::string_view WardJson::text(const Token &token) const
{
    return std::string_view(m_text.data() + token.begin, token.end - token.begin);
}

// A key's value is the token after it, so after(key + 1) is the next key however much the value
// contains. The last step may give an index past the list, but the count ends the loop before it
// is used.
bool WardJson::hasDuplicateKeys(int object) const
{
    const int count = this->count(object);
    if (count < 2)
        return false;
    // The keys as text (decoded where escaped: "a" and "\u0061" are one key).
    bool escaped = false;
    for (int key = first(object), i = 0; i < count; key = after(key + 1), ++i)
        escaped = escaped || m_tokens[key].escaped;
    // At the limit of 32 keys this makes at most 496 comparisons; larger objects are sorted
    // instead, so that the cost does not grow with the square of the count.
    if (!escaped && count <= 32) {
        // A message's objects are small: compared pairwise, without allocating.
        for (int a = first(object), i = 0; i < count; a = after(a + 1), ++i)
            for (int b = after(a + 1), j = i + 1; j < count; b = after(b + 1), ++j)
                if (text(m_tokens[a]) == text(m_tokens[b]))
                    return true;
        return false;
    }
    std::vector<std::string> decoded;
    std::vector<std::string_view> keys;
    keys.reserve(std::size_t(count));
    if (escaped) {
        decoded.reserve(std::size_t(count));
        for (int key = first(object), i = 0; i < count; key = after(key + 1), ++i)
            decoded.push_back(string(key).toStdString());
        // The views are taken only once every key is decoded, since they point into the strings
        // held by decoded and must not see them move.
        keys.assign(decoded.begin(), decoded.end());
    } else {
        for (int key = first(object), i = 0; i < count; key = after(key + 1), ++i)
            keys.push_back(text(m_tokens[key]));
    }
    // Sorting brings equal keys next to each other, so one pass over neighbours finds a repeat.
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

// The kind is not checked, so the caller must pass a string or a key. Escaped text is rebuilt as
// UTF-8 in a buffer and converted once at the end; the source length is reserved because no escape
// decodes to more bytes than it takes.
QString WardJson::string(int value) const
{
    const Token &token = m_tokens[value];
    if (!token.escaped)
        return QString::fromUtf8(m_text.data() + token.begin, token.end - token.begin);
    std::string plain;
    plain.reserve(token.end - token.begin);
    const char *at = m_text.data() + token.begin;
    const char *end = m_text.data() + token.end;
    const auto unit = [](const char *from) {
        int value = 0;
        for (int i = 2; i < 6; ++i)
            value = value * 16 + hexValue(from[i]);
        return char32_t(value);
    };
    const auto append = [&plain](char32_t point) {
        if (point < 0x80) {
            plain += char(point);
        } else if (point < 0x800) {
            plain += char(0xC0 | (point >> 6));
            plain += char(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            plain += char(0xE0 | (point >> 12));
            plain += char(0x80 | ((point >> 6) & 0x3F));
            plain += char(0x80 | (point & 0x3F));
        } else {
            plain += char(0xF0 | (point >> 18));
            plain += char(0x80 | ((point >> 12) & 0x3F));
            plain += char(0x80 | ((point >> 6) & 0x3F));
            plain += char(0x80 | (point & 0x3F));
        }
    };
    while (at < end) {
        if (*at != '\\') {
            plain += *at++;
            continue;
        }
        switch (at[1]) {
        case 'b':
            plain += '\b';
            break;
        case 'f':
            plain += '\f';
            break;
        case 'n':
            plain += '\n';
            break;
        case 'r':
            plain += '\r';
            break;
        case 't':
            plain += '\t';
            break;
        case 'u': {
            // Checked while reading: four hex digits, surrogates in pairs.
            char32_t point = unit(at);
            if (point >= 0xD800 && point <= 0xDBFF) {
                point = 0x10000 + ((point - 0xD800) << 10) + (unit(at + 6) - 0xDC00);
                at += 6;
            }
            append(point);
            at += 6;
            continue;
        }
        default: // '"', '\\', '/'
            plain += at[1];
            break;
        }
        at += 2;
    }
    return QString::fromStdString(plain);
}

// An empty result means either another kind of value or an escaped string, so a caller that must
// tell them apart looks at kind().
std::optional<std::string_view> WardJson::plainString(int value) const
{
    const Token &token = m_tokens[value];
    if (token.kind != Kind::string || token.escaped)
        return std::nullopt;
    return text(token);
}

bool WardJson::keyEquals(int key, std::string_view name) const
{
    const Token &token = m_tokens[key];
    if (!token.escaped)
        return text(token) == name;
    return string(key) == QString::fromUtf8(name.data(), qsizetype(name.size()));
}

// The search starts at the cursor and wraps round to the first key, trying each key at most once,
// so members in any order are found. In {"a":1,"b":2} finding "a" returns 2 and leaves the cursor
// at 3, where "b" matches at once. A miss leaves the cursor alone. Keep one cursor per object, as
// its value is a token index inside that object.
int WardJson::member(int object, std::string_view key, int &cursor) const
{
    if (object == none || m_tokens[object].kind != Kind::object)
        return none;
    const int count = this->count(object);
    const int end = after(object);
    int at = cursor == none || cursor >= end ? first(object) : cursor;
    for (int i = 0; i < count; ++i) {
        if (at >= end)
            at = first(object);
        const int value = at + 1;
        const int next = after(value);
        if (keyEquals(at, key)) {
            cursor = next;
            return value;
        }
        at = next;
    }
    return none;
}

namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
qint64 daysFromCivil(int year, unsigned month, unsigned day)
{
    // Years are counted from March, so that the leap day falls at the end of the year and the
    // month formula need not know of it.
    year -= month <= 2;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = unsigned(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years, or 146097 days. For 1970-01-01 the year becomes 1969, giving era 4,
    // year of era 369, day of year 306 and day of era 135080; 584388 + 135080 - 719468 is 0.
    return era * 146097 + qint64(dayOfEra) - 719468;
}

// The month must be 1 to 12, as it indexes the table.
int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

} // namespace

QDateTime wardParseTime(std::string_view text)
{
    // "YYYY-MM-DDTHH:MM:SS.mmm+HH:MM", every figure where it belongs and in range; anything else
    // (another form of ISO 8601, a leap second, "Z") is QDateTime's to decide.
    static constexpr std::string_view shape = "0000-00-00T00:00:00.000+00:00";
    // The length is settled first, so the loop can index text and shape together.
    bool ours = text.size() == shape.size();
    for (std::size_t i = 0; ours && i < shape.size(); ++i) {
        if (shape[i] == '0')
            ours = isDigit(text[i]);
        else if (shape[i] == '+')
            ours = text[i] == '+' || text[i] == '-';
        else
            ours = text[i] == shape[i];
    }
    if (ours) {
        const auto figure = [&text](std::size_t at, std::size_t length) {
            int value = 0;
            for (std::size_t i = at; i < at + length; ++i)
                value = value * 10 + (text[i] - '0');
            return value;
        };
        const int year = figure(0, 4);
        const int month = figure(5, 2);
        const int day = figure(8, 2);
        const int hour = figure(11, 2);
        const int minute = figure(14, 2);
        const int second = figure(17, 2);
        const int millisecond = figure(20, 3);
        const int offsetHours = figure(24, 2);
        const int offsetMinutes = figure(27, 2);
        // The month is tested before daysInMonth is called with it. Figures out of range, such as
        // 30 February, are not refused here but fall through to QDateTime.
        if (year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month)
            && hour <= 23 && minute <= 59 && second <= 59 && offsetMinutes <= 59
            && offsetHours * 60 + offsetMinutes <= 14 * 60) {
            // The sign covers hours and minutes alike: -03:30 is -(10800 + 1800) = -12600 seconds.
            const int offset
                = (text[23] == '-' ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60);
            const qint64 local = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400
                                 + hour * 3600 + minute * 60 + second;
            // Subtracting the offset turns local time into UTC: 09:00:00.250+01:00 is the instant
            // 08:00:00.250 UTC, and the result keeps the offset of 3600 for display.
            return QDateTime::fromMSecsSinceEpoch((local - offset) * 1000 + millisecond,
                                                  Qt::OffsetFromUTC, offset);
        }
    }
    return QDateTime::fromString(QString::fromUtf8(text.data(), qsizetype(text.size())),
                                 Qt::ISODateWithMs);
}
