#include "Commands.h"

#include "Context.h"
#include "ExitCode.h"
#include "KeyerOptions.h"
#include "MorseSynthesiser.h"
#include "OutsideText.h"
#include "WavFile.h"

#include <QLocale>

// kesta-cli wav --message M [--tone 800] [--wpm 20] -o OUT.wav: the Morse
// preview of a keyer message in a WAV file, as the keyer pages play it. The
// file appears whole or not at all.
int Commands::wav(Context &context, const Invocation &invocation)
{
    const std::optional<Profile> profile = KeyerOptions::read(context, invocation, Module::Kesta26);
    if (!profile)
        return ExitCode::Usage;
    const QString path = invocation.value(QStringLiteral("output"));
    const Morse::Keying keying(profile->message);
    const int wpm = profile->timing.wordsPerMinute;
    Morse::Synthesiser sound(keying, profile->timing.toneHz, wpm);
    const QString error = WavFile::write(path, sound);
    if (!error.isEmpty()) {
        context.error(error);
        return ExitCode::TransferFailed;
    }
    context.out << QStringLiteral("écrit : %1 (%2 s de Morse à %3 WPM, %4 Hz)")
                       .arg(OutsideText::shown(path),
                            QLocale(QLocale::French)
                                .toString(Morse::durationMs(keying.units(), wpm) / 1000.0, 'f', 1))
                       .arg(wpm)
                       .arg(profile->timing.toneHz)
                << '\n';
    context.out.flush();
    return ExitCode::Done;
}
