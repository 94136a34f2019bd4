/*
 * Checks by ear what a module was sent: sound from an audio input or a WAV file goes through a
 * Listening, which judges it against the page's profile, and optionally through a Watch, which
 * follows repeated identifications. Live sound arrives by callback into m_listening and m_watch;
 * for a file both are moved into a FileJob, fed on a worker thread and moved back when it ends.
 * begin() starts each new check, and refresh(), run by a timer and after state changes, draws the
 * results, journals the judgements and announces verdicts. m_source and m_fromFile must be set
 * before begin(), because a new watch names its source from them.
 */
#include "ListenWindow.h"

#include "Accessibility.h"
#include "CtcssFrame.h"
#include "FileAccess.h"
#include "HeardStrip.h"
#include "KeyerEncoding.h"
#include "KeyingStrip.h"
#include "Listening.h"
#include "ModuleMemory.h"
#include "ModulePage.h"
#include "Morse.h"
#include "NumberText.h"
#include "OutsideText.h"
#include "PortMemory.h"
#include "SoundLoader.h"
#include "Watch.h"
#include "WavReader.h"

#include <QAccessible>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <cmath>
#include <vector>

namespace {

// Bottom of the level bar's range; refresh() clamps quieter peaks to it, so a peak of -75 dB is
// drawn as -60.
constexpr int LevelFloorDb = -60;
constexpr int StripHeight = 22;
constexpr int FrequencyScale = 3;
// A recording is read and fed in blocks of this many frames.
constexpr qint64 FileBlock = 4800;
constexpr int WindowWidth = 620;
constexpr int ProgressSteps = 1000;
// The characters of the sent strip kept left of the first difference.
constexpr int CharactersBeforeDifference = 3;
constexpr int UnitsPerCharacter = 10; // about, with its gap
// A watched input that failed is tried again this often.
constexpr int RestartMs = 2000;
// Lines of the watch's list shown without scrolling.
constexpr int WatchRows = 5;
constexpr int SecondsPerMinute = 60;

// The object name under which open() finds a page's existing window, so the constructor must set
// this same name.
QString windowName(Module module)
{
    return QStringLiteral("frmEcoute") + moduleName(module);
}

QString number(double value, int decimals)
{
    return NumberText::decimal(value, decimals);
}

} // namespace

// A recording read away from the window's thread: the worker owns the
// listening until it ends; the window reads only the atomics meanwhile.
struct ListenWindow::FileJob
{
    // Declared before the reader that is opened on it, so it is destroyed after that reader.
    QFile file;
    WavReader reader;
    // Moved in from m_listening by decodeFile() and handed back by fileRead(); in between, the
    // window's own pointer is null.
    std::unique_ptr<Listening> listening;
    std::unique_ptr<Watch> watch; // « Surveiller »: fed the same sound
    // Added to by the worker after each block is fed; the window loads it for the progress bar and
    // the seconds listened.
    std::atomic<qint64> framesRead{0};
    // Set by the window and looked at between blocks, so a cancelled worker still finishes the
    // block in hand.
    std::atomic<bool> cancel{false};
    qint64 frames = 0; // 0: unknown
    // A plain string written by the worker: the window may read it only after waiting for the
    // thread.
    QString error;     // the reader's, when it failed
    QThread *thread = nullptr;
    // Tells this job from a later one when a finished signal arrives late.
    int serial = 0;

    // The worker thread's body: reads block by block until the end, an error or a cancel. It
    // touches no widget; the window learns of the end through the thread's finished signal.
    void run()
    {
        std::vector<float> block(static_cast<size_t>(FileBlock));
        while (!cancel.load()) {
            const qint64 n = reader.read(block.data(), FileBlock);
            // A failed read leaves without finish(); fileRead() sees the error text and drops what
            // was heard so far.
            if (n < 0) {
                error = reader.errorString();
                return;
            }
            if (n == 0)
                break;
            // The count actually read is passed, because the last block is usually shorter than
            // FileBlock.
            listening->feed(block.data(), n);
            if (watch)
                watch->feed(block.data(), n);
            framesRead.fetch_add(n);
        }
        // finish() closes the check at the end of the sound. It is skipped after a cancel, where
        // fileRead() throws the result away.
        if (!cancel.load()) {
            listening->finish();
            if (watch)
                watch->finish();
        }
    }
};

// Keeps one window per page and module. A new one starts listening at once; an existing one is
// brought forward and takes over the page's present settings, with its listening, recording or
// result left as it was.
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
        window->followPage();
    }
    return window;
}

