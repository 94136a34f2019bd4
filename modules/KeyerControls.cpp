/*
 * Creates the controls that the keyer pages have in common and carries their values to and from a
 * Profile. The add functions make each widget a child of the page or box, which owns it, and
 * return a pointer for the page to keep; object names start with the page's prefix or are given
 * whole. Fields copies between those widgets and a profile, and messageBlock() makes the block to
 * upload. SentProfile records what an upload sent: the message as it was at the start, the
 * parameters as they were when takeParameters() was called.
 */
#include "KeyerControls.h"

#include "Accessibility.h"
#include "KeyerEncoding.h"
#include "MessageEdit.h"
#include "Messages.h"
#include "ModulePage.h"
#include "NumericField.h"
#include "RadioGroup.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>

namespace KeyerControls {

namespace {

// This unit's texts, translated in the "KeyerControls" context.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(KeyerControls)
};

constexpr int FieldX = 8;
constexpr int FieldY = 48;
constexpr int FieldWidth = 569;
constexpr int FieldHeight = 57;
constexpr int CaptionY = 32;
// The right edge of the message field, FieldX + FieldWidth = 8 + 569; it must move with them for
// the counter to stay lined up.
constexpr int CounterRightEdge = 577;
constexpr int CounterWidth = 240;
constexpr int AllowedCaptionY = 104;

void makeBlue(QLabel *label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(palette);
}

} // namespace

QString remainingText(int remaining)
{
    return Text::tr("%1 caractères disponibles").arg(remaining);
}

MessageEdit *addMessage(QWidget *page, const QString &editName, const QString &counterName)
{
    // The limit is written into this translated text, while the counter and the description take
    // it from Keyer::MaxMessageLength: a new limit means changing both.
    QLabel *caption = ModulePage::placeLabel(Text::tr("Texte à envoyer (192 caractères maximum)"),
                                             page, FieldX, CaptionY);

    QLabel *counter =
        ModulePage::placeLabel(remainingText(Keyer::MaxMessageLength), page, 0, CaptionY);
    counter->setObjectName(counterName);
    makeBlue(counter);
    counter->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The width is fixed, from 577 - 240 = 337, and the text is aligned right, so the count can
    // gain or lose digits without the label being resized.
    counter->setGeometry(CounterRightEdge - CounterWidth, CaptionY, CounterWidth,
                         counter->height());

    auto *edit = new MessageEdit(page);
    edit->setObjectName(editName);
    edit->setGeometry(FieldX, FieldY, FieldWidth, FieldHeight);
    // The counter is the connection's context object, so Qt drops the connection when either
    // widget is destroyed and the lambda cannot meet a dangling pointer.
    QObject::connect(edit, &MessageEdit::textChanged, counter,
                     [edit, counter] { counter->setText(remainingText(edit->remaining())); });
    Accessibility::tieCaption(caption, edit);
    Accessibility::describe(edit, Text::tr("Message Morse de %1 caractères au plus ; caractères "
                                           "autorisés : %2 et l'espace")
                                      .arg(QString::number(Keyer::MaxMessageLength),
                                           QLatin1String(Keyer::AllowedCharactersText)));

    makeBlue(ModulePage::placeLabel(Text::tr("Caractères autorisés: %1 espace ")
                                        .arg(QLatin1String(Keyer::AllowedCharactersText)),
                                    page, FieldX, AllowedCaptionY));
    return edit;
}

NumericField *addToneBox(QWidget *page, const QString &prefix, int x, int y)
{
    auto *box = new QGroupBox(Text::tr("Tonalité en Hz"), page);
    box->setObjectName(prefix + QStringLiteral("_gboTonalite"));
    box->setGeometry(x, y, 169, 65);
    // Coordinates inside the box, whose title serves as the visible caption; the field gets its
    // accessible name separately below.
    NumericField *tone = NumericField::place(box, prefix + QStringLiteral("_edtTonalite"), 40, 24,
                                             81, Limits::ToneHz);
    ModulePage::placeLabel(Text::tr("Hz"), box, 128, 32);
    Accessibility::name(tone, Text::tr("Tonalité"));
    Accessibility::describe(tone, Accessibility::rangeDescription(box->title(), Limits::ToneHz));
    return tone;
}

