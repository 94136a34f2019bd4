/*
 * Builds JSON text by hand from a small tree of values. The factories turn scalars and number
 * lists into their final bytes at once, so text() only has to lay out string lists and objects,
 * calling itself for each member one level deeper. Strings and keys alike pass through quoted(),
 * which leaves the escaping to QJsonDocument.
 */
#include "JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace JsonText {

namespace {

constexpr int IndentWidth = 4;

QByteArray indent(int depth)
{
    return QByteArray(qsizetype(depth) * IndentWidth, ' ');
}

// The JSON text of one string, quoted and escaped as QJsonDocument does it.
QByteArray quoted(const QString &text)
{
    // A JSON document here needs an array or object at its root, so the string travels in a
    // one-element array whose brackets are then cut off.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2); // without the [ and ]
}

} // namespace

Value Value::string(const QString &text)
{
    Value v;
    v.m_scalar = quoted(text);
    return v;
}

Value Value::number(qint64 number)
{
    Value v;
    v.m_scalar = QByteArray::number(number);
    return v;
}

Value Value::decimal(double number, int decimals)
{
    Value v;
    v.m_scalar = QByteArray::number(number, 'f', decimals);
    return v;
}

Value Value::boolean(bool value)
{
    Value v;
    v.m_scalar = value ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    return v;
}

Value Value::numbers(const QList<int> &numbers)
{
    QByteArrayList items;
    for (const int n : numbers)
        items.append(QByteArray::number(n));
    Value v;
    // Joined now and kept as a scalar, the list stays on one line at any depth; an empty one gives
    // [].
    v.m_scalar = '[' + items.join(", ") + ']';
    return v;
}

Value Value::strings(const QStringList &items)
{
    Value v;
    v.m_kind = Kind::Lines;
    for (const QString &item : items)
        v.m_lines.append(quoted(item));
    return v;
}

Value Value::object(QList<std::pair<QString, Value>> members)
{
    Value v;
    v.m_kind = Kind::Object;
    v.m_members = std::move(members);
    return v;
}

void Value::append(const QString &key, const Value &value)
{
    // Checked in debug builds only. On a value of another kind the member would be stored, but
    // text() would not write it.
    Q_ASSERT(m_kind == Kind::Object);
    m_members.append({key, value});
}

QByteArray Value::text(int depth) const
{
    switch (m_kind) {
    case Kind::Scalar:
        return m_scalar;
    case Kind::Lines: {
        if (m_lines.isEmpty())
            return QByteArrayLiteral("[]");
        QByteArray out = "[\n";
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            out += indent(depth + 1) + m_lines.at(i);
            out += i + 1 < m_lines.size() ? ",\n" : "\n";
        }
        return out + indent(depth) + ']';
    }
    case Kind::Object: {
        if (m_members.isEmpty())
            return QByteArrayLiteral("{}");
        QByteArray out = "{\n";
        for (qsizetype i = 0; i < m_members.size(); ++i) {
            const auto &[key, value] = m_members.at(i);
            // The value opens on its key's line, so it gets that line's depth: from depth 0, keys
            // are indented by 4 spaces, a nested object's keys by 8 and its closing brace by 4.
            out += indent(depth + 1) + quoted(key) + ": " + value.text(depth + 1);
            out += i + 1 < m_members.size() ? ",\n" : "\n";
        }
        return out + indent(depth) + '}';
    }
    }
    return {};
}

} // namespace JsonText
