#include "ListenWindow.h"

#include "Accessibility.h"
#include "CtcssFrame.h"
#include "HeardStrip.h"
#include "KeyerEncoding.h"
#include "KeyingStrip.h"
#include "Listening.h"
#include "ModuleMemory.h"
#include "ModulePage.h"
#include "Morse.h"
#include "PortMemory.h"
#include "SoundLoader.h"
#include "WavReader.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int LevelFloorDb = -60;
constexpr int StripHeight = 22;
constexpr int FrequencyPointScale = 3;
// A recording is fed in blocks of this many samples.
constexpr qsizetype FileBlock = 4800;
constexpr int WindowWidth = 620;

QString windowName(Module module)
{
    return QStringLiteral("frmEcoute") + moduleName(module);
}

} // namespace

ListenWindow *ListenWindow::open(ModulePage *page)
{
    auto *window =
        page->findChild<ListenWindow *>(windowName(page->module()), Qt::FindDirectChildrenOnly);
    if (!window) {
        window = new ListenWindow(page);
        window->show();
        window->startListening();
    } else {
        window->show();
        window->raise();
        window->activateWindow();
    }
    return window;
}

ListenWindow::ListenWindow(ModulePage *page)
    : QWidget(page, Qt::Window), m_page(page), m_expected(page->profile())
{
    setObjectName(windowName(page->module()));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Vérifier à l'écoute - %1").arg(moduleName(page->module())));
    resize(WindowWidth, sizeHint().height());
    const bool keyer = Listening::isKeyer(page->module());

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);

    m_inputs = new QComboBox(this);
    m_inputs->setObjectName(QStringLiteral("cbEntree"));
    auto *inputCaption = new QLabel(tr("&Entrée audio :"), this);
    Accessibility::tieCaption(inputCaption, m_inputs);
    Accessibility::describe(m_inputs, tr("La carte son qui reçoit la sortie audio du module ou "
                                         "d'un récepteur"));
    form->addRow(inputCaption, m_inputs);

    auto *levelRow = new QHBoxLayout;
    m_levelBar = new QProgressBar(this);
    m_levelBar->setObjectName(QStringLiteral("pbNiveau"));
    m_levelBar->setRange(LevelFloorDb, 0);
    m_levelBar->setValue(LevelFloorDb);
    m_levelBar->setTextVisible(false);
    Accessibility::name(m_levelBar, tr("Niveau de l'entrée"));
    m_level = new QLabel(this);
    m_level->setObjectName(QStringLiteral("lblNiveau"));
    m_level->setTextFormat(Qt::PlainText);
    levelRow->addWidget(m_levelBar, 1);
    levelRow->addWidget(m_level, 1);
    form->addRow(tr("Niveau :"), levelRow);

    if (keyer) {
        m_sent = new KeyingStrip(this);
        m_sent->setObjectName(QStringLiteral("stripEnvoye"));
        m_sent->setFixedHeight(StripHeight);
        Accessibility::name(m_sent, tr("Message envoyé au module"));
        form->addRow(tr("Envoyé :"), m_sent);
        m_heard = new HeardStrip(this);
        m_heard->setObjectName(QStringLiteral("stripEntendu"));
        m_heard->setFixedHeight(StripHeight);
        Accessibility::name(m_heard, tr("Manipulation entendue"));
        form->addRow(tr("Entendu :"), m_heard);
        m_text = new QLabel(this);
        m_text->setObjectName(QStringLiteral("lblTexteDecode"));
        m_text->setTextFormat(Qt::RichText); // built from escaped text only
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(tr("Texte décodé :"), m_text);
        m_measured = new QLabel(this);
        m_measured->setObjectName(QStringLiteral("lblMesures"));
        m_measured->setTextFormat(Qt::PlainText);
        m_measured->setWordWrap(true);
        form->addRow(tr("Mesures :"), m_measured);
    } else {
        m_frequency = new QLabel(this);
        m_frequency->setObjectName(QStringLiteral("lblFrequenceMesuree"));
        m_frequency->setTextFormat(Qt::PlainText);
        QFont big = m_frequency->font();
        big.setPointSizeF(big.pointSizeF() * FrequencyPointScale);
        big.setBold(true);
        m_frequency->setFont(big);
        form->addRow(tr("Fréquence mesurée :"), m_frequency);
        m_nearest = new QLabel(this);
        m_nearest->setObjectName(QStringLiteral("lblTonaliteProche"));
        m_nearest->setTextFormat(Qt::PlainText);
        m_nearest->setWordWrap(true);
        form->addRow(tr("Tonalité la plus proche :"), m_nearest);
    }

    m_verdict = new QLabel(this);
    m_verdict->setObjectName(QStringLiteral("lblVerdict"));
    m_verdict->setTextFormat(Qt::PlainText);
    m_verdict->setWordWrap(true);
    QFont bold = m_verdict->font();
    bold.setBold(true);
    m_verdict->setFont(bold);
    m_verdict->setFocusPolicy(Qt::TabFocus); // a screen reader can reach it
    layout->addWidget(m_verdict);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblEtatEcoute"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    m_listen = new QPushButton(tr("&Arrêter"), this);
    m_listen->setObjectName(QStringLiteral("btnArreterEcoute"));
    m_openFile = new QPushButton(tr("&Ouvrir un enregistrement…"), this);
    m_openFile->setObjectName(QStringLiteral("btnOuvrirEnregistrement"));
    Accessibility::name(m_openFile, tr("Ouvrir un enregistrement WAV à vérifier"));
    auto *close = new QPushButton(tr("&Fermer"), this);
    close->setObjectName(QStringLiteral("btnFermerEcoute"));
    Accessibility::name(close, tr("Fermer la vérification à l'écoute"));
    buttons->addWidget(m_listen);
    buttons->addWidget(m_openFile);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(RefreshIntervalMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &ListenWindow::refresh);
    connect(m_listen, &QPushButton::clicked, this, &ListenWindow::listenClicked);
    connect(m_openFile, &QPushButton::clicked, this, &ListenWindow::openRecording);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    fillInputs();
    connect(m_inputs, &QComboBox::activated, this, &ListenWindow::inputChosen);
    m_listen->setText(tr("É&couter"));
    Accessibility::name(m_listen, tr("Écouter l'entrée audio"));
    refresh();
}

