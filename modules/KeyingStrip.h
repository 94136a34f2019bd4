#pragma once

#include "Morse.h"

#include <QWidget>

// A message's keying on a time line: every mark a bar (a dah three times as
// long as a dit), every character under its marks, at a fixed scale of
// UnitPixels a unit. A long message scrolls: the strip keeps in view the
// character asked for (showCharacter) or, while a sound plays, the cursor that
// follows it (setCursor), and the mouse wheel moves along it. It only draws
// what is in view, so a redraw costs the same whatever the message's length.
class KeyingStrip : public QWidget
{
    Q_OBJECT
public:
    static constexpr int UnitPixels = 3;
    static constexpr int Margin = 4;     // blank pixels before the first mark
    static constexpr int MarkTop = 2;    // the marks' band
    static constexpr int MarkHeight = 4; // the characters are drawn under it

    explicit KeyingStrip(QWidget *parent = nullptr);

    // Draws `keying` in place of the last one, keeping the scroll where it
    // can (the strip never scrolls past the message's end).
    void setKeying(const Morse::Keying &keying);
    const Morse::Keying &keying() const { return m_keying; }

    // Scrolls as little as needed for character `index` of the keying to be
    // in view.
    void showCharacter(int index);
    // The playing position, in units; the strip turns the page when it comes
    // near the right edge. A negative position hides the cursor.
    void setCursor(double unit);
    double cursor() const { return m_cursor; }

    // The first pixel of the time line in view (0 unless scrolled).
    int scrollOffset() const { return m_offset; }
    // Scrolls to `offset` (kept within the message).
    void setScrollOffset(int offset);
    // Where `unit` lies on the widget, in its own pixels.
    double xOf(double unit) const;

signals:
    // The strip scrolled (by the wheel, or to show a character).
    void scrolled(int offset);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int contentWidth() const;

    Morse::Keying m_keying;
    int m_offset = 0;
    double m_cursor = -1;
};
