#include "CtcssFrame.h"

namespace Ctcss {

const QStringList &CtcssTable()
{
    static const QStringList table = {
        QStringLiteral("1Khz"),         QStringLiteral("67.0"),
        QStringLiteral("69.4*"),        QStringLiteral("71.9"),
        QStringLiteral("74.4"),         QStringLiteral("77.0"),
        QStringLiteral("79.7"),         QStringLiteral("82.5"),
        QStringLiteral("85.4"),         QStringLiteral("88.5"),
        QStringLiteral("91.5"),         QStringLiteral("94.8"),
        QStringLiteral("97.4"),         QStringLiteral("100.0"),
        QStringLiteral("103.5"),        QStringLiteral("107.2"),
        QStringLiteral("110.9"),        QStringLiteral("114.8"),
        QStringLiteral("118.8"),        QStringLiteral("123.0"),
        QStringLiteral("127.3"),        QStringLiteral("131.8"),
        QStringLiteral("136.5"),        QStringLiteral("141.3"),
        QStringLiteral("146.2"),        QStringLiteral("151.4"),
        QStringLiteral("156.7"),        QStringLiteral("159.8*"),
        QStringLiteral("162.2"),        QStringLiteral("165.5*"),
        QStringLiteral("167.9"),        QStringLiteral("171.3*"),
        QStringLiteral("173.8"),        QStringLiteral("177.3"),
        QStringLiteral("179.9"),        QStringLiteral("183.5"),
        QStringLiteral("186.2"),        QStringLiteral("189.9"),
        QStringLiteral("192.8"),        QStringLiteral("196.6*"),
        QStringLiteral("199.5"),        QStringLiteral("203.5"),
        QStringLiteral("206.5"),        QStringLiteral("210.7"),
        QStringLiteral("218.1"),        QStringLiteral("225.7"),
        QStringLiteral("229.1*"),       QStringLiteral("233.6"),
        QStringLiteral("241.8"),        QStringLiteral("250.3"),
        QStringLiteral("254.1*"),       QStringLiteral("255*"),
        QStringLiteral("1750 Eu Tone"), QStringLiteral("1800 Eu Tone"),
        QStringLiteral("1200 Packet"),  QStringLiteral("2200 Packet"),
        QStringLiteral("800*"),         QStringLiteral("900*"),
        QStringLiteral("1100*"),        QStringLiteral("1300*"),
        QStringLiteral("1500*"),        QStringLiteral("2000*"),
        QStringLiteral("2500*"),        QStringLiteral("3500*"),
    };
    return table;
}

int FindTone(const QString &name)
{
    const auto bare = [](QString text) {
        text = text.trimmed();
        if (text.endsWith(QLatin1Char('*')))
            text.chop(1);
        return text;
    };
    const QString wanted = bare(name);
    if (wanted.isEmpty())
        return -1;
    const QStringList &table = CtcssTable();
    for (int i = 0; i < table.size(); ++i) {
        if (bare(table.at(i)).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QByteArray Frame(int position)
{
    Q_ASSERT(position >= 0 && position < ToneCount);
    QByteArray frame;
    frame.append(FrameCommand);
    frame.append(static_cast<char>(position & 0xFF));
    return frame;
}

} // namespace Ctcss
