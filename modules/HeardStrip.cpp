/*
 * Turns decoded marks and symbols, timed in seconds, into bars and characters on a scrollable time
 * line. setHeard() stores the data and derives the pixels per second, which xOf() and
 * offsetForNewest() both use to place times. Painting reads that stored state and skips whatever
 * falls outside the widget. The wheel handler changes the offset and emits scrolled(), whereas
 * setScrollOffset() called from outside emits nothing, so two strips can follow each other without
 * a loop.
 */
#include "HeardStrip.h"

#include "KeyingStrip.h"

#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int TextPixelSize = 10;
// The newest mark is kept this share of the width from the right edge.
constexpr double NewestAt = 0.85;
// The mouse wheel: pixels moved by one notch (angleDelta 120).
constexpr int WheelStepPixels = 40;
constexpr int WheelNotch = 120;

} // namespace

HeardStrip::HeardStrip(QWidget *parent) : QWidget(parent)
{
    // Qt no longer erases the background with this attribute, so paintEvent() must fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont small = font();
    small.setPixelSize(TextPixelSize);
    setFont(small);
}

void HeardStrip::setHeard(const QList<MorseDecoder::Interval> &marks,
                          const QList<MorseDecoder::Symbol> &symbols, const QList<int> &differing,
                          double start, int wordsPerMinute)
{
    m_marks = marks;
    m_symbols = symbols;
    m_differing = differing;
    m_start = start;
    // One unit lasts UnitSecondsAtOneWpm / speed seconds and spans UnitPixels; a speed below 1
    // counts as 1, which avoids dividing by zero.
    m_pixelsPerSecond =
        KeyingStrip::UnitPixels / (Morse::UnitSecondsAtOneWpm / std::max(1, wordsPerMinute));
    update();
}

int HeardStrip::offsetForNewest() const
{
    // Computed without m_offset, so the answer does not depend on the current scroll. With a width
    // of 1000 and the last mark ending at 1200, it returns 350, which puts that end at 850.
    const double last = m_marks.isEmpty() ? m_start : m_marks.constLast().end;
    const double lastX = KeyingStrip::Margin + (last - m_start) * m_pixelsPerSecond;
    return lastX > width() * NewestAt ? int(lastX - width() * NewestAt) : 0;
}

void HeardStrip::setScrollOffset(int offset)
{
    offset = std::max(0, offset);
    if (offset == m_offset)
        return;
    m_offset = offset;
    update();
}

void HeardStrip::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    const int steps = (delta.x() != 0 ? delta.x() : delta.y());
    if (steps == 0) {
        event->ignore();
        return;
    }
    // Multiplying before dividing keeps partial notches: a delta of 60 moves 20 pixels. A positive
    // delta goes back towards the start.
    setScrollOffset(m_offset - steps * WheelStepPixels / WheelNotch);
    emit scrolled(m_offset);
    event->accept();
}

void HeardStrip::clear()
{
    setHeard({}, {}, {}, 0, 1);
    setScrollOffset(0);
}

double HeardStrip::xOf(double seconds) const
{
    return KeyingStrip::Margin + (seconds - m_start) * m_pixelsPerSecond - m_offset;
}

void HeardStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Base));
    p.setPen(pal.color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    const QColor ink = pal.color(QPalette::Text);
    const QColor wrong(0xC0, 0x00, 0x00);
    for (const MorseDecoder::Interval &mark : std::as_const(m_marks)) {
        const double x0 = xOf(mark.start);
        const double x1 = xOf(mark.end);
        if (x1 < 0 || x0 > width())
            continue;
        // At least one pixel wide, so that a very short mark still shows.
        p.fillRect(
            QRectF(x0, KeyingStrip::MarkTop, std::max(1.0, x1 - x0), KeyingStrip::MarkHeight), ink);
    }
    const QFontMetrics metrics = fontMetrics();
    const int textTop = KeyingStrip::MarkTop + KeyingStrip::MarkHeight;
    for (qsizetype i = 0; i < m_symbols.size(); ++i) {
        const MorseDecoder::Symbol &symbol = m_symbols.at(i);
        const double x0 = xOf(symbol.start);
        const double x1 = xOf(symbol.end);
        if (x1 < 0 || x0 > width())
            continue;
        // Indices count spaces too, so this test comes before spaces are skipped.
        const bool differs = m_differing.contains(int(i));
        if (symbol.character == QLatin1Char(' ')) {
            if (differs) // a word gap heard where none was sent
                p.fillRect(QRectF(x0, textTop + metrics.ascent(), std::max(2.0, x1 - x0), 2),
                           wrong);
            continue;
        }
        const int half = metrics.horizontalAdvance(symbol.character) / 2;
        const double centre = (x0 + x1) / 2;
        p.setPen(differs ? wrong : ink);
        p.drawText(QPointF(centre - half, textTop + metrics.ascent()), QString(symbol.character));
        if (differs) {
            p.fillRect(QRectF(x0, KeyingStrip::MarkTop + KeyingStrip::MarkHeight,
                              std::max(1.0, x1 - x0), 1),
                       wrong);
            // A second underline, just below the character's baseline and one pixel wider on each
            // side; the first spans the symbol's time under its marks.
            p.fillRect(QRectF(centre - half - 1, textTop + metrics.ascent() + 1, 2 * half + 2, 1),
                       wrong);
        }
    }
}
