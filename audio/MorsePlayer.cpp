/*
 * Turns a keying into sound by pairing a synthesiser, which makes samples on demand, with an
 * output that pulls them through a callback. That callback holds a bare pointer to the
 * synthesiser, so the output is stopped before the synthesiser is replaced or freed. Meanwhile a
 * timer turns the output's count of played samples into a position.
 */
#include "MorsePlayer.h"

#include "MorseSynthesiser.h"
#include "SoundLoader.h"

#include <QTimer>

MorsePlayer::MorsePlayer(QObject *parent) : QObject(parent)
{
    m_positionTimer = new QTimer(this);
    m_positionTimer->setInterval(PositionIntervalMs);
    connect(m_positionTimer, &QTimer::timeout, this, &MorsePlayer::reportPosition);
}

MorsePlayer::~MorsePlayer()
{
    stop();
}

QString MorsePlayer::play(const Morse::Keying &keying, double toneHz, int wordsPerMinute)
{
    stop();
    if (!m_output) {
        QString error;
        m_output = SoundLoader::createOutput(&error);
        if (!m_output)
            return error;
    }
    m_sound = std::make_unique<Morse::Synthesiser>(keying, toneHz, wordsPerMinute);
    m_startedSent = false;
    Morse::Synthesiser *sound = m_sound.get();
    // The output may pull samples before start() returns, so m_startedSent is reset first and
    // started() can be emitted from inside play().
    const QString error = m_output->start(
        [this, sound](qint16 *samples, qint64 maximum) {
            if (!m_startedSent) {
                m_startedSent = true;
                emit started();
            }
            return sound->read(samples, maximum);
        },
        Morse::SampleRate,
        [this](const QString &reason) {
            m_positionTimer->stop();
            // Freed before the signal: a slot that calls play() at once would otherwise lose its
            // new sound here.
            m_sound.reset();
            emit finished(reason);
        });
    if (!error.isEmpty()) {
        m_sound.reset();
        return error;
    }
    m_positionTimer->start();
    return {};
}

void MorsePlayer::stop()
{
    if (m_output)
        m_output->stop();
    m_positionTimer->stop();
    m_sound.reset();
}

bool MorsePlayer::isPlaying() const
{
    return m_output && m_output->isPlaying();
}

void MorsePlayer::reportPosition()
{
    if (m_sound && m_output)
        emit positionChanged(m_sound->unitAt(m_output->playedSamples()));
}
