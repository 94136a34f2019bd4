#pragma once

#include "MorseDecoder.h"

#include <QList>
#include <QWidget>

// The keying heard, drawn under the strip of what was sent at the same scale
// (KeyingStrip::UnitPixels a unit of the page's speed): every mark received a
// bar, every decoded character under its marks, the characters that differ
// from the message sent in the warning colour, underlined (not only by colour).
// Its scroll is set from outside (the window keeps it with the sent strip's);
// the mouse wheel moves along it.
class HeardStrip : public QWidget
{
    Q_OBJECT
public:
    explicit HeardStrip(QWidget *parent = nullptr);

    // Marks and characters in seconds from `start`, at the page's
    // `wordsPerMinute`; `differing` are indices in `symbols` (spaces count).
    void setHeard(const QList<MorseDecoder::Interval> &marks,
                  const QList<MorseDecoder::Symbol> &symbols, const QList<int> &differing,
                  double start, int wordsPerMinute);
    void clear();

    // Where `seconds` lies on the widget, in its own pixels.
    double xOf(double seconds) const;
    // The scroll that keeps the newest mark in view.
    int offsetForNewest() const;
    // The first pixel of the time line in view.
    int scrollOffset() const { return m_offset; }
    void setScrollOffset(int offset);

signals:
    // Scrolled by the user (the mouse wheel).
    void scrolled(int offset);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QList<MorseDecoder::Interval> m_marks;
    QList<MorseDecoder::Symbol> m_symbols;
    QList<int> m_differing;
    double m_start = 0;
    double m_pixelsPerSecond = 1;
    int m_offset = 0;
};
