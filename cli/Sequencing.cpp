/*
 * Carries out one request to the sequencer, from opening the port to the exit status. The request
 * runs first and prints its answer, then the link is disconnected, and a read or write reaches the
 * journal only if both steps succeeded. When a request yields no answer, a single method works out
 * the cause from the state left in the link, the session and its receiver, and picks both message
 * and status. The settings are printed as they were received, while the journal gets them clamped
 * to what the page can show.
 */
#include "Sequencing.h"

#include "Context.h"
#include "ExitCode.h"
#include "Journaling.h"
#include "Limits.h"
#include "Output.h"
#include "OutsideText.h"
#include "PortTarget.h"
#include "ReplyReceiver.h"
#include "SequencerSession.h"
#include "SerialLink.h"

#include <QJsonArray>
#include <QStringList>

#include <functional>

namespace Sequencing {

namespace {

QString settingsLine(const Sequencer::Settings &settings)
{
    QStringList tempos;
    for (const int tempo : settings.tempos)
        tempos << QString::number(tempo);
    return QStringLiteral("channels=%1 tempo=%2")
        .arg(settings.channels)
        .arg(tempos.join(QLatin1Char(',')));
}

// The settings as the page's fields show them once the reply is applied.
Profile shownInPage(const Sequencer::Settings &settings)
{
    // The defaults fill the fields that the reply says nothing about; only the sequencer part is
    // replaced.
    Profile profile = Profile::defaults(Module::Kesta15);
    profile.sequencer = settings.clamped();
    return profile;
}

// Meant for one run() per object: m_failure and m_keep are never cleared, so a second run would
// start with what the first one left.
class Exchange
{
public:
    Exchange(Context &context, const PortTarget &port)
        : m_context(context), m_port(port), m_link(Module::Kesta15), m_session(m_link)
    {
        // An unplugged adapter ends the request at once, not at its time-out.
        QObject::connect(&m_link, &SerialLink::failed, &m_session, [this](const QString &reason) {
            // Stored before the reset, because whyNoAnswer() reads it once the request has given
            // up.
            m_failure = reason;
            m_session.receiver()->reset();
        });
        QObject::connect(&m_link, &SerialLink::notice, &m_session,
                         [this](const QString &text) { Output::verbose(m_context, text); });
        QObject::connect(&m_session, &SequencerSession::frameWritten, &m_session,
                         [this](const QByteArray &frame) { Output::frameOut(m_context, frame); });
    }

    int run(Action action, const Sequencer::Settings &settings)
    {
        if (!m_port.open(m_link, m_context.catalog)) {
            m_context.error(m_link.errorString());
            return ExitCode::PortUnavailable;
        }
        int status = request(action, settings);
        // Done whatever the request returned, so a failed request releases the port too. The
        // result is false when the link did not close cleanly.
        const bool delivered = m_session.disconnectLink();
        // Only a request that succeeded is turned into a failure here. One that already failed has
        // printed its reason and keeps its more precise status, for example NoAnswer. The answer
        // itself was printed by request(), so a failed close can follow a result already on `out`.
        if (status == ExitCode::Done && !delivered) {
            m_context.error(QStringLiteral("échec de l'échange : %1").arg(m_link.errorString()));
            status = ExitCode::TransferFailed;
        }
        // m_keep stays empty after Identify, and calling an empty std::function would throw.
        if (status == ExitCode::Done && m_keep)
            m_keep();
        return status;
    }

private:
    int request(Action action, const Sequencer::Settings &settings)
    {
        switch (action) {
        case Action::Identify: {
            const std::optional<QString> text = m_session.identify();
            if (!text)
                return whyNoAnswer();
            // Built after the request, since it reads the session's last exchange.
            QJsonObject json = exchangeJson();
            json.insert(QStringLiteral("identification"), *text);
            Output::result(m_context, escaped(*text), json, Output::Kind::Data);
            return ExitCode::Done;
        }
        case Action::Read: {
            const std::optional<Sequencer::Settings> read = m_session.read();
            if (!read)
                return whyNoAnswer();
            printSettings(*read);
            keepExchange(JournalRecord::Kind::Read, *read);
            return ExitCode::Done;
        }
        case Action::Write: {
            // An echo can be present and still too short, so having a value is not enough: its
            // size is checked before it is parsed.
            const std::optional<QByteArray> echo = m_session.write(settings);
            if (!echo)
                return whyNoAnswer();
            if (echo->size() < Sequencer::SettingsReplyLength) {
                m_context.error(QStringLiteral("écho incomplet du module : %1 octet(s) (%2) au "
                                               "lieu de %3")
                                    .arg(echo->size())
                                    .arg(QString::fromLatin1(echo->toHex(' ').toUpper()))
                                    .arg(Sequencer::SettingsReplyLength));
                return ExitCode::TransferFailed;
            }
            // Parsed from the echo and not taken from `settings`, so the user sees what the module
            // answered, even where it differs from what was asked.
            printSettings(Sequencer::parseSettings(*echo));
            keepExchange(JournalRecord::Kind::Sent, Sequencer::parseSettings(*echo));
            return ExitCode::Done;
        }
        }
        // Each case above returns; this is reached only with a value outside the enumeration.
        return ExitCode::Usage;
    }

