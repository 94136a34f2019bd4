#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>

#include <utility>

// JSON written for people to read and diff: members in the order given (a
// reader's object sorts them), four spaces of indent, short number lists on
// one line, long lists one item per line. Used for profiles and journal
// entries; reading goes through QJsonDocument.
namespace JsonText {

// One value as written.
class Value
{
public:
    static Value string(const QString &text);
    static Value number(qint64 number);
    // A number written with exactly `decimals` decimals (3.0, 2.5).
    static Value decimal(double number, int decimals);
    static Value boolean(bool value);
    // Whole numbers on one line: [0, 20, 250].
    static Value numbers(const QList<int> &numbers);
    // Strings, one per line.
    static Value strings(const QStringList &items);
    static Value object(QList<std::pair<QString, Value>> members);

    // The value's text at nesting depth `depth` (the depth of its opening line).
    QByteArray text(int depth = 0) const;

    // Appends a member to an object value.
    void append(const QString &key, const Value &value);

private:
    enum class Kind { Scalar, Lines, Object };
    Kind m_kind = Kind::Scalar;
    QByteArray m_scalar;
    QByteArrayList m_lines;
    QList<std::pair<QString, Value>> m_members;
};

} // namespace JsonText
