#pragma once

// The byte-level steps of reading JSON text in place, shared by the readers
// that take the common shapes straight from stored text (the records' lists
// of maps and of texts, a sale's lines for the period figures). Each step
// moves the cursor past what it takes; a step that fails may leave it
// anywhere, as its caller gives the text up then. Inline, so each reader's
// loops stay as tight as when it wrote them itself.

#include <QByteArrayView>

namespace jsonscan {

// A hexadecimal digit's value, or -1.
inline int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct Cursor
{
    const char *at;
    const char *end;

    explicit Cursor(QByteArrayView text) : at(text.data()), end(text.data() + text.size()) {}

    bool atEnd() const { return at == end; }

    void skipSpace()
    {
        while (at < end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t'))
            ++at;
    }

    bool take(char c)
    {
        if (at < end && *at == c) {
            ++at;
            return true;
        }
        return false;
    }

    bool takeWord(QByteArrayView word)
    {
        if (end - at < word.size() || QByteArrayView(at, word.size()) != word)
            return false;
        at += word.size();
        return true;
    }

    // Inside a string: past the bytes that stand for themselves, up to its
    // closing quote, a backslash, a control character (which JSON refuses
    // there) or the end.
    void skipPlain()
    {
        while (at < end && *at != '"' && *at != '\\' && static_cast<unsigned char>(*at) >= 0x20)
            ++at;
    }

    // A number of JSON's grammar, -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?;
    // `whole` when it has neither a fraction nor an exponent.
    bool number(bool *whole)
    {
        take('-');
        if (take('0')) {
            if (at < end && isDigit(*at))
                return false;
        } else if (!digits()) {
            return false;
        }
        *whole = true;
        if (take('.')) {
            *whole = false;
            if (!digits())
                return false;
        }
        if (at < end && (*at == 'e' || *at == 'E')) {
            *whole = false;
            ++at;
            if (!take('+'))
                take('-');
            if (!digits())
                return false;
        }
        return true;
    }

    // An escape after its backslash: the character it stands for, a \u
    // escape's UTF-16 unit as written (pairing the halves of a pair is the
    // caller's); false for anything JSON does not allow there.
    bool escape(char16_t *unit)
    {
        if (at == end)
            return false;
        switch (*at++) {
        case '"': *unit = u'"'; return true;
        case '\\': *unit = u'\\'; return true;
        case '/': *unit = u'/'; return true;
        case 'b': *unit = u'\b'; return true;
        case 'f': *unit = u'\f'; return true;
        case 'n': *unit = u'\n'; return true;
        case 'r': *unit = u'\r'; return true;
        case 't': *unit = u'\t'; return true;
        case 'u': return hexUnit(unit);
        default: return false;
        }
    }

    // Four hexadecimal digits, as one UTF-16 unit.
    bool hexUnit(char16_t *unit)
    {
        if (end - at < 4)
            return false;
        char16_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigit(at[i]);
            if (digit < 0)
                return false;
            value = char16_t(value * 16 + digit);
        }
        at += 4;
        *unit = value;
        return true;
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    bool digits()
    {
        const char *from = at;
        while (at < end && isDigit(*at))
            ++at;
        return at > from;
    }
};

} // namespace jsonscan