// Builds the controls for one of two layouts, chosen by the module: strips, decoded text and the
// watch for a keyer, or large frequency digits for a tone module. The sent strip gets its keying
// later, in begin().
ListenWindow::ListenWindow(ModulePage *page)
    : QWidget(page, Qt::Window), m_page(page), m_expected(page->profile())
{
    Accessibility::markWindow(this);
    setObjectName(windowName(page->module()));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Vérifier à l'écoute - %1").arg(moduleName(page->module())));
    // Decides which widgets exist. The other methods test pointers such as m_sent, m_text,
    // m_frequency and m_watchList to tell the two layouts apart.
    const bool keyer = Listening::isKeyer(page->module());

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    layout->addLayout(form);

    m_inputs = new QComboBox(this);
    m_inputs->setObjectName(QStringLiteral("cbEntree"));
    m_inputs->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto *inputCaption = new QLabel(tr("&Entrée audio :"), this);
    Accessibility::tieCaption(inputCaption, m_inputs);
    Accessibility::describe(m_inputs, tr("La carte son qui reçoit la sortie audio du module ou "
                                         "d'un récepteur"));
    form->addRow(inputCaption, m_inputs);

    auto *levelRow = new QHBoxLayout;
    m_levelBar = new QProgressBar(this);
    m_levelBar->setObjectName(QStringLiteral("pbNiveau"));
    // The bar works directly in decibels, with full scale, 0 dB, at its right end.
    m_levelBar->setRange(LevelFloorDb, 0);
    m_levelBar->setValue(LevelFloorDb);
    m_levelBar->setTextVisible(false);
    Accessibility::name(m_levelBar, tr("Niveau de l'entrée"));
    m_level = new QLabel(this);
    m_level->setObjectName(QStringLiteral("lblNiveau"));
    m_level->setTextFormat(Qt::PlainText);
    m_level->setWordWrap(true);
    levelRow->addWidget(m_levelBar, 1);
    levelRow->addWidget(m_level, 2);
    form->addRow(tr("Niveau :"), levelRow);

    if (keyer) {
        m_sent = new KeyingStrip(this);
        m_sent->setObjectName(QStringLiteral("stripEnvoye"));
        m_sent->setFixedHeight(StripHeight);
        m_sent->setMinimumWidth(1);
        Accessibility::name(m_sent, tr("Message envoyé au module"));
        form->addRow(tr("Envoyé :"), m_sent);
        m_heard = new HeardStrip(this);
        m_heard->setObjectName(QStringLiteral("stripEntendu"));
        m_heard->setFixedHeight(StripHeight);
        Accessibility::name(m_heard, tr("Manipulation entendue"));
        form->addRow(tr("Entendu :"), m_heard);
        // The two strips share one time line: scrolling one scrolls the other.
        connect(m_sent, &KeyingStrip::scrolled, m_heard, &HeardStrip::setScrollOffset);
        // The way back does not loop: a strip already at the offset it receives emits nothing, so
        // the exchange stops once both agree.
        connect(m_heard, &HeardStrip::scrolled, m_sent, &KeyingStrip::setScrollOffset);
        m_text = new QLabel(this);
        m_text->setObjectName(QStringLiteral("lblTexteDecode"));
        m_text->setTextFormat(Qt::RichText); // built from escaped text only
        m_text->setWordWrap(true);
        // The Ignored width keeps a long decoded text from widening the window; it wraps within
        // the width there is.
        m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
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
        // Large digits, read from across the bench. The font may be sized in
        // pixels (its point size is then -1).
        QFont big = m_frequency->font();
        if (big.pointSizeF() > 0)
            big.setPointSizeF(big.pointSizeF() * FrequencyScale);
        else
            big.setPixelSize(std::max(1, big.pixelSize()) * FrequencyScale);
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
    m_verdict->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_verdict->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_verdict->setFocusPolicy(Qt::TabFocus); // a screen reader can reach it
    // Named from the start: a label without a name would announce each text.
    m_verdict->setAccessibleName(tr("Verdict : %1").arg(tr("Pas encore de verdict.")));
    layout->addWidget(m_verdict);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblEtatEcoute"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_status);

    if (keyer) {
        // « Surveiller »: the identifications as heard, over hours.
        m_nextDue = new QLabel(this);
        m_nextDue->setObjectName(QStringLiteral("lblProchaineIdentification"));
        m_nextDue->setTextFormat(Qt::PlainText);
        m_nextDue->setWordWrap(true);
        m_nextDue->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(m_nextDue);
        m_watchList = new QListWidget(this);
        m_watchList->setObjectName(QStringLiteral("lstSurveillance"));
        m_watchList->setWordWrap(true);
        m_watchList->setMinimumHeight(m_watchList->fontMetrics().lineSpacing() * WatchRows);
        Accessibility::name(m_watchList, tr("Identifications surveillées"));
        layout->addWidget(m_watchList, 1);
        // Hidden until setWatching() shows them and makes room.
        m_nextDue->hide();
        m_watchList->hide();
    }

    auto *fileRow = new QHBoxLayout;
    m_fileProgress = new QProgressBar(this);
    m_fileProgress->setObjectName(QStringLiteral("pbLectureEnregistrement"));
    m_fileProgress->setRange(0, ProgressSteps);
    Accessibility::name(m_fileProgress, tr("Lecture de l'enregistrement"));
    m_cancelFile = new QPushButton(tr("A&nnuler"), this);
    m_cancelFile->setObjectName(QStringLiteral("btnAnnulerLecture"));
    Accessibility::name(m_cancelFile, tr("Annuler la lecture de l'enregistrement"));
    fileRow->addWidget(m_fileProgress, 1);
    fileRow->addWidget(m_cancelFile);
    layout->addLayout(fileRow);
    m_fileProgress->hide();
    m_cancelFile->hide();
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    if (keyer) {
        m_watchButton = new QPushButton(tr("&Surveiller"), this);
        m_watchButton->setObjectName(QStringLiteral("btnSurveiller"));
        // Checkable, so that both a click and setChecked() emit toggled, which leads to
        // setWatching().
        m_watchButton->setCheckable(true);
        Accessibility::name(m_watchButton,
                            tr("Surveiller chaque identification et l'intervalle de répétition"));
    }
    m_listen = new QPushButton(tr("&Arrêter"), this);
    m_listen->setObjectName(QStringLiteral("btnArreterEcoute"));
    m_openFile = new QPushButton(tr("&Ouvrir un enregistrement…"), this);
    m_openFile->setObjectName(QStringLiteral("btnOuvrirEnregistrement"));
    Accessibility::name(m_openFile, tr("Ouvrir un enregistrement WAV à vérifier"));
    m_copy = new QPushButton(tr("Co&pier"), this);
    m_copy->setObjectName(QStringLiteral("btnCopierVerdict"));
    Accessibility::name(m_copy, tr("Copier le verdict et les mesures"));
    auto *close = new QPushButton(tr("&Fermer"), this);
    close->setObjectName(QStringLiteral("btnFermerEcoute"));
    Accessibility::name(close, tr("Fermer la vérification à l'écoute"));
    buttons->addWidget(m_listen);
    buttons->addWidget(m_openFile);
    buttons->addWidget(m_copy);
    if (m_watchButton)
        buttons->addWidget(m_watchButton);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // Ticks only while a watched input is lost: inputFailed() starts it, and a successful restart,
    // a stop or the end of the watch stops it.
    m_restartTimer = new QTimer(this);
    m_restartTimer->setInterval(RestartMs);
    connect(m_restartTimer, &QTimer::timeout, this, &ListenWindow::restartInput);
    if (m_watchButton)
        connect(m_watchButton, &QPushButton::toggled, this, &ListenWindow::setWatching);
    // Not started here: the timer runs from the moment an input has opened or a recording is being
    // read.
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(RefreshIntervalMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &ListenWindow::refresh);
    connect(m_listen, &QPushButton::clicked, this, &ListenWindow::listenClicked);
    connect(m_openFile, &QPushButton::clicked, this, &ListenWindow::openRecording);
    connect(m_copy, &QPushButton::clicked, this, &ListenWindow::copyResult);
    connect(m_cancelFile, &QPushButton::clicked, this, &ListenWindow::cancelFile);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(page, &ModulePage::sentToModule, this, &ListenWindow::pageSent);

    // The list is filled before the signal is connected, and activated reports user choices only,
    // so restoring the remembered input neither rewrites the setting nor starts listening.
    fillInputs();
    connect(m_inputs, &QComboBox::activated, this, &ListenWindow::inputChosen);
    m_listen->setText(tr("É&couter"));
    Accessibility::name(m_listen, tr("Écouter l'entrée audio"));
    resize(WindowWidth, sizeHint().height());
    refresh();
}

// Ends both sources of sound before the members they use are destroyed. The worker has a pointer
// into m_job and the input's callbacks hold this window, so neither may outlive it.
ListenWindow::~ListenWindow()
{
    // The page may be going too: nothing is shown or asked of it now.
    if (m_job) {
        m_job->cancel.store(true);
        // Waiting is required: destroying a QThread that is still running aborts the program.
        m_job->thread->wait();
        delete m_job->thread;
    }
    if (m_input)
        m_input->stop();
}

// Makes the input if there is none yet, lists its devices and selects the remembered one. Each
// entry carries the device's id as its data, which startInput() reads later.
void ListenWindow::fillInputs()
{
    QString error;
    if (!m_input)
        m_input = SoundLoader::createInput(&error);
    m_inputs->clear();
    // Without audio support the list holds a single entry and the reason goes to the status line;
    // recordings can still be opened.
    if (!m_input) {
        m_inputs->addItem(tr("Aucune entrée audio"), QByteArray());
        setStatus(error);
        return;
    }
    // The first entry is added blank, with an empty id, and updateDefaultInput() writes its text,
    // as it does again at each start.
    m_inputs->addItem(QString(), QByteArray());
    updateDefaultInput();
    for (const SoundInput::Device &device : m_input->devices())
        m_inputs->addItem(OutsideText::shown(device.description), device.id);
    const QByteArray remembered =
        QSettings(settingsFile(), QSettings::IniFormat).value(InputKey).toByteArray();
    const int index = m_inputs->findData(remembered);
    // findData() gives -1 when the remembered device is no longer present; the first entry, the
    // system's default, is then chosen.
    m_inputs->setCurrentIndex(index >= 0 ? index : 0);
}

// The first entry names the system's default input as it is now: the default
// may change while the window is open.
void ListenWindow::updateDefaultInput()
{
    if (!m_input || m_inputs->count() == 0)
        return;
    QString defaultName;
    for (const SoundInput::Device &device : m_input->devices()) {
        if (device.isDefault)
            defaultName = device.description;
    }
    m_inputs->setItemText(
        0, defaultName.isEmpty()
               ? tr("Entrée par défaut du système")
               : tr("Entrée par défaut du système (%1)").arg(OutsideText::shown(defaultName)));
}

// The page's own settings file when it has a memory, else the standard one, so the chosen input is
// remembered in either case.
QString ListenWindow::settingsFile() const
{
    return m_page && m_page->memory() ? m_page->memory()->settingsFile()
                                      : PortMemory::standardFile();
}

// Seconds of sound taken in so far. During a file job they come from the atomic frame count, since
// the Listening then belongs to the worker: 96000 frames at 48000 Hz give 2 seconds.
double ListenWindow::listenedSeconds() const
{
    if (m_job)
        return m_job->reader.sampleRate() > 0
                   ? double(m_job->framesRead.load()) / m_job->reader.sampleRate()
                   : 0;
    return m_listening ? m_listening->seconds() : 0;
}

// Remembers the choice, then restarts on the new input. The exception is when a recording was
// checked last and nothing is listening: its result then stays on show.
void ListenWindow::inputChosen()
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.setValue(InputKey, m_inputs->currentData().toByteArray());
    if (isListening() || !m_fromFile)
        startListening();
}

