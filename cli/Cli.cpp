#include "Cli.h"

#include "Commands.h"
#include "Context.h"
#include "ExitCode.h"
#include "OutsideText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

namespace Cli {

namespace {

struct Command
{
    QStringList words;    // "sequencer", "write"
    QString usage;        // shown when the command is used wrongly
    QStringList options;  // every option it takes, by long name
    QStringList required; // those it cannot do without
    QString argumentName; // its one positional argument, if it takes one
    int (*run)(Context &, const Invocation &);
};

const QStringList KeyerTiming = {QStringLiteral("tone"), QStringLiteral("wpm"),
                                 QStringLiteral("interval"), QStringLiteral("k-beep")};

const QList<Command> &commands()
{
    static const QList<Command> table = {
        {{QStringLiteral("ports")},
         QStringLiteral("kesta-cli ports"),
         {},
         {},
         {},
         &Commands::ports},
        {{QStringLiteral("ctcss")},
         QStringLiteral("kesta-cli ctcss --port P --tone T"),
         {QStringLiteral("port"), QStringLiteral("tone")},
         {QStringLiteral("port"), QStringLiteral("tone")},
         {},
         &Commands::ctcss},
        {{QStringLiteral("idkeyer")},
         QStringLiteral("kesta-cli idkeyer --port P --message M [--tone 800] [--wpm 20] "
                        "[--interval 0:15] [--k-beep] [--on-demand] [--beacon-beep]"),
         QStringList{QStringLiteral("port"), QStringLiteral("message"), QStringLiteral("on-demand"),
                     QStringLiteral("beacon-beep")} +
             KeyerTiming,
         {QStringLiteral("port"), QStringLiteral("message")},
         {},
         &Commands::idKeyer},
        {{QStringLiteral("repeater")},
         QStringLiteral("kesta-cli repeater --port P --message M [--tone 800] [--wpm 20] "
                        "[--interval 0:15] [--k-beep] [--squelch 3.0]"),
         QStringList{QStringLiteral("port"), QStringLiteral("message"), QStringLiteral("squelch")} +
             KeyerTiming,
         {QStringLiteral("port"), QStringLiteral("message")},
         {},
         &Commands::repeater},
        {{QStringLiteral("sequencer"), QStringLiteral("identify")},
         QStringLiteral("kesta-cli sequencer --port P identify"),
         {QStringLiteral("port")},
         {QStringLiteral("port")},
         {},
         &Commands::sequencerIdentify},
        {{QStringLiteral("sequencer"), QStringLiteral("read")},
         QStringLiteral("kesta-cli sequencer --port P read"),
         {QStringLiteral("port")},
         {QStringLiteral("port")},
         {},
         &Commands::sequencerRead},
        {{QStringLiteral("sequencer"), QStringLiteral("write")},
         QStringLiteral("kesta-cli sequencer --port P write --channels N --tempo a,b,c,d,e,f,g"),
         {QStringLiteral("port"), QStringLiteral("channels"), QStringLiteral("tempo")},
         {QStringLiteral("port"), QStringLiteral("channels"), QStringLiteral("tempo")},
         {},
         &Commands::sequencerWrite},
        {{QStringLiteral("send")},
         QStringLiteral("kesta-cli send --port P FICHIER.kesta"),
         {QStringLiteral("port")},
         {QStringLiteral("port")},
         QStringLiteral("FICHIER.kesta"),
         &Commands::send},
        {{QStringLiteral("wav")},
         QStringLiteral("kesta-cli wav --message M [--tone 800] [--wpm 20] -o SORTIE.wav"),
         {QStringLiteral("message"), QStringLiteral("tone"), QStringLiteral("wpm"),
          QStringLiteral("output")},
         {QStringLiteral("message"), QStringLiteral("output")},
         {},
         &Commands::wav},
    };
    return table;
}

QList<QCommandLineOption> options()
{
    const auto valued = [](const QStringList &names, const QString &valueName) {
        return QCommandLineOption(names, QString(), valueName);
    };
    const auto flag = [](const QString &name) { return QCommandLineOption(name); };
    return {
        valued({QStringLiteral("port")}, QStringLiteral("P")),
        valued({QStringLiteral("tone")}, QStringLiteral("T")),
        valued({QStringLiteral("message")}, QStringLiteral("M")),
        valued({QStringLiteral("wpm")}, QStringLiteral("N")),
        valued({QStringLiteral("interval")}, QStringLiteral("H:MM")),
        flag(QStringLiteral("k-beep")),
        flag(QStringLiteral("on-demand")),
        flag(QStringLiteral("beacon-beep")),
        valued({QStringLiteral("squelch")}, QStringLiteral("S")),
        valued({QStringLiteral("channels")}, QStringLiteral("N")),
        valued({QStringLiteral("tempo")}, QStringLiteral("LISTE")),
        valued({QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("F")),
        QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}),
        flag(QStringLiteral("version")),
    };
}

// How the user wrote an option: -o, --port.
QString dashed(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

QString longName(const QString &name)
{
    if (name == QLatin1String("o"))
        return QStringLiteral("output");
    if (name == QLatin1String("h"))
        return QStringLiteral("help");
    return name;
}

// The parser's own messages are English; the user reads French.
QString parseError(const QCommandLineParser &parser)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("option inconnue %1 (kesta-cli --help)")
            .arg(OutsideText::shown(dashed(unknown.first())));
    const QString text = parser.errorText();
    static const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
    const QString option = quoted.match(text).captured(1);
    if (text.startsWith(QLatin1String("Missing value")))
        return QStringLiteral("valeur manquante après %1").arg(OutsideText::shown(option));
    if (text.startsWith(QLatin1String("Unexpected value")))
        return QStringLiteral("l'option %1 ne prend pas de valeur").arg(OutsideText::shown(option));
    return OutsideText::shown(text);
}

QString commandNames()
{
    QStringList names;
    for (const Command &command : commands()) {
        if (!names.contains(command.words.first()))
            names << command.words.first();
    }
    return names.join(QStringLiteral(", "));
}

// The command the positional arguments name, or nothing after saying why.
const Command *findCommand(const QStringList &positional, const Context &context)
{
    const QString &first = positional.first();
    QStringList actions;
    for (const Command &command : commands()) {
        if (command.words.first() != first)
            continue;
        if (command.words.size() == 1)
            return &command;
        actions << command.words.at(1);
        if (positional.size() > 1 && positional.at(1) == command.words.at(1))
            return &command;
    }
    if (actions.isEmpty())
        context.error(QStringLiteral("commande inconnue « %1 » ; commandes : %2 (kesta-cli --help)")
                          .arg(OutsideText::shown(first), commandNames()));
    else
        context.error(QStringLiteral("%1 : action attendue : %2 ; utilisation : kesta-cli %1 "
                                     "--port P %3")
                          .arg(OutsideText::shown(first), actions.join(QStringLiteral(", ")),
                               actions.join(QLatin1Char('|'))));
    return nullptr;
}

// Whether the options and arguments given are those the command takes.
bool fits(const Command &command, const QCommandLineParser &parser, const QStringList &rest,
          const Context &context)
{
    const auto refuse = [&](const QString &why) {
        context.error(QStringLiteral("%1 ; utilisation : %2").arg(why, command.usage));
        return false;
    };
    QStringList seen;
    for (const QString &given : parser.optionNames()) {
        const QString name = longName(given);
        if (!command.options.contains(name))
            return refuse(
                QStringLiteral("l'option %1 ne s'applique pas à « kesta-cli %2 »")
                    .arg(OutsideText::shown(dashed(given)), command.words.join(QLatin1Char(' '))));
        if (seen.contains(name))
            return refuse(
                QStringLiteral("l'option %1 est donnée plus d'une fois").arg(dashed(name)));
        seen << name;
    }
    for (const QString &name : command.required) {
        if (!seen.contains(name))
            return refuse(QStringLiteral("option %1 manquante").arg(dashed(name)));
    }
    const int expected = command.argumentName.isEmpty() ? 0 : 1;
    if (rest.size() > expected)
        return refuse(
            QStringLiteral("argument inattendu « %1 »").arg(OutsideText::shown(rest.at(expected))));
    if (rest.size() < expected)
        return refuse(QStringLiteral("%1 manquant").arg(command.argumentName));
    return true;
}

} // namespace