ListenWindow::~ListenWindow()
{
    stopListening();
}

QString ListenWindow::number(double value, int decimals) const
{
    return QLocale(tr("fr_FR", "locale of the numbers in these texts"))
        .toString(value, 'f', decimals);
}

void ListenWindow::fillInputs()
{
    QString error;
    if (!m_input)
        m_input = SoundLoader::createInput(&error);
    m_inputs->clear();
    if (!m_input) {
        m_inputs->addItem(tr("Aucune entrée audio"), QByteArray());
        setStatus(error);
        return;
    }
    const QList<SoundInput::Device> devices = m_input->devices();
    QString defaultName;
    for (const SoundInput::Device &device : devices) {
        if (device.isDefault)
            defaultName = device.description;
    }
    m_inputs->addItem(defaultName.isEmpty()
                          ? tr("Entrée par défaut du système")
                          : tr("Entrée par défaut du système (%1)").arg(defaultName),
                      QByteArray());
    for (const SoundInput::Device &device : devices)
        m_inputs->addItem(device.description, device.id);
    const QByteArray remembered =
        QSettings(settingsFile(), QSettings::IniFormat).value(InputKey).toByteArray();
    const int index = m_inputs->findData(remembered);
    m_inputs->setCurrentIndex(index >= 0 ? index : 0);
}

QString ListenWindow::settingsFile() const
{
    return m_page && m_page->memory() ? m_page->memory()->settingsFile()
                                      : PortMemory::standardFile();
}

double ListenWindow::listenedSeconds() const
{
    return m_listening ? m_listening->seconds() : 0;
}

void ListenWindow::inputChosen()
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.setValue(InputKey, m_inputs->currentData().toByteArray());
    if (isListening() || !m_fromFile)
        startListening();
}

bool ListenWindow::isListening() const
{
    return m_input && m_input->isRecording();
}

