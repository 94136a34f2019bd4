#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

// Outside text (a file name, a device's name, a module's bytes, a command
// line) reaches a message one way: through OutsideText::shown(), which
// writes its control characters and direction marks visibly. This test reads
// the sources of the units that build such messages and finds every text
// that quotes a value (« %1 », or "« " + value) where that value is not
// written through OutsideText::shown(). A value that is no outside text (a
// table entry, a command's own name) is listed below with why.
namespace {

// The folders read, from the top of the sources.
const QStringList Folders{QStringLiteral("cli"), QStringLiteral("modules"),
                          QStringLiteral("signal"), QStringLiteral("audio")};

struct Allowed
{
    const char *file;     // from the top of the sources
    const char *argument; // the expression given for the quoted value, as written
    const char *why;
};

// Every entry must still be needed: one that no longer matches fails the
// test, so that the list never hides a later change.
const Allowed AllowedValues[] = {
    {"cli/SendCommand.cpp", "name", "« entrée standard », kesta-cli's own words"},
    {"cli/Values.cpp", "text", "shown(char32_t): one printable character, checked there"},
    {"modules/ListenWindow.cpp", "page", "an entry of the KESTA23 table"},
    {"modules/ListenWindow.cpp", "name",
     "the recording's path, through OutsideText::shown() once where it is named"},
    // What the decoder heard is made of the Morse table's characters and the
    // unnamed codes' dots and dashes; what is expected, of the characters a
    // keyer accepts (Keyer::keyedText).
    {"signal/Verdict.cpp", "difference.heard", "decoded Morse: the table's characters only"},
    {"signal/Verdict.cpp", "difference.expected", "the keyed text: a keyer's characters only"},
    {"signal/Verdict.cpp", "shown", "decoded Morse, unnamed codes written as their marks"},
    {"signal/Verdict.cpp", "heard", "decoded Morse: the table's characters only"},
};

// The string literals of `code`, each with where it starts and ends; the
// comments are blanked first (same length, so offsets hold).
QString withoutComments(const QString &code)
{
    QString out = code;
    bool inString = false;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (inString) {
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                inString = false;
            continue;
        }
        if (c == QLatin1Char('"') && (i == 0 || out.at(i - 1) != QLatin1Char('\''))) {
            inString = true;
        } else if (out.mid(i, 2) == QLatin1String("//")) {
            while (i < out.size() && out.at(i) != QLatin1Char('\n'))
                out[i++] = QLatin1Char(' ');
        }
    }
    return out;
}

// The end of the string literal that starts at `at` (the opening quote).
qsizetype literalEnd(const QString &code, qsizetype at)
{
    for (qsizetype i = at + 1; i < code.size(); ++i) {
        if (code.at(i) == QLatin1Char('\\'))
            ++i;
        else if (code.at(i) == QLatin1Char('"'))
            return i + 1;
    }
    return code.size();
}

qsizetype skipSpace(const QString &code, qsizetype i)
{
    while (i < code.size() && code.at(i).isSpace())
        ++i;
    return i;
}

// The arguments of the call whose '(' is at `open`, split at its own
// commas, and where the call ends.
QStringList arguments(const QString &code, qsizetype open, qsizetype *end)
{
    QStringList out;
    int depth = 0;
    qsizetype start = open + 1;
    for (qsizetype i = open; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"')) {
            i = literalEnd(code, i) - 1;
        } else if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            if (--depth == 0) {
                out << code.mid(start, i - start).simplified();
                *end = i + 1;
                return out;
            }
        } else if (c == QLatin1Char(',') && depth == 1) {
            out << code.mid(start, i - start).simplified();
            start = i + 1;
        }
    }
    *end = code.size();
    return out;
}

// The values given, in order, to the text whose literal(s) end at `from`:
// the arguments of each .arg() chained to it (QString::arg fills %1, %2...
// in that order), past the closing parenthesis of a tr() or QStringLiteral()
// around the text.
QStringList argValues(const QString &code, qsizetype from, bool wrapped)
{
    QStringList values;
    qsizetype i = skipSpace(code, from);
    if (wrapped && i < code.size() && code.at(i) == QLatin1Char(')'))
        i = skipSpace(code, i + 1);
    static const QRegularExpression arg(QStringLiteral("^\\.\\s*arg\\s*\\("));
    for (;;) {
        const QRegularExpressionMatch m = arg.match(code.mid(i, 40));
        if (!m.hasMatch())
            return values;
        qsizetype end = 0;
        values << arguments(code, i + m.capturedLength() - 1, &end);
        i = skipSpace(code, end);
    }
}

