#include "Commands.h"

#include "Context.h"
#include "ExitCode.h"
#include "KeyerEncoding.h"
#include "KeyerOptions.h"
#include "MorseSynthesiser.h"
#include "NumberText.h"
#include "Output.h"
#include "OutsideText.h"
#include "WavFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

#include <cmath>
#include <cstdio>

namespace {

constexpr double MsPerSecond = 1000.0;

} // namespace

// kesta-cli wav --message M [--tone 800] [--wpm 20] -o OUT.wav: the Morse
// preview of a keyer message in a WAV file, as the keyer pages play it. The
// file appears whole or not at all; Ctrl+C leaves nothing behind. With
// -o -, the sound goes to stdout and nothing else does.
int Commands::wav(Context &context, const Invocation &invocation)
{
    const std::optional<Profile> profile = KeyerOptions::read(context, invocation, Module::Kesta26);
    if (!profile)
        return ExitCode::Usage;
    const QString path = invocation.value(QStringLiteral("output"));
    const bool toStdout = path == QLatin1String("-");
    if (toStdout && context.mode.json) {
        context.error(
            QStringLiteral("--json ne va pas avec -o - : la sortie standard porte le son"));
        return ExitCode::Usage;
    }
    const Morse::Keying keying(profile->message);
    const int wpm = profile->timing.wordsPerMinute;
    // The tone the module really emits (the page's 2900 Hz is 2907.0 Hz from
    // the keyer's whole-microsecond half period), as the page's preview plays.
    const double emitted = Keyer::emittedToneHz(profile->timing.toneHz);
    Morse::Synthesiser sound(keying, emitted, wpm);
    // The signals are seen by the event loop, which the writing does not
    // return to: let it look between chunks.
    const WavFile::Stop stop = [&context] {
        QCoreApplication::processEvents();
        return context.interrupted();
    };
    QString error;
    if (toStdout) {
        context.out.flush();
        QFile output;
        if (!output.open(stdout, QIODevice::WriteOnly))
            error = output.errorString();
        else
            error = WavFile::write(output, QStringLiteral("sortie standard"), sound, stop);
        output.flush();
        if (error.isEmpty() && (std::fflush(stdout) != 0 || std::ferror(stdout)))
            error = QStringLiteral("la sortie standard n'a pas pu être écrite");
    } else {
        error = WavFile::write(path, sound, stop);
    }
    if (context.interrupted()) {
        context.error(QStringLiteral("interrompu : %1 n'a pas été écrit.")
                          .arg(toStdout ? QStringLiteral("le son") : path));
        return ExitCode::Interrupted;
    }
    if (!error.isEmpty()) {
        context.error(error);
        return ExitCode::TransferFailed;
    }
    if (toStdout)
        return ExitCode::Done;
    const double seconds = Morse::durationMs(keying.units(), wpm) / MsPerSecond;
    Output::result(
        context,
        QStringLiteral("écrit : %1 (%2 s de Morse à %3 WPM, %4 Hz émis pour %5 Hz réglés)")
            .arg(OutsideText::shown(path), NumberText::decimal(seconds, 1))
            .arg(wpm)
            .arg(NumberText::decimal(emitted, 1))
            .arg(profile->timing.toneHz),
        QJsonObject{
            {QStringLiteral("file"), path},
            {QStringLiteral("seconds"), std::round(seconds * MsPerSecond) / MsPerSecond},
            {QStringLiteral("wpm"), wpm},
            {QStringLiteral("toneHz"), profile->timing.toneHz},
            {QStringLiteral("emittedToneHz"), std::round(emitted * 10) / 10},
            {QStringLiteral("sampleRate"), Morse::SampleRate},
            {QStringLiteral("samples"), sound.sampleCount()},
        });
    return ExitCode::Done;
}
