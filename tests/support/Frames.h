#pragma once

#include <QByteArray>
#include <QList>

#include <initializer_list>

// Frames as the tests write them out by hand, independently of the encoders.
namespace Frames {

// "fdfc" -> the bytes FD FC.
inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// {0x7C, 0x71, 0x02} -> the bytes 7C 71 02.
inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out.append(char(v));
    return out;
}

// The keyers' three text frames of a message of at most 192 characters: the
// message padded with 0x00 to 192 bytes, cut in three, each behind a '|'.
inline QList<QByteArray> keyerTextFrames(const QByteArray &message)
{
    const QByteArray block = message + QByteArray(192 - message.size(), '\0');
    QList<QByteArray> frames;
    for (qsizetype k = 0; k < 3; ++k)
        frames << (QByteArray(1, '\x7C') + block.mid(64 * k, 64));
    return frames;
}

} // namespace Frames
