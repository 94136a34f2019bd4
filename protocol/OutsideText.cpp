#include "OutsideText.h"

namespace OutsideText {

namespace {

const QChar Ellipsis(0x2026);

bool isDirectionMark(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

QString hex(uint value, int digits)
{
    return QString::number(value, 16).rightJustified(digits, QLatin1Char('0'));
}

// How one character (or surrogate pair) at `i` is written; `length` is set
// to the number of QChars it takes in `text`.
QString piece(const QString &text, qsizetype i, Backslash backslash, qsizetype *length)
{
    *length = 1;
    const char16_t c = text.at(i).unicode();
    switch (c) {
    case u'\n':
        return QStringLiteral("\\n");
    case u'\r':
        return QStringLiteral("\\r");
    case u'\t':
        return QStringLiteral("\\t");
    case u'\\':
        return backslash == Backslash::Doubled ? QStringLiteral("\\\\") : QStringLiteral("\\");
    default:
        break;
    }
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return QStringLiteral("\\x") + hex(c, 2);
    if (isDirectionMark(c))
        return QStringLiteral("\\u") + hex(c, 4);
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *length = 2;
        return text.mid(i, 2);
    }
    if (QChar::isSurrogate(c))
        return QStringLiteral("\\u") + hex(c, 4);
    return QString(QChar(c));
}

} // namespace

QString shown(const QString &text, qsizetype maxLength, Backslash backslash)
{
    QString out;
    out.reserve(qMin(text.size(), maxLength) + 1);
    // Where the text would be cut if it turns out too long: the last piece
    // that leaves room for the ellipsis.
    qsizetype cut = 0;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = 0;
        const QString next = piece(text, i, backslash, &length);
        if (out.size() + next.size() > maxLength) {
            out.truncate(cut);
            return out + Ellipsis;
        }
        out += next;
        if (out.size() < maxLength)
            cut = out.size();
        i += length;
    }
    return out;
}

} // namespace OutsideText