// Index 0 is off and 1 is on; Fields and the pages' settings() rely on that order.
RadioGroup *addKBeep(QWidget *page, const QString &prefix, int x, int y)
{
    auto *group = new RadioGroup(prefix + QStringLiteral("_gboKBeep"), Text::tr("'K' Beep"),
                                 {Text::tr("Inactif"), Text::tr("Actif")}, page);
    group->setGeometry(x, y, 169, 65);
    return group;
}

QLabel *addProgressLabel(QWidget *page, const QString &prefix)
{
    QLabel *sending = ModulePage::placeLabel(Text::tr("Envoi en cours..."), page, 10, 376);
    sending->setObjectName(prefix + QStringLiteral("_lblEnvoi"));
    sending->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Placed again at nearly the full width of the page so that the centring has room to work; the
    // height stays the one placeLabel() gave.
    sending->setGeometry(10, 376, 567, sending->height());
    sending->hide();
    return sending;
}

QProgressBar *addProgressBar(QWidget *page, const QString &prefix, int steps)
{
    auto *bar = new QProgressBar(page);
    bar->setObjectName(prefix + QStringLiteral("_pbEnvoi"));
    bar->setGeometry(8, 392, 569, 25);
    // The bar is full when its value reaches steps. With 0 steps Qt would show a busy indicator
    // instead of progress.
    bar->setRange(0, steps);
    bar->setValue(0);
    Accessibility::name(bar, Text::tr("Progression de l'envoi"));
    bar->hide();
    return bar;
}

// Each caption must come just before its own field in the arguments. The descriptions use fuller
// wording than the short captions, and take their ranges from the limits.
void describeTiming(QLabel *hoursCaption, NumericField *hours, QLabel *minutesCaption,
                    NumericField *minutes, QLabel *speedCaption, NumericField *wordsPerMinute)
{
    Accessibility::tieCaption(hoursCaption, hours);
    Accessibility::describe(
        hours, Accessibility::rangeDescription(Text::tr("Heures de l'intervalle de transmission"),
                                               Limits::IntervalHours));
    Accessibility::tieCaption(minutesCaption, minutes);
    Accessibility::describe(
        minutes, Accessibility::rangeDescription(
                     Text::tr("Minutes de l'intervalle de transmission"), Limits::IntervalMinutes));
    Accessibility::tieCaption(speedCaption, wordsPerMinute);
    Accessibility::describe(
        wordsPerMinute, Accessibility::rangeDescription(
                            Text::tr("Vitesse en mots par minute (WPM)"), Limits::WordsPerMinute));
}

QByteArray messageBlock(QWidget *page, const MessageEdit *message)
{
    const QByteArray block = Keyer::PadMessage(message->toPlainText());
    // An empty block means there is nothing to send. The user is told here, so the caller has only
    // to test for an empty result and stop.
    if (block.isEmpty())
        Messages::information(page, Text::tr("Vous devez saisir un texte"));
    return block;
}

// Overwrites only the message, timing and K beep, so the caller passes a profile whose other
// members are already set.
void Fields::readInto(Profile &profile) const
{
    profile.message = message->toPlainText();
    // Filled by position: tone, speed, hours, minutes must stay in the order in which the timing
    // structure declares them.
    profile.timing = {tone->value(), wordsPerMinute->value(), hours->value(), minutes->value()};
    profile.kBeep = kBeep->itemIndex() == 1;
}

void Fields::apply(const Profile &profile) const
{
    // Replacing the text also makes the edit signal its change, which brings the remaining count
    // up to date.
    message->setPlainText(profile.message);
    tone->setValue(profile.timing.toneHz);
    wordsPerMinute->setValue(profile.timing.wordsPerMinute);
    hours->setValue(profile.timing.hours);
    minutes->setValue(profile.timing.minutes);
    kBeep->setItemIndex(profile.kBeep ? 1 : 0);
}

// Takes a first full snapshot at construction. The page is held by reference and read again later,
// so it must outlive this object.
SentProfile::SentProfile(const ModulePage &page) : m_page(page), m_sent(page.profile()) {}

// Reads the whole page again but puts back the message of the first snapshot. If the text goes
// from "CQ" to "CQ DE" and the speed from 12 to 15 in between, the record holds "CQ" at 15.
void SentProfile::takeParameters()
{
    const QString message = m_sent.message;
    m_sent = m_page.profile();
    m_sent.message = message;
}

} // namespace KeyerControls