struct Finding
{
    QString file;
    int line;
    QString argument;
};

} // namespace

class tst_OutsideTextUse : public QObject
{
    Q_OBJECT

private slots:
    void quotedValuesAreEscaped()
    {
        const QDir top(QStringLiteral(KESTA_SOURCE_DIR));
        QList<Finding> unescaped;
        QSet<QString> used;
        int quoted = 0;
        static const QRegularExpression placeholder(QStringLiteral("« *%(\\d)"));
        static const QRegularExpression wrapper(QStringLiteral("(tr|QStringLiteral)\\s*\\(\\s*$"));
        for (const QString &folder : Folders) {
            QDirIterator files(top.filePath(folder), {"*.cpp", "*.h"}, QDir::Files,
                               QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString path = files.next();
                const QString name = top.relativeFilePath(path);
                QFile file(path);
                QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
                const QString code = withoutComments(QString::fromUtf8(file.readAll()));
                const auto check = [&](qsizetype at, const QString &argument) {
                    ++quoted;
                    if (argument.startsWith(QLatin1String("OutsideText::shown(")))
                        return;
                    for (const Allowed &allowed : AllowedValues) {
                        if (name == QLatin1String(allowed.file) &&
                            argument == QLatin1String(allowed.argument)) {
                            used.insert(name + QLatin1Char('|') + argument);
                            return;
                        }
                    }
                    unescaped.append({name, int(code.left(at).count(QLatin1Char('\n'))) + 1,
                                      argument.isEmpty() ? QStringLiteral("(no .arg)") : argument});
                };
                for (qsizetype at = code.indexOf(QLatin1Char('"')); at >= 0;) {
                    // A text, maybe in several adjacent literals.
                    const qsizetype start = at;
                    qsizetype end = literalEnd(code, at);
                    const auto next = [&](qsizetype from) {
                        const qsizetype i = skipSpace(code, from);
                        return i < code.size() ? code.at(i) : QChar();
                    };
                    while (next(end) == QLatin1Char('"'))
                        end = literalEnd(code, skipSpace(code, end));
                    const QString text = code.mid(start, end - start);
                    // "« " + value
                    if (text.endsWith(QStringLiteral("« \"")) && next(end) == QLatin1Char('+')) {
                        const qsizetype value = skipSpace(code, skipSpace(code, end) + 1);
                        static const QRegularExpression operand(
                            QStringLiteral("^[^;+]*?(?=\\s*[+;)])"));
                        check(start, operand.match(code.mid(value, 200)).captured(0).trimmed());
                    }
                    QList<int> numbers;
                    for (const QRegularExpressionMatch &m : placeholder.globalMatch(text))
                        numbers << m.captured(1).toInt();
                    if (!numbers.isEmpty()) {
                        const bool wrapped = wrapper.match(code.left(start)).hasMatch();
                        const QStringList values = argValues(code, end, wrapped);
                        for (const int n : std::as_const(numbers))
                            check(start, values.value(n - 1));
                    }
                    at = code.indexOf(QLatin1Char('"'), end);
                }
            }
        }
        // The scan finds what it looks for: the sources quote many values.
        QVERIFY2(quoted > 0, "no quoted value found: is the source folder right?");
        QStringList report;
        for (const Finding &f : std::as_const(unescaped))
            report << QStringLiteral("%1:%2: « %3 » is not OutsideText::shown(...)")
                          .arg(f.file)
                          .arg(f.line)
                          .arg(f.argument);
        QVERIFY2(unescaped.isEmpty(), qPrintable(report.join(QLatin1Char('\n'))));
        for (const Allowed &allowed : AllowedValues) {
            const QString key =
                QLatin1String(allowed.file) + QLatin1Char('|') + QLatin1String(allowed.argument);
            QVERIFY2(
                used.contains(key),
                qPrintable(QStringLiteral("%1: « %2 » is allowed but no longer used; remove "
                                          "it from the list")
                               .arg(QLatin1String(allowed.file), QLatin1String(allowed.argument))));
        }
    }
};

QTEST_APPLESS_MAIN(tst_OutsideTextUse)
#include "tst_outsidetextuse.moc"
