/*
 * Turns the arguments of kesta-cli into one call of a command function, or into help, a version
 * line or a French usage error. A static table describes the commands (words, options taken,
 * options required, function to call), and the choice of a command, the check of its options and
 * the help text are all read from it. run() leads the way: parse, answer help and then version,
 * find the table entry, check that the options and arguments fit it, set the output mode, call the
 * function. A refusal on the way prints its reason through the context and returns ExitCode::Usage
 * before a command function is called. The order counts: help comes before the checks, so it works
 * on an incomplete command line.
 */
#include "Cli.h"

#include "Commands.h"
#include "Context.h"
#include "CtcssFrame.h"
#include "ExitCode.h"
#include "KeyerEncoding.h"
#include "Limits.h"
#include "Listening.h"
#include "Output.h"
#include "OutsideText.h"
#include "PortCatalog.h"
#include "SequencerProtocol.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

namespace Cli {

namespace {

// One row of the table in commands(). Several rows may share their first word: the actions of a
// command (sequencer read, sequencer write), or a form picked by an option alone (ctcss --list).
struct Command
{
    // One or two words, compared in order with the positional arguments. run() drops as many
    // positional arguments as there are words here, and what is left is the command's own
    // argument.
    QStringList words;    // "sequencer", "write"
    QString usage;        // shown when the command is used wrongly
    // fits() turns -o into output before it looks here, so a short name in this list would never
    // match. The options in CommonOptions are accepted without being listed.
    QStringList options;  // every option it takes, by long name
    QStringList required; // those it cannot do without
    // Empty means that an argument is refused; a name means that exactly one is needed, and the
    // name is what the error shows when it is missing.
    QString argumentName; // its one positional argument, if it takes one
    // Called after fits() has accepted the command line. The number it returns goes to
    // Output::finish() as the exit code.
    int (*run)(Context &, const Invocation &);
    QString about; // what it does, for the help
    // An option that makes this entry the one meant (ctcss --list), or empty.
    QString selector = {};
};

// The options every command takes, besides its own.
const QStringList CommonOptions = {QStringLiteral("json"), QStringLiteral("quiet"),
                                   QStringLiteral("verbose")};
// A constant because usageLines() looks for it in a command's options and adds [--dry-run] to the
// usage by itself. The usage texts in the table therefore leave it out.
const QString DryRun = QStringLiteral("dry-run");

// The Morse settings that idkeyer and repeater share, joined to their own options in the table.
// wav takes only the tone and the speed, so it names those two itself.
const QStringList KeyerTiming = {QStringLiteral("tone"), QStringLiteral("wpm"),
                                 QStringLiteral("interval"), QStringLiteral("k-beep")};
// Where `listen` takes its sound from.
const QStringList ListenSource = {QStringLiteral("from"), QStringLiteral("seconds"),
                                  QStringLiteral("device"), QStringLiteral("no-journal")};

// The order of the rows matters. A row with a selector must come before a plain row of the same
// word: were the plain ctcss row first, "ctcss --list" would match it and have --list refused. The
// rows of listen that have an action must come before its --list-inputs row, because findCommand()
// cuts the usage of the first row it gets at the name of the first action.
const QList<Command> &commands()
{
    // Built at the first call and kept until the program ends. namedCommands() and helpEntries()
    // hand out pointers to these rows, which stay valid because the list is never changed or
    // copied on the way.
    static const QList<Command> table = {
        {{QStringLiteral("ports")},
         QStringLiteral("kesta-cli ports"),
         {},
         {},
         {},
         &Commands::ports,
         QStringLiteral("Liste les ports série présents, un par ligne :\n"
                        "COMn<tabulation>périphérique<tabulation>description.")},
        {{QStringLiteral("ctcss")},
         QStringLiteral("kesta-cli ctcss --list"),
         {QStringLiteral("list")},
         {},
         {},
         &Commands::ctcssList,
         QStringLiteral("Liste les %1 tonalités du KESTA23 avec leur position dans la table du "
                        "module : position<tabulation>tonalité.")
             .arg(Ctcss::ToneCount),
         QStringLiteral("list")},
        {{QStringLiteral("ctcss")},
         QStringLiteral("kesta-cli ctcss --port P --tone T"),
         {QStringLiteral("port"), QStringLiteral("tone"), DryRun},
         {QStringLiteral("port"), QStringLiteral("tone")},
         {},
         &Commands::ctcss,
         QStringLiteral("KESTA23 : envoie la tonalité T, écrite comme dans la liste de la page "
                        "(88.5, 69.4*, 1750 Eu Tone ; l'astérisque et la casse sont "
                        "facultatives) ou par sa fréquence (67, 88,5, 1750).")},
        {{QStringLiteral("idkeyer")},
         QStringLiteral("kesta-cli idkeyer --port P --message M [--tone 800] [--wpm 20] "
                        "[--interval 0:15] [--k-beep] [--on-demand] [--beacon-beep]"),
         QStringList{QStringLiteral("port"), QStringLiteral("message"), QStringLiteral("on-demand"),
                     QStringLiteral("beacon-beep"), DryRun} +
             KeyerTiming,
         {QStringLiteral("port"), QStringLiteral("message")},
         {},
         &Commands::idKeyer,
         QStringLiteral("KESTA26 : envoie le message Morse et les paramètres.")},
        {{QStringLiteral("repeater")},
         QStringLiteral("kesta-cli repeater --port P --message M [--tone 800] [--wpm 20] "
                        "[--interval 0:15] [--k-beep] [--squelch 3.0]"),
         QStringList{QStringLiteral("port"), QStringLiteral("message"), QStringLiteral("squelch"),
                     DryRun} +
             KeyerTiming,
         {QStringLiteral("port"), QStringLiteral("message")},
         {},
         &Commands::repeater,
         QStringLiteral("KESTA37 : envoie le message d'identification et les paramètres.")},
        {{QStringLiteral("sequencer"), QStringLiteral("identify")},
         QStringLiteral("kesta-cli sequencer --port P identify"),
         {QStringLiteral("port")},
         {QStringLiteral("port")},
         {},
         &Commands::sequencerIdentify,
         QStringLiteral("KESTA15 : affiche le texte d'identification du module.")},
        {{QStringLiteral("sequencer"), QStringLiteral("read")},
         QStringLiteral("kesta-cli sequencer --port P read"),
         {QStringLiteral("port")},
         {QStringLiteral("port")},
         {},
         &Commands::sequencerRead,
         QStringLiteral("KESTA15 : affiche les réglages du module tels qu'il les renvoie : "
                        "channels=8 tempo=250,0,1,2,3,4,5.")},
        {{QStringLiteral("sequencer"), QStringLiteral("write")},
         QStringLiteral("kesta-cli sequencer --port P write --channels N --tempo a,b,c,d,e,f,g"),
         {QStringLiteral("port"), QStringLiteral("channels"), QStringLiteral("tempo"), DryRun},
         {QStringLiteral("port"), QStringLiteral("channels"), QStringLiteral("tempo")},
         {},
         &Commands::sequencerWrite,
         QStringLiteral("KESTA15 : écrit les réglages et affiche ce que le module renvoie, "
                        "comme read.")},
        {{QStringLiteral("send")},
         QStringLiteral("kesta-cli send --port P FICHIER.kesta"),
         {QStringLiteral("port"), DryRun},
         {QStringLiteral("port")},
         QStringLiteral("FICHIER.kesta"),
         &Commands::send,
         QStringLiteral("Envoie un profil enregistré par kesta, au module qu'il désigne, avec "
                        "les mêmes vérifications que la fenêtre ; - le lit sur l'entrée "
                        "standard.")},
        {{QStringLiteral("wav")},
         QStringLiteral("kesta-cli wav --message M [--tone 800] [--wpm 20] -o SORTIE.wav"),
         {QStringLiteral("message"), QStringLiteral("tone"), QStringLiteral("wpm"),
          QStringLiteral("output")},
         {QStringLiteral("message"), QStringLiteral("output")},
         {},
         &Commands::wav,
         QStringLiteral("Écrit l'aperçu Morse du message dans un fichier WAV (16 bits, mono) ; "
                        "-o\u00A0- l'écrit sur la sortie standard.")},
        {{QStringLiteral("listen"), QStringLiteral("ctcss")},
         QStringLiteral("kesta-cli listen ctcss [--expect TONALITÉ|FICHIER.kesta] "
                        "[--from FICHIER.wav|-] [--seconds N] [--device NOM]"),
         QStringList{QStringLiteral("expect")} + ListenSource,
         {},
         {},
         &Commands::listenCtcss,
         QStringLiteral("KESTA23 : écoute la tonalité du module et la mesure : "
                        "tone=88.47 nearest=88.5 deviation=-0.03, puis le verdict quand une "
                        "tonalité est attendue. S'arrête dès que la tonalité est stable depuis "
                        "2 s.")},
        {{QStringLiteral("listen"), QStringLiteral("morse")},
         QStringLiteral("kesta-cli listen morse [--expect FICHIER.kesta] [--expect-message M] "
                        "[--expect-wpm N] [--expect-tone HZ] [--watch [--expect-interval "
                        "H:MM]] [--from FICHIER.wav|-] [--seconds N] [--device NOM]"),
         QStringList{QStringLiteral("expect"), QStringLiteral("expect-message"),
                     QStringLiteral("expect-wpm"), QStringLiteral("expect-tone"),
                     QStringLiteral("expect-interval"), QStringLiteral("watch")} +
             ListenSource,
         {},
         {},
         &Commands::listenMorse,
         QStringLiteral("KESTA26, KESTA37 : décode le message Morse du module : "
                        "message=\"N0CALL/B\" wpm=20.0 tone=800.0, puis le verdict quand "
                        "quelque chose est attendu. S'arrête à la fin du premier message "
                        "entendu en entier ; avec --watch, surveille chaque identification "
                        "et l'intervalle jusqu'à Ctrl+C, --seconds ou la fin du fichier.")},
        {{QStringLiteral("listen")},
         QStringLiteral("kesta-cli listen --list-inputs"),
         {QStringLiteral("list-inputs")},
         {},
         {},
         &Commands::listInputs,
         QStringLiteral("Liste les entrées audio, une par ligne, celle du système marquée "
                        "« (par défaut) » : les noms que prend --device."),
         QStringLiteral("list-inputs")},
    };
    return table;
}

// The options of all commands go to a single parser, which therefore accepts any of them with any
// command; fits() then refuses those the chosen command does not take. A new option needs an entry
// here, in the row of its command, and in optionHelps() to appear in the help.
QList<QCommandLineOption> options()
{
    // The value name is what makes the parser demand a value. The description stays empty because
    // the help is put together by optionHelps() and not by the parser.
    const auto valued = [](const QStringList &names, const QString &valueName) {
        return QCommandLineOption(names, QString(), valueName);
    };
    // Without a value name the option takes no value, and --json=1 is a parse error, which
    // parseError() puts into French.
    const auto flag = [](const QStringList &names) { return QCommandLineOption(names); };
    return {
        valued({QStringLiteral("port")}, QStringLiteral("P")),
        valued({QStringLiteral("tone")}, QStringLiteral("T")),
        valued({QStringLiteral("message")}, QStringLiteral("M")),
        valued({QStringLiteral("wpm")}, QStringLiteral("N")),
        valued({QStringLiteral("interval")}, QStringLiteral("H:MM")),
        flag({QStringLiteral("k-beep")}),
        flag({QStringLiteral("on-demand")}),
        flag({QStringLiteral("beacon-beep")}),
        valued({QStringLiteral("squelch")}, QStringLiteral("S")),
        valued({QStringLiteral("channels")}, QStringLiteral("N")),
        valued({QStringLiteral("tempo")}, QStringLiteral("LISTE")),
        valued({QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("F")),
        valued({QStringLiteral("expect")}, QStringLiteral("ATTENDU")),
        valued({QStringLiteral("expect-message")}, QStringLiteral("M")),
        valued({QStringLiteral("expect-wpm")}, QStringLiteral("N")),
        valued({QStringLiteral("expect-tone")}, QStringLiteral("HZ")),
        valued({QStringLiteral("expect-interval")}, QStringLiteral("H:MM")),
        flag({QStringLiteral("watch")}),
        valued({QStringLiteral("from")}, QStringLiteral("FICHIER")),
        valued({QStringLiteral("seconds")}, QStringLiteral("N")),
        valued({QStringLiteral("device")}, QStringLiteral("NOM")),
        flag({QStringLiteral("list")}),
        flag({QStringLiteral("list-inputs")}),
        flag({QStringLiteral("no-journal")}),
        flag({DryRun}),
        flag({QStringLiteral("json")}),
        flag({QStringLiteral("q"), QStringLiteral("quiet")}),
        flag({QStringLiteral("v"), QStringLiteral("verbose")}),
        flag({QStringLiteral("h"), QStringLiteral("help")}),
        flag({QStringLiteral("V"), QStringLiteral("version")}),
    };
}

// How the user wrote an option: -o, --port.
QString dashed(const QString &name)
{
    // A one-letter name gets one dash, a longer one two: "o" gives -o and "output" gives --output.
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// The long name of an option as the user gave it, so that -o and --output count as one option in
// fits(). A name that is not in the table comes back as it is: "port" stays "port".
QString longName(const QString &name)
{
    // These pairs must agree with those in options(). A short name declared there but absent here
    // would keep its one letter, match no command's options and be refused by fits(). Case
    // matters: v is verbose, V is version.
    static const QHash<QString, QString> shortNames = {
        {QStringLiteral("o"), QStringLiteral("output")},
        {QStringLiteral("h"), QStringLiteral("help")},
        {QStringLiteral("q"), QStringLiteral("quiet")},
        {QStringLiteral("v"), QStringLiteral("verbose")},
        {QStringLiteral("V"), QStringLiteral("version")},
    };
    return shortNames.value(name, name);
}

// The parser's own messages are English; the user reads French.
QString parseError(const QCommandLineParser &parser)
{
    // Unknown options are looked at first, since their names come from the parser directly and
    // need no reading of its message. Only the first is reported.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("option inconnue %1 (kesta-cli --help)")
            .arg(OutsideText::shown(dashed(unknown.first())));
    // For the other errors the parser gives no option name apart from its message, so the name is
    // taken from between the quotes there: "Missing value after '--port'." gives --port, dashes
    // included, which is why dashed() is not used on it.
    const QString text = parser.errorText();
    // Static, so the expression is built once. The group stops at the next quote and therefore
    // takes the first quoted part; with no quotes in the text the capture is empty.
    static const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
    const QString option = quoted.match(text).captured(1);
    // This and the next test rest on the parser's English wording. A message worded otherwise, or
    // translated, matches neither and is shown as the parser wrote it by the last line.
    if (text.startsWith(QLatin1String("Missing value")))
        return QStringLiteral("valeur manquante après %1").arg(OutsideText::shown(option));
    if (text.startsWith(QLatin1String("Unexpected value")))
        return QStringLiteral("l'option %1 ne prend pas de valeur").arg(OutsideText::shown(option));
    return OutsideText::shown(text);
}

// The first words of the table in its order, each once, for the error messages: the three
// sequencer rows give a single "sequencer".
QString commandNames()
{
    QStringList names;
    for (const Command &command : commands()) {
        if (!names.contains(command.words.first()))
            names << command.words.first();
    }
    return names.join(QStringLiteral(", "));
}

// The entries the positional arguments name: one command, or every action
// of a command named without its action. Empty when the first word is no
// command. `exact` tells whether one entry was named in full.
QList<const Command *> namedCommands(const QStringList &positional,
                                     const QCommandLineParser &parser, bool *exact)
{
    *exact = false;
    QList<const Command *> named;
    // The list must not be empty, as first() has nothing to return then. run() sees to it by
    // refusing a command line without positional arguments before it gets here.
    const QString &first = positional.first();
    for (const Command &command : commands()) {
        if (command.words.first() != first)
            continue;
        if (command.words.size() == 1) {
            // A row with a selector is meant only when its option is set. Otherwise it is noted
            // and the search goes on: "ctcss --port P --tone T" passes over the --list row and
            // then matches the plain ctcss row, which returns alone.
            if (!command.selector.isEmpty() && !parser.isSet(command.selector)) {
                named << &command;
                continue;
            }
            *exact = true;
            // The rows noted so far are dropped: an exact match is always a list of one.
            return {&command};
        }
        // Noted before its action is compared, so that a missing or misspelt action still leaves
        // the full choice for the error message. For "sequencer read" the identify row is noted
        // first, then the read row matches and is returned by itself.
        named << &command;
        if (positional.size() > 1 && positional.at(1) == command.words.at(1)) {
            *exact = true;
            return {&command};
        }
    }
    // Reached without an exact match. An unknown word gives an empty list, "sequencer" alone gives
    // its three rows, and "listen" alone gives two actions and the --list-inputs row.
    return named;
}

// The command the positional arguments name, or nothing after saying why.
const Command *findCommand(const QStringList &positional, const QCommandLineParser &parser,
                           const Context &context)
{
    bool exact = false;
    const QList<const Command *> named = namedCommands(positional, parser, &exact);
    // With an exact match the list holds just that row, and the pointer leads into the static
    // table, so the caller may keep it.
    if (exact)
        return named.first();
    const QString &first = positional.first();
    if (named.isEmpty()) {
        // Both texts go into one arg() call, which fills the places in a single pass: a %2 typed
        // by the user as part of the command word is printed and not replaced by the list of
        // commands.
        context.error(QStringLiteral("commande inconnue « %1 » ; commandes : %2 (kesta-cli --help)")
                          .arg(OutsideText::shown(first), commandNames()));
        return nullptr;
    }
    // Holds at least one action here. A command gets this far only when no one-word row of it
    // matched, and in the table listen, the one such command with a selector row, also has
    // actions. A new command made of selector rows alone would leave the list empty and break the
    // first() below.
    QStringList actions;
    for (const Command *command : named) {
        if (command->words.size() > 1) // not an entry meant by its option alone
            actions << command->words.at(1);
    }
    // The usage up to the action: "kesta-cli sequencer --port P".
    const QString &usage = named.first()->usage;
    // For sequencer the first usage, "kesta-cli sequencer --port P identify", is cut before "
    // identify" and followed by "identify|read|write". For listen the cut comes before " ctcss",
    // which leaves "kesta-cli listen" and then "ctcss|morse".
    context.error(QStringLiteral("%1 : action attendue : %2 ; utilisation : %3 %4")
                      .arg(OutsideText::shown(first), actions.join(QStringLiteral(", ")),
                           usage.left(usage.indexOf(QLatin1Char(' ') + actions.first())),
                           actions.join(QLatin1Char('|'))));
    return nullptr;
}

// Whether the options and arguments given are those the command takes.
bool fits(const Command &command, const QCommandLineParser &parser, const QStringList &rest,
          const Context &context)
{
    // Prints the reason with the command's usage and returns false, so that a check can refuse in
    // one statement. The first check that fails ends the function, and the user sees one error at
    // a time.
    const auto refuse = [&](const QString &why) {
        context.error(QStringLiteral("%1 ; utilisation : %2").arg(why, command.usage));
        return false;
    };
    // The long names met so far. The checks on repeated, conflicting and required options all read
    // this list, so it must be filled before the last two.
    QStringList seen;
    // The parser lists an option once for each time it was given, under the name the user typed.
    // With "-o a --output b" both become "output", and the second is refused as a repeat.
    for (const QString &given : parser.optionNames()) {
        const QString name = longName(given);
        if (!command.options.contains(name) && !CommonOptions.contains(name))
            return refuse(
                QStringLiteral("l'option %1 ne s'applique pas à « kesta-cli %2 »")
                    .arg(OutsideText::shown(dashed(given)), command.words.join(QLatin1Char(' '))));
        if (seen.contains(name))
            return refuse(
                QStringLiteral("l'option %1 est donnée plus d'une fois").arg(dashed(name)));
        seen << name;
    }
    // Checked after the loop, when both names are known whatever their order. run() relies on it:
    // it looks at quiet first and would otherwise drop verbose without a word.
    if (seen.contains(QStringLiteral("quiet")) && seen.contains(QStringLiteral("verbose")))
        return refuse(QStringLiteral("-q et -v ne vont pas ensemble"));
    // Only the presence of the option is checked: --port with an empty value passes here, and its
    // value reaches the command function as it is.
    for (const QString &name : command.required) {
        if (!seen.contains(name))
            return refuse(QStringLiteral("option %1 manquante").arg(dashed(name)));
    }
    const int expected = command.argumentName.isEmpty() ? 0 : 1;
    // The index `expected` is that of the first argument too many. "send a.kesta b.kesta" leaves
    // two where one is expected, so rest.at(1), b.kesta, is named; "ports x" expects none, so
    // rest.at(0), x, is.
    if (rest.size() > expected)
        return refuse(
            QStringLiteral("argument inattendu « %1 »").arg(OutsideText::shown(rest.at(expected))));
    if (rest.size() < expected)
        return refuse(QStringLiteral("%1 manquant").arg(command.argumentName));
    return true;
}

// ---- Help -----------------------------------------------------------------

constexpr int HelpWidth = 78;
// optionLines() compares the length of an option's name with this column to decide whether the
// description can begin on the same line.
constexpr int OptionColumn = 19; // where an option's description starts

// `text` cut into lines of at most `width` characters, each after `indent`.
QString wrapped(const QString &text, int indent, int width = HelpWidth)
{
    // Every line ends with a newline, the last one included, so results can be joined as they are.
    // A newline in `text` begins a new line of its own, as the description of ports needs.
    QString lines;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        // Runs of spaces count as one. Only the ordinary space separates words, so the no-break
        // space in wav's "-o - l'écrit" keeps the option and its dash on one line.
        for (const QString &word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // French punctuation stays with the word before it.
            const bool glued = word.size() == 1 && QStringLiteral(":;?!").contains(word);
            // The 1 is the space before the word. With an indent of 6 and 66 characters on the
            // line, a word of 5 makes 78 and stays, while one of 6 begins the next line. A word
            // too long for any line is put alone on its own and overruns, and a glued sign may
            // overrun by two characters.
            if (!line.isEmpty() && !glued && indent + line.size() + 1 + word.size() > width) {
                lines += QString(indent, QLatin1Char(' ')) + line + QLatin1Char('\n');
                line.clear();
            }
            // A glued sign still gets its space, as French puts one before these signs; gluing
            // only keeps it from beginning a line.
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        // Writes what is left of the paragraph. An empty paragraph gives a line that holds only
        // the indent.
        lines += QString(indent, QLatin1Char(' ')) + line + QLatin1Char('\n');
    }
    return lines;
}

// A decimal comma whatever the system's language: 3 with one decimal gives "3,0". Thousands are
// grouped in the French way.
QString french(double value, int decimals)
{
    return QLocale(QLocale::French).toString(value, 'f', decimals);
}

// A whole-number setting's bounds and start-up value, from the fields' own.
QString numberRule(const Limits::Range &range, const QString &unit)
{
    // The unit follows the bounds directly, so callers pass it with its leading space, as in "
    // Hz".
    return QStringLiteral("%1%2 (%3)").arg(Limits::describe(range), unit).arg(range.initial);
}

// The help of one option. The name serves to find the entry, the other two are printed.
struct OptionHelp
{
    // Must be spelt as in Command::options, since optionLines() compares the two; an option spelt
    // differently would be left out of its command's help.
    QString name;  // long name
    QString shown; // "--tone HZ"
    QString about; // what it is, with its range
};

// The help is printed in the order of this list and not in that of a command's own options. Most
// bounds and start-up values come from the constants of the settings, so the text follows when one
// of them changes. `ctcss` chooses between the two meanings of --tone: a tone of the KESTA23's
// list, or the pitch of the Morse in hertz.
QList<OptionHelp> optionHelps(bool ctcss)
{
    const Limits::Range &squelch = Limits::SquelchTenths;
    // Held as a double so that the divisions below keep their fraction; between two integers, the
    // tenths of a second would be cut off.
    const double perSecond = Limits::TenthsPerSecond;
    QList<OptionHelp> helps = {
        {QStringLiteral("port"), QStringLiteral("--port P"),
         QStringLiteral("COM%1 à COM%2 (la table de kesta ; COM%3 est le simulateur kesta-sim) "
                        "ou chemin d'un terminal série : /dev/ttyUSB0, /dev/serial/by-id/... "
                        "Seuls les terminaux sont ouverts. Un port distant (ser2net) : "
                        "rfc2217://HÔTE:PORT (kesta règle la ligne à 2400 8N1) ou "
                        "tcp://HÔTE:PORT (ligne réglée sur le site).")
             .arg(PortCatalog::FirstPort)
             .arg(PortCatalog::LastPort)
             .arg(PortCatalog::SimulatorPort)},
        {QStringLiteral("message"), QStringLiteral("--message M"),
         QStringLiteral("le message, sans les espaces de début et de fin : %1 caractères au plus "
                        "parmi %2 et l'espace.")
             .arg(Keyer::MaxMessageLength)
             .arg(QLatin1String(Keyer::AllowedCharactersText))},
        ctcss ? OptionHelp{QStringLiteral("tone"), QStringLiteral("--tone T"),
                           QStringLiteral("une des %1 tonalités du KESTA23 (kesta-cli ctcss "
                                          "--list), par son texte ou sa fréquence.")
                               .arg(Ctcss::ToneCount)}
              : OptionHelp{QStringLiteral("tone"), QStringLiteral("--tone HZ"),
                           QStringLiteral("tonalité du Morse, %1 ; wav écrit la tonalité que "
                                          "le module émet pour ce réglage (2900 Hz réglés : "
                                          "%2 Hz).")
                               .arg(numberRule(Limits::ToneHz, QStringLiteral(" Hz")))
                               .arg(french(Keyer::emittedToneHz(2900), 1))},
        {QStringLiteral("wpm"), QStringLiteral("--wpm N"),
         QStringLiteral("vitesse, %1.")
             .arg(numberRule(Limits::WordsPerMinute, QStringLiteral(" mots par minute")))},
        {QStringLiteral("interval"), QStringLiteral("--interval H:MM"),
         QStringLiteral("intervalle de répétition, de 0:00 à %1:%2 (%3).")
             .arg(Limits::IntervalHours.maximum)
             .arg(Limits::IntervalMinutes.maximum)
             .arg(QStringLiteral("%1:%2")
                      .arg(Limits::IntervalHours.initial)
                      .arg(Limits::IntervalMinutes.initial, 2, 10, QLatin1Char('0')))},
        {QStringLiteral("k-beep"), QStringLiteral("--k-beep"),
         QStringLiteral("bip « K » en fin de message.")},
        {QStringLiteral("on-demand"), QStringLiteral("--on-demand"),
         QStringLiteral("identification à la demande (idkeyer).")},
        {QStringLiteral("beacon-beep"), QStringLiteral("--beacon-beep"),
         QStringLiteral("bip de synchro balise de %1 s (idkeyer).")
             .arg(Limits::BeaconBeepSeconds.initial)},
        {QStringLiteral("squelch"), QStringLiteral("--squelch S"),
         QStringLiteral("tempo squelch, de %1 à %2 s par dixièmes (%3).")
             .arg(QLocale(QLocale::French).toString(squelch.minimum / perSecond))
             .arg(QLocale(QLocale::French).toString(squelch.maximum / perSecond))
             .arg(french(squelch.initial / perSecond, 1))},
        {QStringLiteral("channels"), QStringLiteral("--channels N"),
         QStringLiteral("nombre de voies, %1 (sequencer write).")
             .arg(Limits::describe(Limits::Channels))},
        {QStringLiteral("tempo"), QStringLiteral("--tempo LISTE"),
         QStringLiteral("Tempo 1 à Tempo %1, chacun %2 (sequencer write).")
             .arg(Sequencer::TempoCount)
             .arg(Limits::describe(Limits::Tempo))},
        {QStringLiteral("output"), QStringLiteral("-o, --output F"),
         QStringLiteral("le fichier WAV écrit (wav) ; - pour la sortie standard.")},
        {QStringLiteral("expect"), QStringLiteral("--expect A"),
         QStringLiteral("listen : ce qui est attendu. Un profil ou une entrée du journal "
                        "(FICHIER.kesta, ou tout chemin contenant « / ») en donne toutes les "
                        "valeurs ; pour ctcss, une tonalité écrite comme pour --tone convient "
                        "aussi.")},
        {QStringLiteral("expect-message"), QStringLiteral("--expect-message M"),
         QStringLiteral("listen morse : le message réglé sur le module, avec les règles de "
                        "--message ; remplace celui de --expect. Ce qui n'est pas donné "
                        "(message, vitesse, tonalité) n'est pas vérifié, et le verdict le dit.")},
        {QStringLiteral("expect-wpm"), QStringLiteral("--expect-wpm N"),
         QStringLiteral("listen morse : la vitesse réglée, %1.")
             .arg(Limits::describe(Limits::WordsPerMinute))},
        {QStringLiteral("expect-tone"), QStringLiteral("--expect-tone HZ"),
         QStringLiteral("listen morse : la tonalité réglée, %1 Hz ; la tonalité entendue est "
                        "comparée à celle que le module émet vraiment (%2 Hz réglés : %3 Hz).")
             .arg(Limits::describe(Limits::ToneHz))
             .arg(Limits::ToneHz.maximum)
             .arg(french(Keyer::emittedToneHz(Limits::ToneHz.maximum), 1))},
        {QStringLiteral("watch"), QStringLiteral("--watch"),
         QStringLiteral("listen morse : surveille au lieu de s'arrêter au premier message : "
                        "chaque identification est écrite et notée au journal dès qu'elle est "
                        "entendue, avec son heure, son verdict et son écart à l'heure attendue ; "
                        "jusqu'à Ctrl+C, la fin de --from ou --seconds (%1 jours au plus). "
                        "Sortie 0 si tout ce qui est entendu est conforme et à l'heure, 5 sinon "
                        "(une manquante compte), 4 si l'entrée a manqué quand une était "
                        "attendue, 3 si rien n'est entendu.")
             .arg(Listening::MaximumWatchSeconds / 86400)},
        {QStringLiteral("expect-interval"), QStringLiteral("--expect-interval H:MM"),
         QStringLiteral("listen morse --watch : l'intervalle de répétition réglé, écrit comme "
                        "sur la page (0:10 : dix minutes) ; remplace celui de --expect. Vérifié "
                        "d'un début d'identification au suivant, à la durée du message plus "
                        "2 s près.")},
        {QStringLiteral("from"), QStringLiteral("--from F"),
         QStringLiteral("listen : écoute le fichier WAV F au lieu de l'entrée audio ; - lit un "
                        "WAV sur l'entrée standard.")},
        {QStringLiteral("seconds"), QStringLiteral("--seconds N"),
         QStringLiteral("listen : écoute au plus N secondes, de %1 à %2 (entrée audio : %3 pour "
                        "ctcss, %4 pour morse ; fichier : en entier ; --watch : jusqu'à %5, "
                        "sans fin sans --seconds).")
             .arg(Listening::MinimumSeconds)
             .arg(Listening::MaximumSeconds)
             .arg(Listening::CtcssLiveSeconds)
             .arg(Listening::MorseLiveSeconds)
             .arg(Listening::MaximumWatchSeconds)},
        {QStringLiteral("device"), QStringLiteral("--device NOM"),
         QStringLiteral("listen : l'entrée audio de ce nom (par défaut : celle du système).")},
        {QStringLiteral("list"), QStringLiteral("--list"),
         QStringLiteral("liste les tonalités (ctcss).")},
        {QStringLiteral("list-inputs"), QStringLiteral("--list-inputs"),
         QStringLiteral("liste les entrées audio (listen).")},
        {QStringLiteral("no-journal"), QStringLiteral("--no-journal"),
         QStringLiteral("listen : ne note pas la vérification dans le journal.")},
        {DryRun, QStringLiteral("--dry-run"),
         QStringLiteral("vérifie tout, n'ouvre rien et affiche les trames qui seraient "
                        "écrites, une par ligne en hexadécimal, avec les pauses, le total "
                        "d'octets et la durée à %1 bauds.")
             .arg(2400)},
        {QStringLiteral("json"), QStringLiteral("--json"),
         QStringLiteral("le résultat en un objet JSON sur la sortie standard (clés décrites "
                        "dans kesta-cli(1)).")},
        {QStringLiteral("quiet"), QStringLiteral("-q, --quiet"),
         QStringLiteral("rien d'autre que les erreurs et les données demandées.")},
        {QStringLiteral("verbose"), QStringLiteral("-v, --verbose"),
         QStringLiteral("chaque trame sur la sortie d'erreur quand elle part, avec l'heure.")},
        {QStringLiteral("help"), QStringLiteral("-h, --help"),
         QStringLiteral("affiche cette aide (kesta-cli help COMMANDE : celle d'une commande).")},
        {QStringLiteral("version"), QStringLiteral("-V, --version"),
         QStringLiteral("affiche la version.")},
    };
    return helps;
}

// The help lines of the options in `names`, or of every option when the list is empty, which is
// how helpText() asks for them all.
QString optionLines(const QStringList &names, bool ctcss)
{
    QString lines;
    for (const OptionHelp &help : optionHelps(ctcss)) {
        if (!names.isEmpty() && !names.contains(help.name))
            continue;
        // Each line, the first included, begins with 19 spaces, and the option's name is then
        // written over the first ones.
        QString text = wrapped(help.about, OptionColumn);
        const QString head = QStringLiteral("  ") + help.shown;
        // A name of up to 17 characters, its two leading spaces counted, replaces as many spaces,
        // so the description does not move and at least two spaces separate them: "  --interval
        // H:MM" has exactly 17. "  --expect-message M" has 20 and goes on a line of its own above
        // the description.
        if (head.size() < OptionColumn - 1)
            text.replace(0, head.size(), head);
        else
            text.prepend(head + QLatin1Char('\n'));
        lines += text;
    }
    return lines;
}

// The usage without "kesta-cli", indented by two spaces, with continuation lines set further in.
// commandHelp() counts on those two leading spaces, which it replaces to put the program's name
// back.
QString usageLines(const Command &command)
{
    // Cuts by length without looking, so each usage in the table must begin with "kesta-cli " and
    // its single space.
    QString usage = command.usage.mid(QStringLiteral("kesta-cli ").size());
    if (command.options.contains(DryRun))
        usage += QStringLiteral(" [--dry-run]");
    // The long usages wrap after their required options.
    const QString text = wrapped(usage, 2);
    // Continuation lines go from two leading spaces to eight. The newline at the very end has no
    // spaces after it and stays as it is.
    return text.mid(2)
        .replace(QStringLiteral("\n  "), QStringLiteral("\n        "))
        .prepend(QStringLiteral("  "));
}

// Broken into lines by hand and not passed through wrapped(). The codes and the 3000 ms are plain
// text here, so a change of those values in the program has to be repeated in it.
QString exitLines()
{
    return QStringLiteral(R"(Codes de sortie :
  0    fait
  1    utilisation incorrecte ou valeur refusée (rien n'a été ouvert ni envoyé)
  2    le port n'a pas pu être ouvert (raison du système ; pour un accès
       refusé, le groupe à rejoindre) ; listen : l'entrée audio non plus
  3    le module n'a pas répondu dans les 3000 ms (sequencer) ; listen : rien
       d'utilisable entendu dans le temps donné
  4    le transfert a échoué (erreur d'entrée-sortie, périphérique disparu,
       réponse incomplète ou incohérente ; wav : le fichier n'a pas pu être
       écrit ; listen : l'entrée audio, ou le tube de l'entrée standard, a
       cessé de donner du son ou n'en a donné aucun), ou la sortie standard
       n'a pas pu être écrite
  5    listen : ce qui est entendu diffère de ce qui est attendu (le verdict
       dit en quoi)
  130  interrompu par Ctrl+C ou SIGTERM : port fermé proprement, rien n'est
       compté comme envoyé
)");
}

// The entries a help names: every form of a command, or one action of it.
QList<const Command *> helpEntries(const QStringList &positional)
{
    // Both lists are filled in one pass: every row of the command, and the one whose action was
    // named too. Selectors play no part, so the help of ctcss covers its --list form as well. The
    // caller makes sure that `positional` is not empty.
    QList<const Command *> all;
    QList<const Command *> action;
    for (const Command &command : commands()) {
        if (command.words.first() != positional.first())
            continue;
        all << &command;
        // value(1) gives an empty string when no action was named, where at(1) would go past the
        // end of the list.
        if (command.words.size() > 1 && command.words.at(1) == positional.value(1))
            action << &command;
    }
    // An action that does not exist falls back on the whole command: "help sequencer foo"
    // describes all three actions. The result is empty only when the first word is no command,
    // which run() reports.
    return action.isEmpty() ? all : action;
}

// The help of the entries named (one command, or the actions of one).
QString commandHelp(const QList<const Command *> &named)
{
    QString text = QStringLiteral("Utilisation :\n");
    // The options of all the rows, each once: --from is in both actions of listen but appears a
    // single time in its help.
    QStringList names;
    bool ctcss = false;
    for (const Command *command : named) {
        // usageLines() left the program's name out, and its two leading spaces give way to the
        // same two followed by that name.
        text += usageLines(*command).replace(0, 2, QStringLiteral("  kesta-cli "));
        for (const QString &name : command->options) {
            if (!names.contains(name))
                names << name;
        }
        // Looks at the first word only: "listen ctcss" does not count, and it takes no --tone
        // whose text would have to change.
        ctcss = ctcss || command->words.first() == QLatin1String("ctcss");
    }
    text += QLatin1Char('\n');
    for (const Command *command : named) {
        // With several rows each description gets a heading and an indent of two; a single one
        // needs neither and starts at the left edge.
        if (named.size() > 1)
            text += QStringLiteral("%1 :\n").arg(command->words.join(QLatin1Char(' ')));
        text += wrapped(command->about, named.size() > 1 ? 2 : 0);
    }
    // help is added by hand because it is not in CommonOptions: run() answers it before fits()
    // compares any option with that list.
    text += QStringLiteral("\nOptions :\n") + optionLines(names, ctcss) +
            QStringLiteral("\nCommunes à toutes les commandes :\n") +
            optionLines(CommonOptions + QStringList{QStringLiteral("help")}, ctcss) +
            QLatin1Char('\n') + exitLines();
    return text;
}

} // namespace

// Returns the exit code of the program. `arguments` must begin with the program's name, as
// QCoreApplication::arguments() does, because the parser skips the first entry.
int run(const QStringList &arguments, Context &context)
{
    QCommandLineParser parser;
    parser.addOptions(options());
    // parse() only reports a failure. The parser's process() would print its own English message
    // and end the program, bypassing both the context and the exit codes used here.
    if (!parser.parse(arguments)) {
        context.error(parseError(parser));
        return ExitCode::Usage;
    }
    QStringList positional = parser.positionalArguments();
    // "kesta-cli help COMMAND" is "kesta-cli COMMAND --help".
    const bool help =
        parser.isSet(QStringLiteral("help")) || positional.value(0) == QLatin1String("help");
    // The word help is removed so that what remains names the command, just as with --help: "help
    // sequencer read" leaves "sequencer read".
    if (positional.value(0) == QLatin1String("help"))
        positional.removeFirst();
    // Comes before the search for a command and the check of its options, so "wav --help" works
    // without the --message that wav requires. An option unknown to the parser has already been
    // refused above, even beside --help.
    if (help) {
        if (positional.isEmpty()) {
            context.out << helpText();
        } else {
            const QList<const Command *> named = helpEntries(positional);
            if (named.isEmpty()) {
                context.error(QStringLiteral("commande inconnue « %1 » ; commandes : %2")
                                  .arg(OutsideText::shown(positional.first()), commandNames()));
                return ExitCode::Usage;
            }
            context.out << commandHelp(named);
        }
        return Output::finish(context, ExitCode::Done);
    }
    // Wins over a command on the same line: "ports --version" prints the version and lists no
    // ports. Beside --help it has no effect, since help has returned by then.
    if (parser.isSet(QStringLiteral("version"))) {
        context.out << "kesta-cli " << QCoreApplication::applicationVersion() << '\n';
        return Output::finish(context, ExitCode::Done);
    }
    // Also protects what follows: findCommand() and namedCommands() read the first positional
    // argument without checking that there is one.
    if (positional.isEmpty()) {
        context.error(
            QStringLiteral("commande attendue : %1 (kesta-cli --help)").arg(commandNames()));
        return ExitCode::Usage;
    }
    const Command *command = findCommand(positional, parser, context);
    // The reason has already been printed by findCommand(), and in the same way by fits() below,
    // so only the code is left to return.
    if (!command)
        return ExitCode::Usage;
    // Drops the words that named the command: "send a.kesta" leaves a.kesta, "sequencer read"
    // leaves nothing. A stray word after a one-word command, as in "ctcss foo", stays in the list
    // and is refused by fits().
    const QStringList rest = positional.mid(command->words.size());
    if (!fits(*command, parser, rest, context))
        return ExitCode::Usage;

    // The context is changed only once the command line is accepted; a refused one leaves the
    // output mode as the caller set it.
    context.mode.json = parser.isSet(QStringLiteral("json"));
    // At most one of the two options is set here, as fits() refuses them together. Quiet also
    // turns the progress off, while verbose leaves it as the caller set it. With neither, the
    // level stays unchanged.
    if (parser.isSet(QStringLiteral("quiet"))) {
        context.mode.level = OutputMode::Level::Quiet;
        context.progress = false;
    } else if (parser.isSet(QStringLiteral("verbose"))) {
        context.mode.level = OutputMode::Level::Verbose;
    }
    // The two functions refer to the parser, which lives on this function's stack. They hold for
    // the length of the command's run and must not be kept for later, for instance in a callback
    // that outlives it.
    const Invocation invocation{[&parser](const QString &name) { return parser.isSet(name); },
                                [&parser](const QString &name) { return parser.value(name); },
                                rest};
    return Output::finish(context, command->run(context, invocation));
}

// The general help: each command with its usage and its description indented by six, then the
// options, some notes and the exit codes.
QString helpText()
{
    QString commandsText;
    for (const Command &command : commands())
        commandsText += usageLines(command) + wrapped(command.about, 6);
    // optionLines() gets an empty list, for all options, and false, so --tone is described here as
    // the Morse pitch; its other meaning is given by the help of ctcss.
    return QStringLiteral(R"(Utilisation : kesta-cli COMMANDE [OPTIONS]

Programme les modules KESTA depuis un terminal ou un script : mêmes trames,
mêmes pauses et même fermeture du port que la fenêtre de kesta.
kesta-cli help COMMANDE (ou COMMANDE --help) décrit une commande.

Commandes :
)") + commandsText +
           QStringLiteral("\nOptions :\n") + optionLines({}, false) + QStringLiteral(R"(
Sans option, chaque réglage prend la valeur de départ de la page. Une valeur
que la page ne peut pas tenir est refusée, jamais corrigée : rien n'est alors
ouvert ni envoyé. Une option qui ne concerne pas la commande est refusée.

Sortie : une ligne de résultat, par exemple
  envoyé : 4 trames, 204 octets vers COM9 (/dev/ttyUSB0) en 3,04 s
La progression (trame k sur n) s'affiche sur la sortie d'erreur quand
c'est un terminal. Chaque envoi, chaque écriture et chaque lecture du KESTA15
sont notés dans le journal de kesta (~/.local/share/kesta/journal), ainsi que
chaque vérification à l'écoute (listen avec une valeur attendue).

)") + exitLines();
}

} // namespace Cli