// Counts an input that is still opening as listening, so the button can stop it before the first
// sound comes.
bool ListenWindow::isListening() const
{
    return m_input && (m_input->isRecording() || m_input->isOpening());
}

bool ListenWindow::isReadingFile() const
{
    return m_job != nullptr;
}

void ListenWindow::listenClicked()
{
    if (isListening())
        stopListening();
    else
        startListening();
}

// Takes over the page's present settings without starting a new check: the running Listening and
// Watch keep what they heard and get a new expectation. An unchanged profile costs nothing more
// than the comparison.
void ListenWindow::followPage()
{
    if (!m_page)
        return;
    const Profile now = m_page->profile();
    if (now == m_expected)
        return;
    m_expected = now;
    // While a recording is read the Listening is the worker's and must not be touched; fileRead()
    // gives it the newest profile at the end.
    if (m_listening && !m_job)
        m_listening->setExpected(m_expected);
    // The watch counts its interval in seconds: a repetition of 10 minutes is passed as 600.
    if (m_watch && !m_job)
        m_watch->setExpected(
            {{m_expected.message, m_expected.timing.wordsPerMinute, m_expected.timing.toneHz,
              ExpectedBy::Page},
             Keyer::intervalMinutes(m_expected.timing.hours, m_expected.timing.minutes) *
                 double(SecondsPerMinute)});
    if (m_sent) {
        const Morse::Keying keying(m_expected.message);
        m_sent->setKeying(keying);
        Accessibility::describe(m_sent, Morse::describe(keying, m_expected.timing.wordsPerMinute));
    }
}

// The page has sent new settings to the module, so a live listening starts over with a fresh
// check. When no input is recording, the new expectation is all that changes.
void ListenWindow::pageSent()
{
    followPage();
    // While the input opens there is nothing to restart: it begins afresh.
    if (!m_input || !m_input->isRecording())
        return;
    // What was judged since the last refresh is kept first: it goes with the
    // old check.
    keepJudgements();
    // Comes before begin(), which replaces the watch: entries not yet listed would go with the old
    // one.
    showWatch();
    // What the module keys from now on is a new check.
    begin(m_input->sampleRate(), true);
    setStatus(tr("Envoyé au module : nouvelle vérification, écoute de « %1 »…")
                  .arg(OutsideText::shown(m_source)));
    refresh();
}