void ListenWindow::listenClicked()
{
    if (isListening())
        stopListening();
    else
        startListening();
}

void ListenWindow::begin(int sampleRate)
{
    if (m_page)
        m_expected = m_page->profile();
    m_listening = std::make_unique<Listening>(m_expected, sampleRate);
    m_journaled = false;
    if (m_sent) {
        const Morse::Keying keying(m_expected.message);
        m_sent->setKeying(keying);
        Accessibility::describe(m_sent, Morse::describe(keying, m_expected.timing.wordsPerMinute));
    }
    if (m_heard)
        m_heard->clear();
}

bool ListenWindow::startListening()
{
    stopListening();
    QString error;
    if (!m_input)
        m_input = SoundLoader::createInput(&error);
    if (m_input) {
        const QByteArray id = m_inputs->currentData().toByteArray();
        error = m_input->start(
            id, SampleRate,
            [this](const float *samples, qint64 count) {
                if (m_listening)
                    m_listening->feed(samples, count);
            },
            [this](const QString &reason) { inputFailed(reason); });
        if (error.isEmpty() && (m_input->sampleRate() < MorseDecoder::MinimumRate ||
                                m_input->sampleRate() > MorseDecoder::MaximumRate)) {
            error = tr("L'entrée audio « %1 » enregistre à %2 Hz, hors de 8000 à 96000 Hz.")
                        .arg(m_input->deviceDescription())
                        .arg(m_input->sampleRate());
            m_input->stop();
        }
    }
    if (!error.isEmpty()) {
        setStatus(error + QLatin1Char(' ') +
                  tr("Un enregistrement peut toujours être vérifié (« Ouvrir un "
                     "enregistrement… »)."));
        refresh();
        return false;
    }
    m_fromFile = false;
    m_source = m_input->deviceDescription();
    begin(m_input->sampleRate());
    setStatus(tr("Écoute de « %1 »…").arg(m_source));
    m_listen->setText(tr("&Arrêter"));
    Accessibility::name(m_listen, tr("Arrêter l'écoute"));
    m_refreshTimer->start();
    refresh();
    return true;
}

void ListenWindow::stopListening()
{
    if (m_refreshTimer)
        m_refreshTimer->stop();
    if (!isListening())
        return;
    m_input->stop();
    m_listen->setText(tr("É&couter"));
    Accessibility::name(m_listen, tr("Écouter l'entrée audio"));
    setStatus(tr("Écoute arrêtée."));
    refresh();
}

void ListenWindow::inputFailed(const QString &error)
{
    m_refreshTimer->stop();
    m_listen->setText(tr("É&couter"));
    Accessibility::name(m_listen, tr("Écouter l'entrée audio"));
    setStatus(error);
    refresh();
}

void ListenWindow::openRecording()
{
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Ouvrir un enregistrement"), QString(),
                                     tr("Fichiers WAV (*.wav);;Tous les fichiers (*)"));
    if (!path.isEmpty())
        decodeFile(path);
}

bool ListenWindow::decodeFile(const QString &path)
{
    stopListening();
    std::vector<float> mono;
    int rate = 0;
    const QString error = readWav(path, &mono, &rate);
    if (!error.isEmpty()) {
        setStatus(error);
        return false;
    }
    m_fromFile = true;
    m_source = path;
    begin(rate);
    for (qsizetype at = 0; at < qsizetype(mono.size()); at += FileBlock)
        m_listening->feed(mono.data() + at, std::min(FileBlock, qsizetype(mono.size()) - at));
    m_listening->finish();
    setStatus(tr("Enregistrement vérifié : %1").arg(QDir::toNativeSeparators(path)));
    refresh();
    return true;
}

