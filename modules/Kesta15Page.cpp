#include "Kesta15Page.h"

#include "Journal.h"
#include "Messages.h"
#include "NumericField.h"
#include "Pause.h"
#include "ReplyReceiver.h"
#include "SequencerProtocol.h"
#include "SerialLink.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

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
    m_link = new SerialLink(QStringLiteral("aCom"), SerialLink::ControlLines::Deasserted, this);
    m_receiver = new ReplyReceiver(*m_link, this);
    connect(m_link, &SerialLink::failed, this, &Kesta15Page::onLinkFailed);

    addTitle(QStringLiteral("KESTA15 - Séquenceur programmables 8 voies"));
    addLabel(QStringLiteral("Nombre de voies"), FieldsLeft, 48);
    m_edtNbVoie = NumericField::place(this, QStringLiteral("edtNbVoie"), FieldsLeft, 64, FieldWidth,
                                      Limits::Channels);
    for (int i = 0; i < TempoCount; ++i) {
        const int x = FieldsLeft + FieldSpacing * i;
        addLabel(QStringLiteral("Tempo %1").arg(i + 1), x, 88);
        m_edtT[size_t(i)] = NumericField::place(this, QStringLiteral("edtT%1").arg(i + 1), x, 104,
                                                FieldWidth, Limits::Tempo);
    }

    m_connecter =
        addButton(QStringLiteral("kesta15_Connecter"), QStringLiteral("Connecter"), 128, 176);
    m_identifier =
        addButton(QStringLiteral("kesta15_btnIdentifier"), QStringLiteral("Identifier"), 208, 176);
    m_envoyer =
        addButton(QStringLiteral("kesta15_btnEnvoyer"), QStringLiteral("Envoyer"), 288, 176);
    m_lecture =
        addButton(QStringLiteral("kesta15_btnLecture"), QStringLiteral("Lecture"), 368, 176);
    connect(m_connecter, &QPushButton::clicked, this, &Kesta15Page::kesta15_ConnecterClick);
    connect(m_identifier, &QPushButton::clicked, this, &Kesta15Page::kesta15_btnIdentifierClick);
    connect(m_envoyer, &QPushButton::clicked, this, &Kesta15Page::kesta15_btnEnvoyerClick);
    connect(m_lecture, &QPushButton::clicked, this, &Kesta15Page::kesta15_btnLectureClick);

    m_lblConnexion = addLabel(QStringLiteral("Non connecté"), 128, StatusTop);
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

void Kesta15Page::setConnected(bool connected)
{
    if (connected) {
        m_lblConnexion->setText(QStringLiteral("Connecté au COM%1").arg(m_link->PortNumber()));
        m_lblConnexion->setToolTip(m_link->DevicePath());
    } else {
        m_lblConnexion->setText(QStringLiteral("Non connecté"));
        m_lblConnexion->setToolTip(QString());
    }
    m_lblConnexion->adjustSize();
    m_connecter->setText(connected ? QStringLiteral("Déconnecter") : QStringLiteral("Connecter"));
    m_identifier->setEnabled(connected);
    m_envoyer->setEnabled(connected);
    m_lecture->setEnabled(connected);
    setHoldsLink(connected);
}

void Kesta15Page::kesta15_ConnecterClick()
{
    if (m_link->IsOpen()) {
        // Close() has released the port even when it reports that the last
        // bytes could not be delivered: the page is disconnected either way.
        const bool closed = m_link->Close();
        const QString reason = m_link->ErrorString();
        m_link->SetPortNumber(0);
        setConnected(false);
        m_receiver->Reset();
        if (!closed)
            Messages::warning(this, Messages::connectionError(), reason);
        return;
    }

    // A failed open leaves the page as it was; a port the user chose is kept,
    // so the next "Connecter" tries it again without asking.
    if (!m_link->Open()) {
        Messages::warning(this, Messages::connectionError(), m_link->ErrorString());
        return;
    }
    setConnected(true);
    m_receiver->Reset();
}

void Kesta15Page::onLinkFailed(const QString &reason)
{
    // The device went away (adapter unplugged): the link has closed itself.
    m_link->Close();
    m_link->SetPortNumber(0);
    setConnected(false);
    m_receiver->Reset();
    Messages::warning(this, Messages::connectionError(), reason);
}

bool Kesta15Page::sendRequest(const QByteArray &frame)
{
    if (m_link->Write(frame))
        return true;
    // Only a link that is closed or failing refuses a request; its failure is
    // reported on its own. Nothing will answer: end the request now.
    m_receiver->Reset();
    return false;
}