// Empties the heard side when there is no result to show: an input or a file refused, a reading
// cancelled or failed. The sent strip stays, as it shows the page's message and not a result.
void ListenWindow::clearResult()
{
    m_listening.reset();
    // Forgotten along with the listening, so that the next description counts as new even if it
    // reads the same.
    m_heardDescription.clear();
    if (m_heard) {
        m_heard->clear();
        Accessibility::describe(m_heard, QString());
    }
    refresh();
}

// Starts a new check at the given sample rate; `live` is false for a recording. Callers set
// m_source and m_fromFile first. The page is read again before anything is built, so the
// Listening, the Watch and the sent strip share one expectation.
void ListenWindow::begin(int sampleRate, bool live)
{
    followPage();
    m_listening = std::make_unique<Listening>(m_expected, sampleRate, live);
    m_heardDescription.clear();
    m_watch.reset();
    // Comes after m_listening is made, because newWatch() takes its sample rate from it.
    if (m_watching)
        newWatch(live);
    if (m_sent) {
        const Morse::Keying keying(m_expected.message);
        // Set even though followPage() may have done so: that method leaves the strip alone when
        // the profile has not changed, as on the first check.
        m_sent->setKeying(keying);
        m_sent->setScrollOffset(0);
        Accessibility::describe(m_sent, Morse::describe(keying, m_expected.timing.wordsPerMinute));
    }
    if (m_heard) {
        m_heard->clear();
        Accessibility::describe(m_heard, QString());
    }
}

// Opens the chosen input and reports through `started`: an empty text means it is open, any other
// text is the reason it is not. With no audio support `started` is called before this returns;
// otherwise the answer comes from startLater().
void ListenWindow::startInput(const std::function<void(const QString &error)> &started)
{
    QString error;
    if (!m_input)
        m_input = SoundLoader::createInput(&error);
    if (!m_input) {
        started(error);
        return;
    }
    updateDefaultInput();
    const QByteArray id = m_inputs->currentData().toByteArray();
    // Never waited for: a sound server may take seconds to open a source it
    // suspended, or give up on it, and the window stays usable meanwhile.
    m_input->startLater(
        id, SampleRate,
        [this](const float *samples, qint64 count) {
            // Drops sound that arrives before begin() has made a Listening, or after the window
            // has turned to a recording.
            if (!m_listening || m_fromFile)
                return;
            if (m_lostSince.isValid()) {
                // The input gives sound again: the watch is told what it missed.
                const double lost =
                    double(m_lostSince.msecsTo(QDateTime::currentDateTime())) / 1000;
                // Cleared at the first block after the loss, so one interruption is told as one
                // gap. The gap goes to the watch before these samples do, which keeps its clock in
                // step: 4500 ms lost are told as 4.5 seconds.
                m_lostSince = QDateTime();
                if (m_watch)
                    m_watch->gap(lost);
            }
            m_listening->feed(samples, count);
            if (m_watch)
                m_watch->feed(samples, count);
        },
        [this](const QString &reason) { inputFailed(reason); },
        [this, started](const QString &refused) {
            // An input can open at a rate the decoder does not take. It is then stopped and
            // reported like a refusal, so no Listening is ever built for that rate.
            if (refused.isEmpty() && (m_input->sampleRate() < MorseDecoder::MinimumRate ||
                                      m_input->sampleRate() > MorseDecoder::MaximumRate)) {
                const QString rate =
                    tr("L'entrée audio « %1 » enregistre à %2 Hz, hors de 8000 à 96000 Hz.")
                        .arg(OutsideText::shown(m_input->deviceDescription()))
                        .arg(m_input->sampleRate());
                m_input->stop();
                started(rate);
                return;
            }
            started(refused);
        });
}

// Ends whatever runs, then asks for the input. True means open or still opening, not that sound
// has come; the outcome reaches inputStarted(), possibly later.
bool ListenWindow::startListening()
{
    stopListening();
    cancelFile();
    m_restartTimer->stop();
    // A loss from an earlier listening must not be told as a gap to the new one.
    m_lostSince = QDateTime();
    setStatus(tr("Ouverture de l'entrée audio…"));
    // The button offers to stop already while the input opens, in line with isListening().
    m_listen->setText(tr("&Arrêter"));
    Accessibility::name(m_listen, tr("Arrêter l'écoute"));
    startInput([this](const QString &error) { inputStarted(error); });
    return isListening();
}

// Second half of startListening(), run once the input has opened or been refused. A refusal puts
// the button back and clears the old result, so that it is not taken for the present input's.
void ListenWindow::inputStarted(const QString &error)
{
    if (!error.isEmpty()) {
        m_listen->setText(tr("É&couter"));
        Accessibility::name(m_listen, tr("Écouter l'entrée audio"));
        setStatus(error + QLatin1Char(' ') +
                  tr("Un enregistrement peut toujours être vérifié (« Ouvrir un "
                     "enregistrement… »)."));
        clearResult();
        return;
    }
    // Set before begin(): the sample callback drops everything while m_fromFile is true, and a new
    // watch names m_source in its first line.
    m_fromFile = false;
    m_source = m_input->deviceDescription();
    begin(m_input->sampleRate(), true);
    setStatus(tr("Écoute de « %1 »…").arg(OutsideText::shown(m_source)));
    m_refreshTimer->start();
    refresh();
}

