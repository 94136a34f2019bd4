#pragma once

#include "Journal.h"
#include "ModulePage.h"
#include "SequencerProtocol.h"

#include <array>

class QLabel;
class QPushButton;
class NumericField;
class ReplyReceiver;
class SequencerSession;

// KESTA15 programmable 8-channel sequencer: keeps its link open between
// "Connecter" and "Déconnecter", and while connected asks the module for its
// identification text, reads its channel count and seven delays, or writes
// them and shows what the module stored. The exchanges themselves are the
// SequencerSession's; the page holds the controls.
class Kesta15Page : public ModulePage
{
    // Kept names: the kesta15_...Click handlers. The rest is in Qt's style.
    Q_OBJECT
public:
    static constexpr int TempoCount = 7;

    explicit Kesta15Page(QWidget *parent = nullptr);
    ~Kesta15Page() override;

    SerialLink *link() const override { return m_link; }
    ReplyReceiver *receiver() const;
    Module module() const override { return Module::Kesta15; }
    Profile profile() const override;
    void applyProfile(const Profile &profile) override;

    void kesta15_ConnecterClick();
    void kesta15_btnIdentifierClick();
    void kesta15_btnLectureClick();
    void kesta15_btnEnvoyerClick();

private:
    // The connect button's text: « &Connecter », or « Dé&connecter » while
    // connected (the same Alt+C).
    static QString connectText(bool connected);
    void setConnected(bool connected);
    void onLinkFailed(const QString &reason);
    void applySettings(const Sequencer::Settings &settings);
    Sequencer::Settings fieldSettings() const;
    // The last request got its settings reply: keeps the exchange with what
    // the fields now show.
    // Tells the user when the last request timed out with part of an answer.
    void reportIncompleteAnswer();
    void keepSettingsExchange(JournalRecord::Kind kind);
    void showModuleText(const QString &text);

    SerialLink *m_link = nullptr;
    SequencerSession *m_session = nullptr;
    NumericField *m_edtNbVoie = nullptr;
    std::array<NumericField *, TempoCount> m_edtT{};
    QPushButton *m_connecter = nullptr;
    QPushButton *m_identifier = nullptr;
    QPushButton *m_envoyer = nullptr;
    QPushButton *m_lecture = nullptr;
    QLabel *m_lblConnexion = nullptr;
    QLabel *m_lblModule = nullptr;
};
