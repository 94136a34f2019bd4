/*
 * Checks and splits a network address typed by the user, and writes one back. parse() works from
 * left to right: the scheme, then the characters refused anywhere in the rest, then host and port,
 * each step returning at once with its reason in Parsed::error. An address is returned, with an
 * empty error, only when all of them pass. toString() puts the brackets of an IPv6 host back, so
 * that parse() can read its result again.
 */
#include "PortAddress.h"

#include "OutsideText.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

struct Text
{
    Q_DECLARE_TR_FUNCTIONS(PortAddress)
};

const QString Rfc2217Scheme = QStringLiteral("rfc2217");
const QString TcpScheme = QStringLiteral("tcp");
const QString SchemeSeparator = QStringLiteral("://");
// A host name as DNS writes it.
constexpr qsizetype MaxHostLength = 253;

} // namespace

bool PortAddress::looksLikeAddress(const QString &text)
{
    // Only the separator counts here, so an unknown scheme also gives true and is left for parse()
    // to refuse with a reason.
    return text.contains(SchemeSeparator);
}

PortAddress::Parsed PortAddress::parse(const QString &text)
{
    const auto refused = [](const QString &why) { return Parsed{std::nullopt, why}; };
    const qsizetype separator = text.indexOf(SchemeSeparator);
    if (separator < 0) {
        return refused(Text::tr("adresse attendue : rfc2217://HÔTE:PORT ou tcp://HÔTE:PORT"));
    }
    // The comparison ignores case, so TCP is accepted for tcp; the refusal below quotes the scheme
    // as typed.
    const QString scheme = text.left(separator).toLower();
    PortAddress address;
    if (scheme == Rfc2217Scheme) {
        address.scheme = Scheme::Rfc2217;
    } else if (scheme == TcpScheme) {
        address.scheme = Scheme::Tcp;
    } else {
        return refused(Text::tr("« %1:// » n'est pas un accès connu : seuls rfc2217:// et tcp:// "
                                "sont acceptés")
                           .arg(OutsideText::shown(text.left(separator))));
    }
    const QString rest = text.mid(separator + SchemeSeparator.size());
    // Tested before host and port are split, and the refusal quotes nothing of the address, so a
    // password typed there is not shown again.
    if (rest.contains(QLatin1Char('@'))) {
        return refused(Text::tr("l'adresse ne doit pas contenir de nom d'utilisateur ni de mot de "
                                "passe (« @ ») : kesta n'en utilise aucun"));
    }
    // Even a lone slash after the port is refused.
    if (rest.contains(QLatin1Char('/')) || rest.contains(QLatin1Char('?')) ||
        rest.contains(QLatin1Char('#'))) {
        return refused(
            Text::tr("l'adresse ne doit contenir ni chemin ni paramètre : rien après le port"));
    }

    QString host;
    QString portText;
    bool hasPort = false;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0)
            return refused(Text::tr("crochet fermant manquant après l'adresse IPv6"));
        // For [::1]:2217 the bracket closes at index 4, so host is ::1, after is :2217 and
        // portText is 2217.
        host = rest.mid(1, close - 1);
        static const QRegularExpression ipv6(QStringLiteral("^[0-9A-Fa-f:.]+$"));
        if (!host.contains(QLatin1Char(':')) || !ipv6.match(host).hasMatch())
            return refused(
                Text::tr("« %1 » n'est pas une adresse IPv6").arg(OutsideText::shown(host)));
        const QString after = rest.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(QLatin1Char(':')))
            return refused(Text::tr("seul « :PORT » peut suivre l'adresse IPv6"));
        hasPort = !after.isEmpty();
        portText = after.mid(1);
    } else {
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        // A second colon cannot belong to HOST:PORT, so ::1 without brackets is refused rather
        // than split at a guess.
        if (colon >= 0 && rest.indexOf(QLatin1Char(':'), colon + 1) >= 0) {
            return refused(Text::tr("une adresse IPv6 s'écrit entre crochets, par exemple "
                                    "rfc2217://[::1]:2217"));
        }
        host = colon < 0 ? rest : rest.left(colon);
        hasPort = colon >= 0;
        portText = colon < 0 ? QString() : rest.mid(colon + 1);
        static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9._-]+$"));
        if (host.isEmpty())
            return refused(Text::tr("le nom de l'hôte manque"));
        if (host.size() > MaxHostLength || !name.match(host).hasMatch() ||
            host.startsWith(QLatin1Char('.')) || host.startsWith(QLatin1Char('-'))) {
            return refused(
                Text::tr("« %1 » n'est pas un nom d'hôte").arg(OutsideText::shown(host)));
        }
    }
    // Both « site » and « site: » end here.
    if (!hasPort || portText.isEmpty()) {
        return refused(Text::tr("le port réseau manque : écrivez HÔTE:PORT, par exemple "
                                "%1://site:%2")
                           .arg(scheme, scheme == Rfc2217Scheme ? QStringLiteral("2217")
                                                                : QStringLiteral("3001")));
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    // At most five digits keeps toInt() far from overflow; anything else becomes 0 and fails the
    // same range test, as 70000 does.
    const int port = digits.match(portText).hasMatch() ? portText.toInt() : 0;
    if (port < 1 || port > 65535) {
        return refused(Text::tr("port réseau « %1 » : un nombre de 1 à 65535 est attendu")
                           .arg(OutsideText::shown(portText)));
    }
    address.host = host;
    address.port = quint16(port);
    return {address, {}};
}

QString PortAddress::toString() const
{
    // parse() lets a colon into a host only in the bracketed form, so a colon marks IPv6.
    const QString shownHost =
        host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1://%2:%3")
        .arg(scheme == Scheme::Rfc2217 ? Rfc2217Scheme : TcpScheme, shownHost)
        .arg(port);
}