// A watched input that failed: tried again until it gives sound.
void ListenWindow::restartInput()
{
    // The retries end by themselves once the watch is gone or the window has turned to a
    // recording.
    if (!m_watch || m_fromFile) {
        m_restartTimer->stop();
        return;
    }
    if (m_input && m_input->isOpening())
        return; // the last try is not decided yet
    // The rate the present Listening was built for. The check can go on only if the input comes
    // back at that same rate.
    const int rate = m_listening ? m_listening->sampleRate() : SampleRate;
    startInput([this, rate](const QString &error) {
        // The timer is left running here.
        if (!error.isEmpty())
            return; // tried again at the next tick
        // m_lostSince stays set on purpose: the first samples to arrive turn it into the gap told
        // to the watch.
        m_restartTimer->stop();
        if (m_input->sampleRate() != rate) {
            // Another rate: a new watch, the old one's list stays.
            begin(m_input->sampleRate(), true);
        }
        m_listen->setText(tr("&Arrêter"));
        Accessibility::name(m_listen, tr("Arrêter l'écoute"));
        setStatus(tr("Écoute de « %1 » reprise.").arg(OutsideText::shown(m_source)));
        m_refreshTimer->start();
    });
}

// Stops a live listening and keeps its result on show. It has two cases, which may both apply: a
// lost input waiting to be tried again, and an input that is open or opening.
void ListenWindow::stopListening()
{
    // Between two tries isListening() is false, so the pending restart has to be ended here,
    // before the test below returns.
    if (m_restartTimer->isActive()) {
        m_restartTimer->stop();
        m_lostSince = QDateTime();
        m_listen->setText(tr("É&couter"));
        Accessibility::name(m_listen, tr("Écouter l'entrée audio"));
        setStatus(tr("Écoute arrêtée."));
    }
    // With nothing running, the status line is left as it is.
    if (!isListening())
        return;
    m_refreshTimer->stop();
    m_input->stop();
    m_listen->setText(tr("É&couter"));
    Accessibility::name(m_listen, tr("Écouter l'entrée audio"));
    setStatus(tr("Écoute arrêtée."));
    refresh();
}

// The input broke off while in use. With a live watch the loss is taken as temporary; without one
// the listening ends, and what was heard so far stays on show.
void ListenWindow::inputFailed(const QString &error)
{
    if (m_watch && !m_fromFile) {
        // A watch goes on: the input is tried again, and the gap listed.
        if (!m_lostSince.isValid())
            m_lostSince = QDateTime::currentDateTime();
        // Stopped so that the next try starts from a closed input. The refresh timer is left
        // running here, unlike below, and the first failure's time is kept through repeated ones,
        // so the gap covers the whole loss.
        m_input->stop();
        m_restartTimer->start();
        setStatus(tr("%1 La surveillance reprendra dès que l'entrée redonnera du son.").arg(error));
        refresh();
        return;
    }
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
    // An empty path means the dialog was cancelled: a running listening then goes on undisturbed.
    if (!path.isEmpty())
        decodeFile(path);
}

// Starts checking a recording and returns before it is read. True means the reading has begun; the
// verdict comes through fileRead(). A file that cannot be opened gives false, with the reason in
// the status line.
bool ListenWindow::decodeFile(const QString &path)
{
    // Live listening and an earlier reading end first, since they use the same m_listening,
    // m_watch and m_job.
    stopListening();
    cancelFile();
    auto job = std::make_unique<FileJob>();
    const QString name = OutsideText::shown(QDir::toNativeSeparators(path));
    // A pipe or a device is refused before anything is read.
    QString error = FileAccess::openForReading(path, job->file).error;
    // The reader is tried only on a file that opened. Its own error text is taken if it failed
    // without filling `error`, so a failure that has a text is not missed.
    if (error.isEmpty() && !job->reader.open(&job->file, &error) && error.isEmpty())
        error = job->reader.errorString();
    if (!error.isEmpty()) {
        // What the last check showed is not this file's result.
        m_fromFile = true;
        // Cleared so that a copied result does not name a source nothing was heard from.
        m_source.clear();
        clearResult();
        setStatus(tr("Impossible de lire l'enregistrement « %1 » : %2").arg(name, error));
        return false;
    }
    m_fromFile = true;
    m_source = path;
    // Builds the Listening, and the Watch if watching, at the file's own rate, on the window's
    // thread; the lines below then hand them to the job.
    begin(job->reader.sampleRate(), false);
    // Counts below zero become 0, the value refresh() takes as an unknown length.
    job->frames = std::max<qint64>(0, job->reader.frameCount());
    job->listening = std::move(m_listening);
    job->watch = std::move(m_watch);
    m_job = std::move(job);
    setStatus(tr("Lecture de « %1 »…").arg(name));
    m_fileProgress->setValue(0);
    m_fileProgress->show();
    m_cancelFile->show();
    m_openFile->setEnabled(false);
    // The worker gets a plain pointer: m_job stays the owner, and it is released only after the
    // thread has been waited for.
    FileJob *running = m_job.get();
    // A finished signal may be delivered after its job was cancelled and another started. If job 1
    // was cancelled and job 2 is running, the late signal carries 1, differs from m_job's serial
    // and is ignored.
    m_job->serial = ++m_jobSerial;
    m_job->thread = QThread::create([running] { running->run(); });
    const int serial = m_job->serial;
    connect(m_job->thread, &QThread::finished, this, [this, serial] {
        if (m_job && m_job->serial == serial)
            fileRead();
    });
    m_job->thread->start();
    m_refreshTimer->start();
    refresh();
    return true;
}

// Ends a running reading before returning: the window waits for the worker to leave its current
// step, then fileRead() tidies up. Does nothing when no recording is being read, so callers need
// not ask first.
void ListenWindow::cancelFile()
{
    if (!m_job)
        return;
    m_job->cancel.store(true);
    m_job->thread->wait();
    fileRead();
}

// Takes the job back once its thread is done, whether it ended by itself or through cancelFile().
// After it the window owns the Listening again, or has none if the reading was cancelled or
// failed.
void ListenWindow::fileRead()
{
    if (!m_job)
        return;
    // finished is emitted just before the thread really ends. Waiting makes it right to delete the
    // thread and to read what the worker wrote without a lock.
    m_job->thread->wait();
    // Taken out of m_job first, so that the refresh() calls below no longer see a reading in
    // progress.
    std::unique_ptr<FileJob> job = std::move(m_job);
    delete job->thread;
    m_refreshTimer->stop();
    m_fileProgress->hide();
    m_cancelFile->hide();
    m_openFile->setEnabled(true);
    const QString name = OutsideText::shown(QDir::toNativeSeparators(m_source));
    // Part of a recording gives no verdict: a cancelled reading is dropped whole, and so is one
    // that ended in an error.
    if (job->cancel.load()) {
        clearResult();
        setStatus(tr("Lecture de « %1 » annulée : rien n'est jugé.").arg(name));
        return;
    }
    if (!job->error.isEmpty()) {
        clearResult();
        setStatus(tr("Impossible de lire l'enregistrement « %1 » : %2").arg(name, job->error));
        return;
    }
    m_listening = std::move(job->listening);
    m_watch = std::move(job->watch);
    // Follows what the page says now, should it have changed meanwhile.
    m_listening->setExpected(m_expected);
    m_announce = true; // the file's verdict, whatever it is
    setStatus(tr("Enregistrement vérifié : %1").arg(name));
    refresh();
}

