#include "Kesta15Page.h"

#include "Accessibility.h"
#include "Messages.h"
#include "NumericField.h"
#include "OutsideText.h"
#include "SequencerSession.h"
#include "SerialLink.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {

constexpr int StatusPixelSize = 16;
constexpr int FieldWidth = 49;
constexpr int FieldSpacing = 64;
constexpr int FieldsLeft = 72;
// lblModule grows to the left from this edge.
constexpr int ModuleRightEdge = 441;
constexpr int StatusTop = 208;

void makeStatusFont(QLabel *label)
{
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(StatusPixelSize);
    label->setFont(font);
}

} // namespace

Kesta15Page::Kesta15Page(QWidget *parent) : ModulePage(QStringLiteral("jspKESTA15"), parent)
{
    m_link = new SerialLink(Module::Kesta15, this);
    m_session = new SequencerSession(*m_link, this);
    connect(m_link, &SerialLink::failed, this, &Kesta15Page::onLinkFailed);

    addTitle(tr("KESTA15 - Séquenceur programmables 8 voies"));
    QLabel *channels = addLabel(tr("Nombre de voies"), FieldsLeft, 48);
    m_edtNbVoie = NumericField::place(this, QStringLiteral("edtNbVoie"), FieldsLeft, 64, FieldWidth,
                                      Limits::Channels);
    Accessibility::tieCaption(channels, m_edtNbVoie);
    Accessibility::describe(m_edtNbVoie,
                            Accessibility::rangeDescription(channels->text(), Limits::Channels));
    for (int i = 0; i < TempoCount; ++i) {
        const int x = FieldsLeft + FieldSpacing * i;
        QLabel *tempo = addLabel(tr("Tempo %1").arg(i + 1), x, 88);
        NumericField *field = NumericField::place(this, QStringLiteral("edtT%1").arg(i + 1), x, 104,
                                                  FieldWidth, Limits::Tempo);
        Accessibility::tieCaption(tempo, field);
        Accessibility::describe(field,
                                Accessibility::rangeDescription(tempo->text(), Limits::Tempo));
        m_edtT[size_t(i)] = field;
    }

    // Every button has its mnemonic; « Connecter » keeps Alt+C as « Déconnecter ».
    m_connecter = addButton(QStringLiteral("kesta15_Connecter"), connectText(false), 128, 176);
    m_identifier = addButton(QStringLiteral("kesta15_btnIdentifier"), tr("&Identifier"), 208, 176);
    m_envoyer = addButton(QStringLiteral("kesta15_btnEnvoyer"), tr("&Envoyer"), 288, 176);
    m_lecture = addButton(QStringLiteral("kesta15_btnLecture"), tr("&Lecture"), 368, 176);
    connect(m_connecter, &QPushButton::clicked, this, &Kesta15Page::kesta15_ConnecterClick);
    connect(m_identifier, &QPushButton::clicked, this, &Kesta15Page::kesta15_btnIdentifierClick);
    connect(m_envoyer, &QPushButton::clicked, this, &Kesta15Page::kesta15_btnEnvoyerClick);
    connect(m_lecture, &QPushButton::clicked, this, &Kesta15Page::kesta15_btnLectureClick);

    m_lblConnexion = addLabel(tr("Non connecté"), 128, StatusTop);
    m_lblConnexion->setObjectName(QStringLiteral("lblConnexion"));
    makeStatusFont(m_lblConnexion);
    m_lblConnexion->adjustSize();

    // Shows bytes from the module: plain text only, never markup.
    m_lblModule = addLabel(QString(), 0, StatusTop);
    m_lblModule->setObjectName(QStringLiteral("lblModule"));
    m_lblModule->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    makeStatusFont(m_lblModule);
    showModuleText(QString());

    setConnected(false);
}

Kesta15Page::~Kesta15Page() = default;

QString Kesta15Page::connectText(bool connected)
{
    return connected ? tr("Dé&connecter") : tr("&Connecter");
}

ReplyReceiver *Kesta15Page::receiver() const
{
    return m_session->receiver();
}

void Kesta15Page::setConnected(bool connected)
{
    if (connected) {
        // A remote site's port has no number: its address stands in for it.
        m_lblConnexion->setText(m_link->address()
                                    ? tr("Connecté à %1").arg(m_link->address()->toString())
                                    : tr("Connecté au COM%1").arg(m_link->PortNumber()));
        m_lblConnexion->setToolTip(m_link->devicePath());
    } else {
        m_lblConnexion->setText(tr("Non connecté"));
        m_lblConnexion->setToolTip(QString());
    }
    m_lblConnexion->adjustSize();
    m_connecter->setText(connectText(connected));
    m_identifier->setEnabled(connected);
    m_envoyer->setEnabled(connected);
    m_lecture->setEnabled(connected);
    setHoldsLink(connected);
}