int run(const QStringList &arguments, Context &context)
{
    QCommandLineParser parser;
    parser.addOptions(options());
    if (!parser.parse(arguments)) {
        context.error(parseError(parser));
        return ExitCode::Usage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        context.out << helpText();
        context.out.flush();
        return ExitCode::Done;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        context.out << "kesta-cli " << QCoreApplication::applicationVersion() << '\n';
        context.out.flush();
        return ExitCode::Done;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        context.error(
            QStringLiteral("commande attendue : %1 (kesta-cli --help)").arg(commandNames()));
        return ExitCode::Usage;
    }
    const Command *command = findCommand(positional, context);
    if (!command)
        return ExitCode::Usage;
    const QStringList rest = positional.mid(command->words.size());
    if (!fits(*command, parser, rest, context))
        return ExitCode::Usage;

    const Invocation invocation{[&parser](const QString &name) { return parser.isSet(name); },
                                [&parser](const QString &name) { return parser.value(name); },
                                rest};
    return command->run(context, invocation);
}

QString helpText()
{
    return QStringLiteral(R"(Utilisation : kesta-cli COMMANDE [OPTIONS]

Programme les modules KESTA depuis un terminal ou un script : mêmes trames,
mêmes pauses et même fermeture du port que la fenêtre de kesta.

Commandes :
  ports
      Liste les ports série présents, un par ligne :
      COMn<tabulation>périphérique<tabulation>description.
  ctcss --port P --tone T
      KESTA23 : envoie la tonalité T, écrite comme dans la liste de la page
      (88.5, 69.4*, 1750 Eu Tone ; l'astérisque et la casse sont facultatives).
  idkeyer --port P --message M [--tone 800] [--wpm 20] [--interval 0:15]
          [--k-beep] [--on-demand] [--beacon-beep]
      KESTA26 : envoie le message Morse et les paramètres.
  repeater --port P --message M [--tone 800] [--wpm 20] [--interval 0:15]
           [--k-beep] [--squelch 3.0]
      KESTA37 : envoie le message d'identification et les paramètres.
  sequencer --port P identify
  sequencer --port P read
  sequencer --port P write --channels N --tempo a,b,c,d,e,f,g
      KESTA15 : affiche le texte d'identification du module, ou ses réglages
      lus ou écrits tels qu'il les renvoie : channels=8 tempo=250,0,1,2,3,4,5.
  send --port P FICHIER.kesta
      Envoie un profil enregistré par kesta, au module qu'il désigne, avec les
      mêmes vérifications que la fenêtre.
  wav --message M [--tone 800] [--wpm 20] -o SORTIE.wav
      Écrit l'aperçu Morse du message dans un fichier WAV (16 bits, mono).

Options :
  --port P         COM1 à COM50 (la table de kesta ; COM50 est le simulateur
                   kesta-sim) ou chemin d'un terminal série : /dev/ttyUSB0,
                   /dev/serial/by-id/... Seuls les terminaux sont ouverts.
  --message M      le message, sans les espaces de début et de fin : 192
                   caractères au plus parmi A-Z a-z 0-9 ' ( ) : , - / . ? "
                   et l'espace.
  --tone HZ        tonalité du Morse, de 800 à 3000 Hz (800).
  --wpm N          vitesse, de 5 à 50 mots par minute (20).
  --interval H:MM  intervalle de répétition, de 0:00 à 99:59 (0:15).
  --k-beep         bip « K » en fin de message.
  --on-demand      identification à la demande (idkeyer).
  --beacon-beep    bip de synchro balise de 5 s (idkeyer).
  --squelch S      tempo squelch, de 0,5 à 10 s par dixièmes (3,0).
  --channels N     nombre de voies, de 2 à 8 (sequencer write).
  --tempo LISTE    Tempo 1 à Tempo 7, chacun de 0 à 250 (sequencer write).
  -o, --output F   le fichier WAV écrit (wav).
  -h, --help       affiche cette aide.
  --version        affiche la version.

Sans option, chaque réglage prend la valeur de départ de la page. Une valeur
que la page ne peut pas tenir est refusée, jamais corrigée : rien n'est alors
ouvert ni envoyé. Une option qui ne concerne pas la commande est refusée.

Sortie : une ligne de résultat, par exemple
  envoyé : 4 trames, 204 octets vers COM9 (/dev/ttyUSB0) en 3,04 s
La progression (trame k sur n) s'affiche sur la sortie d'erreur quand
c'est un terminal. Chaque envoi, chaque écriture et chaque lecture du KESTA15
sont notés dans le journal de kesta (~/.local/share/kesta/journal).

Codes de sortie :
  0    fait
  1    utilisation incorrecte ou valeur refusée (rien n'a été ouvert ni envoyé)
  2    le port n'a pas pu être ouvert (raison du système ; pour un accès
       refusé, le groupe à rejoindre)
  3    le module n'a pas répondu dans les 3000 ms (sequencer)
  4    le transfert a échoué (erreur d'entrée-sortie, périphérique disparu,
       réponse incomplète ; wav : le fichier n'a pas pu être écrit)
  130  interrompu par Ctrl+C ou SIGTERM : port fermé proprement, rien n'est
       compté comme envoyé
)");
}

} // namespace Cli