// Redraws everything from the present state. It runs on the timer and after changes of state, so
// it must cope with each of them: a reading in progress, no listening, a live one, or a finished
// recording.
void ListenWindow::refresh()
{
    if (m_job) {
        // In thousandths of the file: 120000 frames read out of 480000 give 250. The minimum keeps
        // the bar in range if more frames come than were announced.
        const qint64 read = m_job->framesRead.load();
        if (m_job->frames > 0)
            m_fileProgress->setValue(
                int(std::min<qint64>(ProgressSteps, read * ProgressSteps / m_job->frames)));
        else
            m_fileProgress->setRange(0, 0); // a busy indicator
    }
    // Also the case while a recording is read, as the Listening is then the worker's. The heard
    // values are blanked and the verdict line says what is going on.
    if (!m_listening) {
        m_level->setText(tr("pas d'écoute"));
        m_levelBar->setValue(LevelFloorDb);
        m_levelBar->setAccessibleDescription(m_level->text());
        if (m_frequency) {
            m_frequency->setText(QStringLiteral("—"));
            m_nearest->setText(QString());
        }
        if (m_text) {
            m_text->setText(QString());
            m_measured->setText(QString());
        }
        showVerdict();
        return;
    }
    // A live check follows the page's fields as the user edits them. A checked recording is not
    // compared with the page again at each refresh.
    if (!m_job && m_listening->seconds() > 0 && !m_fromFile)
        followPage();
    const LevelMeter &level = m_listening->level();
    const double peak = level.peakDb();
    m_levelBar->setValue(int(std::clamp(peak, double(LevelFloorDb), 0.0)));
    const QString levelText =
        LevelMeter::advice(level.level(), peak, m_listening->waitingForNext());
    m_level->setText(levelText);
    m_levelBar->setAccessibleDescription(levelText);

    if (m_frequency) {
        const ToneMeter::Reading reading = m_listening->tone();
        const QString page = Ctcss::CtcssTable().value(m_expected.tonePosition);
        // Digits are shown for a steady tone only; otherwise a dash takes their place, while the
        // page's tone stays visible for comparison.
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
    if (m_text)
        showStrips();
    // The order matters: keepJudgements() sets m_announce when a check has been judged, and
    // showVerdict() then uses it to announce that verdict.
    keepJudgements();
    showVerdict();
    showWatch();
}

// Turns the watch on or off, from the button or from code. Without the keyer layout there is no
// button and nothing happens.
void ListenWindow::setWatching(bool on)
{
    if (!m_watchButton || on == m_watching)
        return;
    // Set before the button, because setChecked() emits toggled and calls this method again; that
    // inner call finds nothing to change and returns.
    m_watching = on;
    m_watchButton->setChecked(on);
    m_nextDue->setVisible(on);
    m_watchList->setVisible(on);
    if (on) {
        // Room for the list: the window grows, never shrinks.
        resize(width(), std::max(height(), sizeHint().height()));
        // Emptied when a watch is turned on, not when it is turned off, and begin() leaves it
        // alone, so a list goes on across new checks.
        m_watchList->clear();
        // With no listening yet, the watch is made by begin() when one starts.
        if (m_listening && !m_job)
            newWatch(!m_fromFile);
    } else {
        // Leaving the watch also gives up on a lost input, since the retries serve the watch
        // alone.
        m_watch.reset();
        m_restartTimer->stop();
    }
    showWatch();
}

// Replaces the watch with a fresh one for the present expectation and adds a heading line to the
// list, so the entries of successive watches can be told apart. Needs m_listening for the sample
// rate.
void ListenWindow::newWatch(bool live)
{
    if (!m_listening)
        return;
    m_watch = std::make_unique<Watch>(
        WatchExpectation{
            {m_expected.message, m_expected.timing.wordsPerMinute, m_expected.timing.toneHz,
             ExpectedBy::Page},
            Keyer::intervalMinutes(m_expected.timing.hours, m_expected.timing.minutes) *
                double(SecondsPerMinute)},
        m_listening->sampleRate(), live);
    // Live sound is tied to the time of day; a recording is given no starting time.
    if (live)
        m_watch->setStartedAt(QDateTime::currentDateTime());
    m_watchList->addItem(
        live ? tr("%1 : début de la surveillance de « %2 »")
                   .arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")),
                        OutsideText::shown(m_source))
             : tr("Surveillance de l'enregistrement « %1 »")
                   .arg(OutsideText::shown(QDir::toNativeSeparators(m_source))));
}

