/*
 * Lays a Morse keying out along one time line and paints the part in view. xOf() converts units to
 * widget pixels, and m_offset, written in setScrollOffset() alone, holds the scroll that a new
 * keying, a character to show, the cursor, the wheel and a resize all go through. That method
 * clamps the offset, repaints and emits scrolled(), so a second strip can follow.
 */
#include "KeyingStrip.h"

#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int TextTop = KeyingStrip::MarkTop + KeyingStrip::MarkHeight;
constexpr int TextPixelSize = 10;
// Where the cursor may go before the page turns, and where it lands then, as
// shares of the width.
constexpr double TurnAt = 0.85;
constexpr double LandAt = 0.15;
constexpr int WheelStepPixels = 40;
constexpr int WheelNotch = 120; // angle delta of one wheel notch

} // namespace

KeyingStrip::KeyingStrip(QWidget *parent) : QWidget(parent)
{
    // Tells Qt that paintEvent() covers every pixel itself, which its opening fillRect() does;
    // without that fill, old content would stay behind.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont small = font();
    small.setPixelSize(TextPixelSize);
    setFont(small);
}

void KeyingStrip::setKeying(const Morse::Keying &keying)
{
    m_keying = keying;
    setScrollOffset(m_offset);
    update();
}

double KeyingStrip::xOf(double unit) const
{
    return Margin + unit * UnitPixels - m_offset;
}

// Margin counts on both sides: a keying of 100 units is 308 pixels wide.
int KeyingStrip::contentWidth() const
{
    return 2 * Margin + m_keying.units() * UnitPixels;
}

void KeyingStrip::setScrollOffset(int offset)
{
    // The inner max keeps the upper bound at 0 for content narrower than the widget, since
    // std::clamp needs its bounds in order.
    const int clamped = std::clamp(offset, 0, std::max(0, contentWidth() - width()));
    // Leaving without a signal ends the exchange between two strips that forward scrolled() to
    // each other.
    if (clamped == m_offset)
        return;
    m_offset = clamped;
    update();
    emit scrolled(m_offset);
}

void KeyingStrip::showCharacter(int index)
{
    const auto &characters = m_keying.characters();
    if (index < 0 || index >= characters.size())
        return;
    const Morse::Character &c = characters[index];
    // The character's label may be wider than its marks.
    const int halfLabel = fontMetrics().horizontalAdvance(c.character) / 2 + 1;
    const double middle = (c.start + c.end) / 2.0;
    const int left = int(std::floor(std::min(xOf(c.start), xOf(middle) - halfLabel))) - Margin;
    const int right = int(std::ceil(std::max(xOf(c.end), xOf(middle) + halfLabel))) + Margin;
    if (left < 0)
        setScrollOffset(m_offset + left);
    else if (right > width())
        setScrollOffset(m_offset + right - width());
}

void KeyingStrip::setCursor(double unit)
{
    m_cursor = unit;
    if (unit >= 0) {
        const double x = xOf(unit);
        // In a strip 400 pixels wide, a cursor at 341 is past the limit of 340: the offset grows
        // by 281 and the cursor lands at 60.
        if (x < 0 || x > TurnAt * width())
            setScrollOffset(int(x + m_offset - LandAt * width()));
    }
    update();
}

void KeyingStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Base));
    p.setPen(pal.color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setClipRect(rect().adjusted(1, 1, -1, -1));

    // Only what lies in view, by units.
    const double firstUnit = double(m_offset - Margin) / UnitPixels;
    const double lastUnit = double(m_offset - Margin + width()) / UnitPixels;
    const QColor ink = pal.color(QPalette::Text);
    for (const Morse::Mark &mark : m_keying.marks()) {
        if (mark.start + mark.length < firstUnit)
            continue;
        // Leaving the loop here relies on the marks being in order of their start.
        if (mark.start > lastUnit)
            break;
        p.fillRect(QRectF(xOf(mark.start), MarkTop, mark.length * UnitPixels, MarkHeight), ink);
    }
    p.setPen(ink);
    const QFontMetrics metrics = fontMetrics();
    const int labelWidth = metrics.maxWidth();
    const QRect textBand(0, TextTop, 0, height() - TextTop);
    for (const Morse::Character &c : m_keying.characters()) {
        if (c.code.isEmpty())
            continue;
        const double middle = xOf((c.start + c.end) / 2.0);
        if (middle < -labelWidth || middle > width() + labelWidth)
            continue;
        p.drawText(QRectF(middle - labelWidth, textBand.top(), 2 * labelWidth, textBand.height()),
                   Qt::AlignHCenter | Qt::AlignTop, QString(c.character).toUpper());
    }

    if (m_cursor >= 0) {
        const double x = xOf(m_cursor);
        p.setPen(QPen(pal.color(QPalette::Highlight), 1));
        p.drawLine(QPointF(x, 1), QPointF(x, height() - 1));
    }
}

void KeyingStrip::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    const int steps = (delta.x() != 0 ? delta.x() : delta.y());
    if (contentWidth() <= width() || steps == 0) {
        event->ignore();
        return;
    }
    // One notch moves 40 pixels. Multiplying before dividing keeps part notches: a delta of 60
    // moves 20.
    setScrollOffset(m_offset - steps * WheelStepPixels / WheelNotch);
    event->accept();
}

void KeyingStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A wider widget lowers the largest offset allowed, so the present one is clamped again.
    setScrollOffset(m_offset);
}