std::optional<QByteArray> Kesta15Page::awaitReply(quint32 request, const QByteArray &frame)
{
    if (!sendRequest(frame))
        return std::nullopt;
    m_receiver->StartTimer();
    QPointer<Kesta15Page> self(this);
    if (!m_receiver->WaitReply(request) || !self)
        return std::nullopt;
    return m_receiver->TakeBuffer();
}

void Kesta15Page::kesta15_btnIdentifierClick()
{
    const quint32 request = m_receiver->BeginRequest(Sequencer::IdentifyReplyLength);
    std::optional<QByteArray> reply = awaitReply(request, Sequencer::IdentifyRequest());
    if (!reply)
        return;
    reply->chop(1); // the end byte, or the 50th byte of a reply without one
    showModuleText(Sequencer::DecodeText(*reply));
    portWorked();
}

void Kesta15Page::kesta15_btnLectureClick()
{
    const quint32 request = m_receiver->BeginRequest(Sequencer::SettingsReplyLength);
    const std::optional<QByteArray> reply = awaitReply(request, Sequencer::ReadRequest());
    if (reply && reply->size() >= Sequencer::SettingsReplyLength) {
        applyReply(*reply);
        keepSettingsExchange(true, {Sequencer::ReadRequest()}, *reply);
    }
}

void Kesta15Page::kesta15_btnEnvoyerClick()
{
    const quint32 request = m_receiver->BeginRequest(Sequencer::SettingsReplyLength);
    if (!sendRequest(Sequencer::WriteAnnounce()))
        return;
    QPointer<Kesta15Page> self(this);
    Pause(Sequencer::WriteAnnounceMs);
    if (!self)
        return;

    // The fields as they are now: the user may have changed them during the
    // pause.
    Sequencer::Settings settings;
    settings.channels = m_edtNbVoie->value();
    for (int i = 0; i < TempoCount; ++i)
        settings.tempos[size_t(i)] = m_edtT[size_t(i)]->value();
    const QByteArray frame = Sequencer::SettingsFrame(settings);
    const std::optional<QByteArray> reply = awaitReply(request, frame);
    if (!reply)
        return; // no answer: the fields keep what the user entered

    // The module answers with what it stored; a short answer leaves the
    // fields at their lowest values.
    m_edtNbVoie->setValue(0);
    for (QSpinBox *field : m_edtT)
        field->setValue(0);
    if (reply->size() >= Sequencer::SettingsReplyLength) {
        applyReply(*reply);
        keepSettingsExchange(false, {Sequencer::WriteAnnounce(), frame}, *reply);
    }
}

void Kesta15Page::keepSettingsExchange(bool read, const QByteArrayList &written,
                                       const QByteArray &reply)
{
    JournalRecord record;
    record.kind = read ? JournalRecord::Kind::Read : JournalRecord::Kind::Sent;
    record.time = QDateTime::currentDateTime();
    record.port = m_link->PortNumber();
    record.device = m_link->DevicePath();
    record.written = written;
    record.received = {QByteArray(1, char(ReplyState::StartByte)) + reply};
    keepExchange(profile(), record);
}

Profile Kesta15Page::profile() const
{
    Profile p = Profile::defaults(Module::Kesta15);
    p.sequencer.channels = m_edtNbVoie->value();
    for (int i = 0; i < TempoCount; ++i)
        p.sequencer.tempos[size_t(i)] = m_edtT[size_t(i)]->value();
    return p;
}

void Kesta15Page::applyProfile(const Profile &profile)
{
    m_edtNbVoie->setValue(profile.sequencer.channels);
    for (int i = 0; i < TempoCount; ++i)
        m_edtT[size_t(i)]->setValue(profile.sequencer.tempos[size_t(i)]);
}

void Kesta15Page::applyReply(const QByteArray &reply)
{
    // The fields clamp what they are given to their bounds.
    const Sequencer::Settings settings = Sequencer::ParseSettings(reply);
    m_edtNbVoie->setValue(settings.channels);
    for (int i = 0; i < TempoCount; ++i)
        m_edtT[size_t(i)]->setValue(settings.tempos[size_t(i)]);
}

void Kesta15Page::showModuleText(const QString &text)
{
    m_lblModule->setText(text);
    m_lblModule->adjustSize();
    m_lblModule->move(ModuleRightEdge - m_lblModule->width(), StatusTop);
}