// Moves the watch's new entries into the list, announces them and writes them to the journal, then
// updates the line on the next identification. takeEntries() hands over what has come since the
// last call.
void ListenWindow::showWatch()
{
    if (!m_watchList || !m_watching)
        return;
    // Watching is on but no watch is at hand: it is with the worker reading a recording, or no
    // listening has started yet.
    if (!m_watch) {
        m_nextDue->setText(m_job ? tr("Lecture de l'enregistrement…")
                                 : tr("Surveillance : en attente d'une écoute."));
        return;
    }
    for (const WatchEntry &e : m_watch->takeEntries()) {
        QString line;
        if (e.kind == WatchEntry::Kind::Identification)
            line = tr("%1 · « %2 » · %3 WPM · %4 Hz · %5 · %6")
                       .arg(m_watch->timeText(e.start), OutsideText::shown(e.text),
                            number(e.wordsPerMinute, 1), number(e.toneHz, 1), e.verdict.text,
                            e.timingText);
        else
            line = tr("%1 · %2").arg(m_watch->timeText(e.start), e.timingText);
        auto *item = new QListWidgetItem(line);
        // Bold as well as red, so a difference does not depend on colour alone.
        if (e.difference) {
            QFont bold = m_watchList->font();
            bold.setBold(true);
            item->setFont(bold);
            item->setForeground(QColor(0xc0, 0x00, 0x00));
        }
        m_watchList->addItem(item);
        m_watchList->scrollToItem(item);
        // Each settled identification told once to a screen reader.
        m_watchList->setAccessibleDescription(line);
        emit announced(line);
        // While watching, the journal keeps each identification with its
        // time as the watch judged it, and each missing one.
        const bool heard = e.kind == WatchEntry::Kind::Identification;
        // Identifications heard and identifications missing go to the journal; any other kind of
        // entry is only listed and announced.
        if (m_page && m_page->memory() && (heard || e.kind == WatchEntry::Kind::Missing)) {
            JournalRecord::Hearing hearing;
            hearing.input = m_source;
            hearing.fromFile = m_fromFile;
            hearing.text = e.text;
            hearing.wordsPerMinute = e.wordsPerMinute;
            hearing.toneHz = e.toneHz;
            hearing.heard = heard;
            hearing.conforms = e.conforms;
            // A missing identification has no verdict on its text, so the timing text stands
            // alone.
            hearing.verdict =
                heard ? tr("%1 ; %2").arg(e.verdict.text, e.timingText) : e.timingText;
            if (heard)
                hearing.differences = e.verdict.differences;
            // Timing counts as a difference when nothing came, or when it came late or early. A
            // message whose text is right but which came late is thus kept with its timing text as
            // a difference.
            if (!heard || e.timing == WatchEntry::Timing::Late ||
                e.timing == WatchEntry::Timing::Early)
                hearing.differences << e.timingText;
            m_page->memory()->keep(this, m_expected, JournalRecord::heard(hearing));
        }
    }
    const Watch::Tally &t = m_watch->tally();
    QString next;
    // A negative nextDue() means no time can be told: either nothing has been heard yet to count
    // the interval from, or the page sets no interval.
    if (m_watch->nextDue() < 0)
        next = m_watch->expected().intervalSeconds > 0
                   ? tr("Prochaine identification : attendue un intervalle après la première "
                        "entendue")
                   : tr("Intervalle : non vérifié (la page n'en a pas)");
    else if (m_watch->overdue())
        next = tr("Prochaine identification : attendue à %1, en retard")
                   .arg(m_watch->timeText(m_watch->nextDue()));
    else
        next =
            tr("Prochaine identification attendue à %1").arg(m_watch->timeText(m_watch->nextDue()));
    next += tr(" — %1 entendue(s), %2 conforme(s), %3 différence(s)")
                .arg(t.identifications)
                .arg(t.matching)
                .arg(t.differences);
    m_nextDue->setText(next);
}

// The watch's list as shown, one string a line; empty for a module without a watch.
QStringList ListenWindow::watchLines() const
{
    QStringList lines;
    if (!m_watchList)
        return lines;
    for (int i = 0; i < m_watchList->count(); ++i)
        lines << m_watchList->item(i)->text();
    return lines;
}

QString ListenWindow::nextExpectedText() const
{
    return m_nextDue ? m_nextDue->text() : QString();
}

// Draws the decoded text, the measurements and the heard strip, then scrolls both strips together.
// It expects m_listening to be set and runs for keyers only. Text and symbols go by the same
// index: character i of the text is symbol i.
void ListenWindow::showStrips()
{
    const QString heard = m_listening->heardText();
    const QList<int> differing = m_listening->differingCharacters();
    QString html;
    for (qsizetype i = 0; i < heard.size(); ++i) {
        // The label shows rich text, so a heard character such as « < » must be escaped or it
        // would be read as markup.
        QString c = QString(heard.at(i)).toHtmlEscaped();
        // A sign that matches no character is shown as its code between angle brackets.
        if (heard.at(i) == QChar(MorseDecoder::UnnamedCharacter))
            c = QStringLiteral("&lt;%1&gt;").arg(m_listening->heardSymbols().at(i).code);
        // Differences are red and underlined. A differing space becomes a non-breaking one, so
        // that there is something for the underline to show under.
        html += differing.contains(int(i))
                    ? QStringLiteral("<u><font color=\"#c00000\">%1</font></u>")
                          .arg(c == QLatin1String(" ") ? QStringLiteral("&nbsp;") : c)
                    : c;
    }
    m_text->setText(heard.isEmpty() ? tr("(rien de décodé)") : html);
    // The spoken name uses the plain text, without the markup.
    m_text->setAccessibleName(tr("Texte décodé : %1").arg(heard));
    const double wpm = m_listening->wordsPerMinute();
    const double hz = m_listening->toneHz();
    const int pageHz = m_expected.timing.toneHz;
    // The tone set on the page and the one the module really emits are shown apart, since
    // emittedToneHz() may not give back the round value set; a speed or tone not measured yet
    // shows as a dash.
    m_measured->setText(
        tr("Vitesse : %1 WPM (réglée : %2) · Tonalité : %3 Hz (émise par le module : %4 Hz, "
           "page : %5 Hz)")
            .arg(wpm > 0 ? number(wpm, 1) : QStringLiteral("—"))
            .arg(m_expected.timing.wordsPerMinute)
            .arg(hz > 0 ? number(hz, 1) : QStringLiteral("—"),
                 number(Keyer::emittedToneHz(pageHz), 1))
            .arg(pageHz));

    const QList<MorseDecoder::Symbol> symbols = m_listening->heardSymbols();
    m_heard->setHeard(m_listening->heardMarks(), symbols, differing, m_listening->messageStart(),
                      m_expected.timing.wordsPerMinute);
    // One time line: while a message is heard its newest mark stays in view;
    // once it is complete, the first difference is brought into view on both.
    if (m_listening->provisional()) {
        const int offset = m_heard->offsetForNewest();
        m_heard->setScrollOffset(offset);
        m_sent->setScrollOffset(offset);
    } else if (!differing.isEmpty() && m_listening->messageStart() >= 0) {
        const MorseDecoder::Symbol &first = symbols.at(differing.first());
        // Adding the scroll offset turns a position on the widget into one along the whole time
        // line.
        const int x = int(m_heard->xOf(first.start)) + m_heard->scrollOffset();
        // 3 characters of 10 units at 3 pixels a unit make 90 pixels: a difference at 400 scrolls
        // to 310, one at 50 to 0.
        const int before = CharactersBeforeDifference * UnitsPerCharacter * KeyingStrip::UnitPixels;
        m_sent->setScrollOffset(std::max(0, x - before));
        // Reads back the offset the sent strip accepted, which may have been clamped to its
        // message's end, so that the two stay aligned.
        m_heard->setScrollOffset(m_sent->scrollOffset());
    }

    // The heard strip told like the sent one, once the message is complete
    // (not at every character).
    if (!m_listening->provisional()) {
        QString description;
        if (!symbols.isEmpty()) {
            QStringList parts;
            for (const MorseDecoder::Symbol &symbol : symbols) {
                if (symbol.character == QLatin1Char(' '))
                    parts << tr("espace");
                else if (symbol.character == QChar(MorseDecoder::UnnamedCharacter))
                    parts << tr("signe sans caractère : %1").arg(symbol.code);
                else
                    parts << tr("%1 : %2").arg(symbol.character, symbol.code);
            }
            description = tr("Entendu, %1 caractères. %2")
                              .arg(heard.size())
                              .arg(parts.join(QStringLiteral(" ; ")));
        }
        // Refreshes come many times for one message, so the description is set only when it has
        // changed.
        if (description != m_heardDescription) {
            m_heardDescription = description;
            Accessibility::describe(m_heard, description);
        }
    }
}

