#pragma once

#include "ModulePage.h"

#include <optional>

#include <array>

class QLabel;
class QPushButton;
class QSpinBox;
class ReplyReceiver;

// KESTA15 programmable 8-channel sequencer: keeps its link open between
// "Connecter" and "Déconnecter", and while connected asks the module for its
// identification text, reads its channel count and seven delays, or writes
// them and shows what the module stored.
class Kesta15Page : public ModulePage
{
    Q_OBJECT
public:
    static constexpr int TempoCount = 7;

    explicit Kesta15Page(QWidget *parent = nullptr);
    ~Kesta15Page() override;

    SerialLink *link() const override { return m_link; }
    Module module() const override { return Module::Kesta15; }
    Profile profile() const override;
    void applyProfile(const Profile &profile) override;
    ReplyReceiver *receiver() const { return m_receiver; }

    void kesta15_ConnecterClick();
    void kesta15_btnIdentifierClick();
    void kesta15_btnLectureClick();
    void kesta15_btnEnvoyerClick();

private:
    void setConnected(bool connected);
    void onLinkFailed(const QString &reason);
    void applyReply(const QByteArray &reply);
    // A complete settings reply: keeps the exchange with what the fields now
    // show, the request's frames and the reply from its start byte.
    void keepSettingsExchange(bool read, const QByteArrayList &written, const QByteArray &reply);
    void showModuleText(const QString &text);
    bool sendRequest(const QByteArray &frame);
    // Writes the request's last frame, starts the reply timer and waits: the
    // reply, or nothing when the request timed out or was taken over, or the
    // page went away meanwhile.
    std::optional<QByteArray> awaitReply(quint32 request, const QByteArray &frame);

    SerialLink *m_link = nullptr;
    ReplyReceiver *m_receiver = nullptr;
    QSpinBox *m_edtNbVoie = nullptr;
    std::array<QSpinBox *, TempoCount> m_edtT{};
    QPushButton *m_connecter = nullptr;
    QPushButton *m_identifier = nullptr;
    QPushButton *m_envoyer = nullptr;
    QPushButton *m_lecture = nullptr;
    QLabel *m_lblConnexion = nullptr;
    QLabel *m_lblModule = nullptr;
};