void ListenWindow::refresh()
{
    if (!m_listening) {
        m_level->setText(tr("pas d'écoute"));
        m_levelBar->setValue(LevelFloorDb);
        if (m_frequency)
            m_frequency->setText(QStringLiteral("—"));
        showVerdict();
        return;
    }
    const LevelMeter &level = m_listening->level();
    const double peak = level.peakDb();
    m_levelBar->setValue(int(std::clamp(peak, double(LevelFloorDb), 0.0)));
    const QString levelText =
        tr("%1 (crête %2 dB)")
            .arg(LevelMeter::text(level.level()), number(std::max(peak, double(LevelFloorDb)), 0));
    m_level->setText(levelText);
    m_levelBar->setAccessibleDescription(levelText);

    if (m_frequency) {
        const ToneMeter::Reading reading = m_listening->tone();
        const QString page = Ctcss::CtcssTable().value(m_expected.tonePosition);
        if (reading.steady) {
            m_frequency->setText(tr("%1 Hz").arg(number(reading.hz, 2)));
            m_nearest->setText(
                tr("%1 Hz (écart %2 Hz) ; la page indique « %3 »")
                    .arg(number(reading.nearestHz, 1), number(reading.deviationHz, 2), page));
        } else {
            m_frequency->setText(QStringLiteral("—"));
            m_nearest->setText(tr("pas de tonalité stable ; la page indique « %1 »").arg(page));
        }
        m_frequency->setAccessibleName(tr("Fréquence mesurée : %1").arg(m_frequency->text()));
    }
    if (m_text) {
        const QString heard = m_listening->heardText();
        const QList<int> differing = m_listening->differingCharacters();
        QString html;
        for (qsizetype i = 0; i < heard.size(); ++i) {
            const QString c = QString(heard.at(i)).toHtmlEscaped();
            html += differing.contains(int(i))
                        ? QStringLiteral("<u><font color=\"#c00000\">%1</font></u>")
                              .arg(c == QLatin1String(" ") ? QStringLiteral("&nbsp;") : c)
                        : c;
        }
        m_text->setText(heard.isEmpty() ? tr("(rien de décodé)") : html);
        m_text->setAccessibleName(tr("Texte décodé : %1").arg(heard));
        const double wpm = m_listening->wordsPerMinute();
        const double hz = m_listening->toneHz();
        const int pageHz = m_expected.timing.toneHz;
        m_measured->setText(
            tr("Vitesse : %1 WPM (réglée : %2) · Tonalité : %3 Hz (émise par le module : %4 Hz, "
               "page : %5 Hz)")
                .arg(wpm > 0 ? number(wpm, 1) : QStringLiteral("—"))
                .arg(m_expected.timing.wordsPerMinute)
                .arg(hz > 0 ? number(hz, 1) : QStringLiteral("—"),
                     number(Keyer::emittedToneHz(pageHz), 1))
                .arg(pageHz));
        m_heard->setHeard(m_listening->heardMarks(), m_listening->heardSymbols(), differing,
                          m_listening->messageStart(), m_expected.timing.wordsPerMinute);
    }
    showVerdict();
    if (m_listening->settled())
        keepInJournal();
}

void ListenWindow::showVerdict()
{
    QString text;
    bool final = false;
    if (!m_listening) {
        text = tr("Pas encore de verdict.");
    } else {
        const Verdict verdict = m_listening->verdict();
        final = m_listening->settled() || verdict.conforms;
        text = final ? verdict.text : tr("En écoute… %1").arg(verdict.text);
    }
    if (text == m_lastVerdict)
        return;
    m_lastVerdict = text;
    m_verdict->setText(text);
    // The label's name is the verdict; a screen reader is told when a verdict
    // is reached or changes (not at every character while one is heard).
    m_verdict->setAccessibleName(tr("Verdict : %1").arg(text));
    if (final) {
        QAccessibleEvent event(m_verdict, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void ListenWindow::keepInJournal()
{
    if (m_journaled || !m_listening || !m_page || !m_page->memory())
        return;
    m_journaled = true;
    m_page->memory()->keep(this, m_expected, m_listening->record(m_source, m_fromFile));
}

void ListenWindow::setStatus(const QString &text)
{
    m_status->setText(text);
    m_status->setAccessibleName(text);
}

QString ListenWindow::verdictText() const
{
    return m_verdict->text();
}

QString ListenWindow::statusText() const
{
    return m_status->text();
}

void ListenWindow::closeEvent(QCloseEvent *event)
{
    stopListening();
    event->accept();
}
