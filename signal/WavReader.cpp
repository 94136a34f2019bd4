#include "WavReader.h"

#include <QIODevice>

bool WavReader::open(QIODevice *device, QString *error)
{
    m_device = device;
    if (error)
        *error = QString();
    return false;
}

qint64 WavReader::read(float *, qint64)
{
    return -1;
}

bool WavReader::readFully(char *, qint64)
{
    return false;
}

QString readWav(const QString &, std::vector<float> *, int *)
{
    return QStringLiteral("not yet");
}