// Collects the checks judged since the last call and journals them. m_listening must be set. They
// are taken even when there is no journal, because they also decide whether a verdict is
// announced.
void ListenWindow::keepJudgements()
{
    const QList<JournalRecord::Hearing> judged = m_listening->takeJudged();
    if (!judged.isEmpty())
        m_announce = true; // a verdict reached: told once to a screen reader
    // While watching, the watch journals each one with its timing.
    if (!m_page || !m_page->memory() || m_watch)
        return;
    // Each one is copied, as the source is known to the window and is filled in here.
    for (JournalRecord::Hearing hearing : judged) {
        hearing.input = m_source;
        hearing.fromFile = m_fromFile;
        m_page->memory()->keep(this, m_expected, JournalRecord::heard(hearing));
    }
}

// Chooses the verdict line from the state of the check. The order of the cases counts: a partial
// or provisional check is never shown as final, even for a recording. `final` decides on bold type
// and on the announcement.
void ListenWindow::showVerdict()
{
    QString text;
    bool final = false;
    if (m_job) {
        text = tr("Lecture de l'enregistrement…");
    } else if (!m_listening) {
        text = tr("Pas encore de verdict.");
    } else {
        const Verdict verdict = m_listening->verdict();
        if (m_listening->partial()) {
            text = verdict.text;
        } else if (m_listening->provisional()) {
            // The same unfinished message reads as in progress while the input runs, and as
            // incomplete once it has stopped.
            text = isListening() ? tr("En écoute… %1").arg(verdict.text)
                                 : tr("Incomplet, l'écoute s'est arrêtée : %1").arg(verdict.text);
        } else if (m_listening->waitingForNext() && isListening()) {
            text =
                m_listening->isKeyer()
                    ? tr("Dernier message : %1 — en attente du prochain message").arg(verdict.text)
                    : tr("Dernière tonalité : %1 — en attente d'une tonalité").arg(verdict.text);
            final = true;
        } else if (m_listening->settled() || m_fromFile) {
            text = verdict.text;
            final = true;
        } else {
            text = isListening() ? tr("En écoute… %1").arg(verdict.text)
                                 : tr("Écoute arrêtée : %1").arg(verdict.text);
        }
        // A verdict reached is told once to a screen reader (not at each
        // character, nor as a tone's reading moves); the words around it
        // ("en attente…") are not news.
        // While watching, the watch's list tells each identification instead.
        if (final && m_announce && m_watch)
            m_announce = false;
        // A verdict that is not final leaves m_announce set, so the announcement waits for a later
        // refresh.
        if (final && m_announce) {
            m_announce = false;
            m_verdict->setAccessibleName(tr("Verdict : %1").arg(verdict.text));
            emit announced(verdict.text);
        }
    }
    // A provisional verdict is not in bold: it may still change.
    if (m_verdict->font().bold() != final) {
        QFont font = m_verdict->font();
        font.setBold(final);
        m_verdict->setFont(font);
    }
    if (text == m_lastVerdict)
        return;
    m_lastVerdict = text;
    m_verdict->setText(text);
}

// The text for the clipboard: the verdict, then the measurements of whichever layout is in use,
// then the source. While a recording is read there is no Listening here, so the measurements are
// left out.
QString ListenWindow::resultText() const
{
    QStringList lines{m_verdict->text()};
    if (m_listening && m_text && !m_listening->heardText().isEmpty()) {
        lines << tr("Texte décodé : %1").arg(m_listening->heardText());
        lines << m_measured->text();
    } else if (m_frequency && m_listening) {
        lines << tr("Fréquence mesurée : %1").arg(m_frequency->text()) << m_nearest->text();
    }
    if (!m_source.isEmpty())
        lines << tr("Entendu de : %1").arg(OutsideText::shown(m_source));
    return lines.join(QLatin1Char('\n'));
}

void ListenWindow::copyResult()
{
    QGuiApplication::clipboard()->setText(resultText());
    setStatus(tr("Verdict copié."));
}

// The accessible name is set along with the text so that a screen reader finds the same message.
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

// The retries are stopped first so that none reopens the input, then the reading and the listening
// end. The window deletes itself after closing.
void ListenWindow::closeEvent(QCloseEvent *event)
{
    m_restartTimer->stop();
    cancelFile();
    stopListening();
    event->accept();
}

void ListenWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the window as in a dialog, which a plain QWidget does not do by itself; with a
    // modifier held it goes to the base class like other keys.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
