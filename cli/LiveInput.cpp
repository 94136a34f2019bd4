/*
 * Captures live sound and pushes it block by block to a listener while a local event loop runs.
 * Three callbacks share the function's locals by reference: one counts and forwards samples, one
 * reacts to a failed capture, and one, on a timer, starts the capture again. Whichever of them has
 * cause to end the run quits the loop, and the code after it turns the shared state into the
 * result. Capture has to start before the listener does, because the real sample rate is known
 * only then.
 */
#include "Listening.h"

#include "Context.h"
#include "ExitCode.h"
#include "MorseDecoder.h"
#include "Output.h"
#include "OutsideText.h"
#include "SoundLoader.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocale>
#include <QTimer>

namespace Listening {

namespace {

// The input named `name`: by its description as the system gives it (the
// letter case aside), or by its id.
std::optional<SoundInput::Device> findDevice(const QList<SoundInput::Device> &devices,
                                             const QString &name)
{
    // Devices are tried in list order and the first match wins, so of two inputs with the same
    // description the earlier is taken. An id must match exactly, letter case included.
    for (const SoundInput::Device &device : devices) {
        if (device.description.compare(name, Qt::CaseInsensitive) == 0 ||
            QString::fromUtf8(device.id) == name)
            return device;
    }
    return std::nullopt;
}

} // namespace

Result listenLive(Context &context, const QString &deviceName, int seconds,
                  const Listener &listener)
{
    Result result;
    // Provisional: an early return reports the name as typed, empty for the default input. The
    // device's own description replaces it once capture has started.
    result.input = deviceName;
    QString error;
    // Comes before the plugin is loaded, since foreign lines are left out only from this call on.
    Output::quietForeignMessages(context);
    const std::unique_ptr<SoundInput> input = SoundLoader::createInput(&error);
    if (!input) {
        context.error(error + QStringLiteral(" ; un enregistrement s'écoute avec --from "
                                             "FICHIER.wav (ou --from - pour l'entrée standard)"));
        result.exitCode = ExitCode::PortUnavailable;
        return result;
    }
    QByteArray id; // empty: the system's default input
    if (!deviceName.isEmpty()) {
        const QList<SoundInput::Device> devices = input->devices();
        const std::optional<SoundInput::Device> device = findDevice(devices, deviceName);
        if (!device) {
            QStringList names;
            for (const SoundInput::Device &present : devices)
                names << QStringLiteral("« %1 »").arg(OutsideText::shown(present.description));
            context.error(QStringLiteral("--device « %1 » : aucune entrée audio de ce nom ; %2")
                              .arg(OutsideText::shown(deviceName),
                                   names.isEmpty()
                                       ? QStringLiteral("aucune entrée audio n'est présente")
                                       : QStringLiteral("entrées présentes : %1")
                                             .arg(names.join(QStringLiteral(", ")))));
            result.exitCode = ExitCode::PortUnavailable;
            return result;
        }
        id = device->id;
    }

    QEventLoop loop;
    bool enough = false;
    QString failure;
    qint64 fed = 0;
    qint64 limit = 0; // 0: no end (a watch until Ctrl+C)
    int rate = 0;
    // A watch's capture that failed: since when (wall clock), to be told as
    // a gap once sound comes again.
    QElapsedTimer wall;
    wall.start();
    qint64 lastBlockMs = 0;
    // -1 means no gap is open; otherwise the wall time of the last block before the loss.
    qint64 lostSinceMs = -1;
    const auto block = [&](const float *samples, qint64 count) {
        if (enough)
            return;
        lastBlockMs = wall.elapsed();
        if (lostSinceMs >= 0) {
            const double lost = double(lastBlockMs - lostSinceMs) / MsPerSecond;
            lostSinceMs = -1;
            if (listener.gap)
                listener.gap(lost);
            // Lost time counts towards the limit as if it had been heard: 2.5 s at 48000 Hz adds
            // 120000 samples. A watch with --seconds thus ends on time despite gaps.
            fed += qint64(lost * input->sampleRate());
        }
        // Cuts the last block to what is left: with a limit of 480000 and 479000 fed, a block of
        // 1024 is cut to 1000. The inner max keeps the count from going negative when a gap has
        // already passed the limit.
        if (limit > 0)
            count = std::min(count, std::max<qint64>(0, limit - fed));
        fed += count;
        if (listener.feed(samples, count) || (limit > 0 && fed >= limit)) {
            // quit() takes effect only when control returns to the loop, so this flag drops blocks
            // that still arrive.
            enough = true;
            loop.quit();
        }
    };
    QTimer restart;
    restart.setInterval(RestartMs);
    std::function<void(const QString &)> failed;
    failed = [&](const QString &why) {
        if (!listener.watch) {
            failure = why;
            loop.quit();
            return;
        }
        // A watch goes on: the input is tried again until it gives sound.
        if (lostSinceMs < 0) {
            // Dated from the last block, not from the moment the failure is noticed. Further
            // failures in the same gap neither move this start nor repeat the message.
            lostSinceMs = lastBlockMs;
            context.error(QStringLiteral("%1 : %2 ; la surveillance reprendra dès que l'entrée "
                                         "redonnera du son")
                              .arg(OutsideText::shown(result.input), why));
        }
        input->stop();
        restart.start();
    };
    QObject::connect(&restart, &QTimer::timeout, &loop, [&] {
        if (input->isRecording()) {
            restart.stop();
            return;
        }
        // An empty string means the capture started. Any error is dropped here, and the timer
        // tries again after RestartMs.
        if (input->start(id, CaptureRate, block, failed).isEmpty()) {
            restart.stop();
            // The listener was told its rate once, in begin(), so sound at another rate can't be
            // fed to it and the watch ends as a failure.
            if (input->sampleRate() != rate) {
                input->stop();
                failure = QStringLiteral("l'entrée enregistre maintenant à %1 Hz au lieu de %2 Hz")
                              .arg(input->sampleRate())
                              .arg(rate);
                loop.quit();
            }
        }
    });
    error = input->start(id, CaptureRate, block, failed);
    if (!error.isEmpty()) {
        error += QStringLiteral(" ; kesta-cli listen --list-inputs liste les entrées, et un "
                                "enregistrement s'écoute avec --from FICHIER.wav");
        context.error(deviceName.isEmpty()
                          ? error
                          : QStringLiteral("%1 : %2").arg(OutsideText::shown(deviceName), error));
        result.exitCode = ExitCode::PortUnavailable;
        return result;
    }
    result.input = input->deviceDescription();
    rate = input->sampleRate();
    if (rate < MorseDecoder::MinimumRate || rate > MorseDecoder::MaximumRate) {
        input->stop();
        context.error(QStringLiteral("%1 : l'entrée enregistre à %2 Hz ; kesta écoute de %3 à "
                                     "%4 Hz")
                          .arg(OutsideText::shown(result.input))
                          .arg(rate)
                          .arg(MorseDecoder::MinimumRate)
                          .arg(MorseDecoder::MaximumRate));
        result.exitCode = ExitCode::PortUnavailable;
        return result;
    }
    // Widened before multiplying: 31 days at 48000 Hz is 128563200000 samples, far beyond a 32-bit
    // int.
    limit = seconds > 0 ? qint64(seconds) * rate : 0;
    listener.begin(rate);

    QTimer stall;
    if (listener.watch) {
        // An input that stops giving sound without failing is started again.
        stall.setInterval(StallMarginMs);
        QObject::connect(&stall, &QTimer::timeout, &loop, [&] {
            // The check runs every 3 s, so silence is noticed between about 3 and 6 s after the
            // last block. An open gap is left to the restart logic.
            if (lostSinceMs < 0 && wall.elapsed() - lastBlockMs > StallMarginMs)
                failed(QStringLiteral("l'entrée audio ne donne plus de son"));
        });
    } else {
        stall.setSingleShot(true);
        QObject::connect(&stall, &QTimer::timeout, &loop, &QEventLoop::quit);
        // For 10 seconds asked, the loop ends after 13 s at the latest. That is a normal end if
        // some sound was fed, and a failure if none was.
        stall.setInterval(seconds * MsPerSecond + StallMarginMs);
    }
    stall.start();
    if (!context.interrupted())
        loop.exec();
    restart.stop();
    // The callbacks refer to locals that are destroyed before `input`, so capture stops while they
    // still exist.
    input->stop();
    if (lostSinceMs >= 0 && listener.gap) {
        // The input never came back: the watch is told what it missed.
        const double lost = double(wall.elapsed() - lostSinceMs) / MsPerSecond;
        listener.gap(lost);
        fed += qint64(lost * rate);
    }
    result.seconds = double(fed) / rate;
    // Interruption is tested first, so Ctrl+C decides the outcome even when a failure was also
    // recorded.
    if (context.interrupted()) {
        if (listener.watch)
            result.stopped = true;
        else
            result.exitCode = ExitCode::Interrupted;
    } else if (!failure.isEmpty()) {
        context.error(QStringLiteral("%1 : %2").arg(OutsideText::shown(result.input), failure));
        result.exitCode = ExitCode::TransferFailed;
    } else if (fed == 0) {
        // Not one block in the time given and its margin: a dead input, as
        // when the plugin gives up on it (which it does later than a short
        // --seconds).
        context.error(
            QStringLiteral("%1 : l'entrée audio n'a donné aucun son en %2 s")
                .arg(OutsideText::shown(result.input),
                     QLocale(QLocale::French)
                         .toString(double(seconds * MsPerSecond + StallMarginMs) / MsPerSecond, 'f',
                                   1)));
        result.exitCode = ExitCode::TransferFailed;
    }
    return result;
}

} // namespace Listening