void Kesta15Page::kesta15_ConnecterClick()
{
    // The identification shown was that of the module of the connection
    // ending now, or of an earlier one.
    showModuleText(QString());
    if (m_link->IsOpen()) {
        // Closing waits for the line with the event loop running: no request
        // or second press meanwhile.
        for (QPushButton *button : {m_connecter, m_identifier, m_envoyer, m_lecture})
            button->setEnabled(false);
        // The page is disconnected even when the last bytes could not be
        // delivered: the port has been released either way.
        QPointer<Kesta15Page> self(this);
        const bool closed = m_session->disconnectLink();
        if (!self)
            return;
        m_connecter->setEnabled(true);
        setConnected(false);
        if (!closed)
            Messages::warning(this, Messages::connectionError(), m_link->errorString());
        return;
    }

    // A failed open leaves the page disconnected and the port forgotten: the
    // next "Connecter" shows the port chooser again.
    if (!m_session->connectLink()) {
        Messages::warning(this, Messages::connectionError(), m_link->errorString());
        return;
    }
    setConnected(true);
}

void Kesta15Page::onLinkFailed(const QString &reason)
{
    // The device went away (adapter unplugged): the link has closed itself.
    m_session->disconnectLink();
    setConnected(false);
    showModuleText(QString());
    Messages::warning(this, Messages::connectionError(), reason);
}

void Kesta15Page::kesta15_btnIdentifierClick()
{
    // Returns nothing when the page went away during the wait, too.
    QPointer<Kesta15Page> self(this);
    if (const std::optional<QString> text = m_session->identify()) {
        showModuleText(*text);
        portWorked();
    } else if (self) {
        reportIncompleteAnswer();
    }
}

void Kesta15Page::kesta15_btnLectureClick()
{
    QPointer<Kesta15Page> self(this);
    if (const std::optional<Sequencer::Settings> settings = m_session->read()) {
        applySettings(*settings);
        keepSettingsExchange(JournalRecord::Kind::Read);
    } else if (self) {
        reportIncompleteAnswer();
    }
}

void Kesta15Page::reportIncompleteAnswer()
{
    // No answer at all says nothing, as ever; part of one is worth a word,
    // and so is one that could not be the settings asked for.
    const QByteArray bytes = m_session->takeIncompleteReply();
    const QByteArray refused = m_session->refusedReply();
    if (!refused.isEmpty()) {
        Messages::warning(this, tr("Réponse incohérente du module : %1 ne peut pas être ses "
                                   "réglages (du texte, pas des valeurs).")
                                    .arg(QString::fromLatin1(refused.toHex(' ').toUpper())));
        return;
    }
    if (bytes.isEmpty())
        return;
    Messages::warning(this, tr("Le module a répondu de façon incomplète : %1")
                                .arg(QString::fromLatin1(bytes.toHex(' ').toUpper())));
}

void Kesta15Page::kesta15_btnEnvoyerClick()
{
    // The fields as they are once the pause is over: the user may have
    // changed them meanwhile.
    QPointer<Kesta15Page> self(this);
    const std::optional<QByteArray> echo = m_session->write([this] { return fieldSettings(); });
    if (!echo) {
        if (self)
            reportIncompleteAnswer();
        return; // no answer: the fields keep what the user entered
    }

    // The module answers with what it stored; a short answer leaves the
    // fields at their lowest values.
    applySettings(Sequencer::Settings{});
    if (echo->size() >= Sequencer::SettingsReplyLength) {
        applySettings(Sequencer::parseSettings(*echo));
        keepSettingsExchange(JournalRecord::Kind::Sent);
    }
}

void Kesta15Page::keepSettingsExchange(JournalRecord::Kind kind)
{
    keepExchange(profile(),
                 JournalRecord::exchange(kind, m_link->PortNumber(), m_link->devicePath(),
                                         m_session->lastExchange().written,
                                         {m_session->lastExchange().reply}));
}

Profile Kesta15Page::profile() const
{
    Profile p = Profile::defaults(Module::Kesta15);
    p.sequencer = fieldSettings();
    return p;
}

void Kesta15Page::applyProfile(const Profile &profile)
{
    applySettings(profile.sequencer);
}

Sequencer::Settings Kesta15Page::fieldSettings() const
{
    Sequencer::Settings settings;
    settings.channels = m_edtNbVoie->value();
    for (int i = 0; i < TempoCount; ++i)
        settings.tempos[size_t(i)] = m_edtT[size_t(i)]->value();
    return settings;
}

void Kesta15Page::applySettings(const Sequencer::Settings &settings)
{
    // Each value held within its field's bounds, as kesta-cli shows a reply.
    const Sequencer::Settings held = settings.clamped();
    m_edtNbVoie->setValue(held.channels);
    for (int i = 0; i < TempoCount; ++i)
        m_edtT[size_t(i)]->setValue(held.tempos[size_t(i)]);
}

void Kesta15Page::showModuleText(const QString &text)
{
    // The module's own bytes: its control characters are shown, not obeyed.
    m_lblModule->setText(OutsideText::shown(text, qsizetype(Sequencer::IdentifyReplyLength) *
                                                      OutsideText::WidestEscape));
    m_lblModule->adjustSize();
    m_lblModule->move(ModuleRightEdge - m_lblModule->width(), StatusTop);
}
