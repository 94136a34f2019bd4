/*
 * Recognises the two-byte tone frame by its first byte and turns the second into a table lookup,
 * reporting a wrong size or a position past the table instead; also holds the hex dump helper.
 */
#include "ModulePlayer.h"

#include "CtcssFrame.h"

QString hexBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ')).toUpper();
}

bool Kesta23Player::accepts(const QByteArray &frame) const
{
    return !frame.isEmpty() && quint8(frame[0]) == 0x49;
}

QStringList Kesta23Player::describe(const QByteArray &frame, QByteArray *reply)
{
    Q_UNUSED(reply); // the generator never answers
    if (frame.size() != 2)
        return {
            QStringLiteral("KESTA23: malformed frame (%1 bytes, expected 2)").arg(frame.size())};
    const int position = quint8(frame[1]);
    // The position counts from zero: 49 09 names the entry at index 9.
    const QStringList &names = Ctcss::CtcssTable();
    if (position >= names.size())
        return {
            QStringLiteral("KESTA23: malformed frame (tone %1 is beyond the table)").arg(position)};
    return {QStringLiteral("KESTA23: tone %1 (%2)").arg(position).arg(names.at(position))};
}
