#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QVarLengthArray>

#include <optional>
#include <string_view>

// A JSON text read in place, for the messages a station receives several hundred times a second:
// one pass checks the whole text and lists its values as tokens over the bytes (no copies, no
// allocation for a message of usual size); a string is decoded only when a field is read. A
// general document (QJsonDocument) builds a tree of values and then copies every string out of
// it, which costs more than decoding the device frame the message came from.
//
// What it refuses, the whole text at once: anything that is not JSON (truncated, garbage after
// the value, a control character or invalid UTF-8 in a string, a lone surrogate in an escape,
// numbers JSON does not allow such as 01, .5, NaN), a number outside a double's range (1e400, and
// 1e-400, which would silently read as 0), nesting deeper than maxDepth, and an object that has
// one key twice: readers disagree on which of the two counts, so a message that says two things
// of one field says nothing.
class WardJson final
{
public:
    enum class Kind : quint8 { null, boolean, number, string, object, array };
    static constexpr int maxDepth = 64;
    // The index of no value (a field that is absent).
    static constexpr int none = -1;

    // Reads `text` in place: the bytes must outlive the reader.
    explicit WardJson(QByteArrayView text);
    Q_DISABLE_COPY_MOVE(WardJson)

    bool isValid() const { return m_valid; }
    // The outermost value; none when the text is not valid.
    int root() const { return m_valid ? 0 : none; }

    Kind kind(int value) const { return m_tokens[value].kind; }
    bool boolean(int value) const { return m_tokens[value].boolean; }
    double number(int value) const { return m_tokens[value].number; }
    // An object's members or an array's elements.
    int count(int value) const { return int(m_tokens[value].count); }
    // The first element of an array (or the first key of an object), and the value after one
    // (skipping whatever it contains).
    int first(int value) const { return value + 1; }
    int after(int value) const { return int(m_tokens[value].next); }
    // A string's text, escapes decoded.
    QString string(int value) const;
    // A string's bytes when it has no escape (the text as it is); none otherwise.
    std::optional<std::string_view> plainString(int value) const;

    // The value of an object's member `key`, or none. `cursor` (start at none) remembers where the
    // last member was found: a message's fields are read in the order they are written, so each
    // is usually the next one.
    int member(int object, std::string_view key, int &cursor) const;

private:
    struct Token
    {
        double number = 0;
        quint32 begin = 0; // a string: its first byte inside the quotes
        quint32 end = 0;
        quint32 next = 0;
        quint32 count = 0;
        Kind kind = Kind::null;
        bool boolean = false;
        bool escaped = false;
    };

    bool parseValue(int depth);
    bool parseString();
    bool parseNumber();
    bool parseLiteral(std::string_view word);
    bool hasDuplicateKeys(int object) const;
    bool keyEquals(int key, std::string_view text) const;
    void skipSpace();
    std::string_view text(const Token &token) const;

    QByteArrayView m_text;
    qsizetype m_at = 0;
    QVarLengthArray<Token, 128> m_tokens;
    bool m_valid = false;
};

// A time of the protocol: "2026-01-01T09:00:00.250+01:00". The form the bedside writes is read
// by hand; any other form goes to QDateTime's ISO reader, which decides as it always did. Invalid
// when neither reads it.
QDateTime wardParseTime(std::string_view text);
