#pragma once

#include <QObject>

#include <memory>

class QTimer;
class SoundOutput;

namespace Morse {
class Keying;
class Synthesiser;
} // namespace Morse

// Plays a keyed message on the default audio output, its samples made as the
// device asks for them. The sound plugin is loaded on the first play(), not
// before, and one output is kept from then on.
class MorsePlayer : public QObject
{
    Q_OBJECT
public:
    explicit MorsePlayer(QObject *parent = nullptr);
    ~MorsePlayer() override;

    // Plays `keying` from its start at `toneHz` and `wordsPerMinute`, in place
    // of whatever was playing. Returns an empty string when the sound has
    // started, otherwise a French message saying why nothing plays (no audio
    // output, the plugin missing...); nothing is playing then.
    QString play(const Morse::Keying &keying, double toneHz, int wordsPerMinute);
    // Silent at once; emits nothing. Harmless when idle.
    void stop();
    bool isPlaying() const;

    // Interval of positionChanged() while playing.
    static constexpr int PositionIntervalMs = 30;

signals:
    // The device has taken the first samples of the sound.
    void started();
    // Where the sound has got to, in units of the keying, while playing.
    void positionChanged(double unit);
    // The sound has been heard to its end (empty `error`) or the device gave
    // up (a French reason). Not emitted after stop().
    void finished(const QString &error);

private:
    void reportPosition();

    std::unique_ptr<SoundOutput> m_output;
    std::unique_ptr<Morse::Synthesiser> m_sound;
    QTimer *m_positionTimer = nullptr;
    bool m_startedSent = false;
};