    // The exchange as --json shows it: where, what was written and answered.
    QJsonObject exchangeJson() const
    {
        const SequencerSession::Exchange &exchange = m_session.lastExchange();
        // A number of zero or less means there is no COM name to give, and "port" is then a JSON
        // null; 9 gives "COM9".
        const int number = m_port.comNumber(m_context.catalog);
        return {
            {QStringLiteral("module"), moduleName(Module::Kesta15)},
            {QStringLiteral("port"),
             number > 0 ? QJsonValue(QStringLiteral("COM%1").arg(number)) : QJsonValue()},
            {QStringLiteral("device"), m_link.devicePath()},
            {QStringLiteral("frames"), Output::hexFrames(exchange.written)},
            {QStringLiteral("reply"), Output::hex(exchange.reply)},
            {QStringLiteral("time"), Output::isoTime(QDateTime::currentDateTime())},
        };
    }

    // The settings the module sent, each value as it came.
    void printSettings(const Sequencer::Settings &settings)
    {
        QJsonObject json = exchangeJson();
        json.insert(QStringLiteral("channels"), settings.channels);
        QJsonArray tempos;
        for (const int tempo : settings.tempos)
            tempos.append(tempo);
        json.insert(QStringLiteral("tempo"), tempos);
        Output::result(m_context, settingsLine(settings), json, Output::Kind::Data);
    }

    // The journal entry of the exchange just made, kept once the port has
    // closed cleanly: the settings as the page's fields show the answer, the
    // frames and the reply as the session saw them.
    void keepExchange(JournalRecord::Kind kind, const Sequencer::Settings &answer)
    {
        // A copy, unlike the reference in exchangeJson(): the lambda runs after disconnectLink()
        // and must not depend on what the session holds by then.
        const SequencerSession::Exchange exchange = m_session.lastExchange();
        m_keep = [this, kind, answer, exchange] {
            keepInJournal(m_context, m_port, m_link, shownInPage(answer), kind, exchange.written,
                          {exchange.reply});
        };
    }

    // Why a request came back without an answer, said on `err`.
    int whyNoAnswer()
    {
        // The order of these tests decides the message. An interruption comes first because it
        // also ends the wait without an answer, and would otherwise be told as a link or module
        // fault.
        if (m_context.interrupted()) {
            m_context.error(QStringLiteral("interrompu : requête abandonnée, port fermé."));
            return ExitCode::Interrupted;
        }
        // The reason caught by the failure signal is preferred; the link's own text serves when
        // the port is closed without one.
        if (!m_failure.isEmpty() || !m_link.IsOpen()) {
            m_context.error(QStringLiteral("échec de l'échange : %1")
                                .arg(m_failure.isEmpty() ? m_link.errorString() : m_failure));
            return ExitCode::TransferFailed;
        }
        // Both are fetched before either is tested, and a refused reply is reported ahead of an
        // incomplete one. Bytes are shown as spaced hexadecimal: 0x0A 0xFF reads "0A FF".
        const QByteArray cut = m_session.takeIncompleteReply();
        const QByteArray refused = m_session.refusedReply();
        if (!refused.isEmpty()) {
            m_context.error(QStringLiteral("réponse incohérente du module : %1 ne peut pas être "
                                           "ses réglages (du texte, pas des valeurs)")
                                .arg(QString::fromLatin1(refused.toHex(' ').toUpper())));
            return ExitCode::TransferFailed;
        }
        if (!cut.isEmpty()) {
            m_context.error(QStringLiteral("le module a répondu de façon incomplète : %1")
                                .arg(QString::fromLatin1(cut.toHex(' ').toUpper())));
            return ExitCode::TransferFailed;
        }
        // Tested after the two replies above, so NoAnswer is returned only when neither holds a
        // byte; a partial answer followed by a time-out is a TransferFailed.
        if (m_session.receiver()->state().timedOut()) {
            m_context.error(QStringLiteral("le module n'a pas répondu dans les %1 ms")
                                .arg(ReplyReceiver::TimeOutMs));
            return ExitCode::NoAnswer;
        }
        // The request never got to wait: the link refused it or failed first
        // (a remote site that stopped confirming what it was sent, before its
        // failure is told). Its reason, not the module's.
        if (const QString error = m_link.errorString(); !error.isEmpty()) {
            m_context.error(QStringLiteral("échec de l'échange : %1").arg(error));
            return ExitCode::TransferFailed;
        }
        m_context.error(QStringLiteral("réponse incomplète du module : %1 octets attendus")
                            .arg(Sequencer::SettingsReplyLength));
        return ExitCode::TransferFailed;
    }

    // Held by reference: the context and the port must outlive this object.
    Context &m_context;
    const PortTarget &m_port;
    // Declared before m_session, which is built on it and therefore has to be destroyed first.
    SerialLink m_link;
    SequencerSession m_session;
    QString m_failure;
    // The journal entry of an exchange that succeeded, kept once the port is
    // closed and the line drained.
    std::function<void()> m_keep;
};

} // namespace

QString escaped(const QString &text)
{
    // One \xHH escape is four characters wide, so a text of 10 characters that all need it comes
    // to 40.
    return OutsideText::shown(text, qsizetype(Sequencer::IdentifyReplyLength) * 4,
                              OutsideText::Backslash::Doubled);
}

int run(Context &context, const PortTarget &port, Action action,
        const Sequencer::Settings &settings)
{
    // The temporary lives until run() has returned its status, which covers the call to m_keep and
    // its captured `this`. `settings` matters only for Write.
    return Exchange(context, port).run(action, settings);
}

} // namespace Sequencing
