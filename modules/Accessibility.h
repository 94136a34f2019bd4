#pragma once

#include "Limits.h"

#include <QLocale>
#include <QString>

class QLabel;
class QWidget;

// How the window names its controls for screen readers and tells what a field
// holds. A screen reader says a control's name, then its description; the
// description is the control's tooltip too, so that a mouse user reads the same.
namespace Accessibility {

// The caption names `field`: a screen reader says the caption's text (without
// its '&'), and a caption with a '&' moves the focus to the field on Alt+letter.
void tieCaption(QLabel *caption, QWidget *field);

// A top-level window that is a plain QWidget: told to screen readers as a
// window (its title is then announced), not as a "filler".
void markWindow(QWidget *window);

// Names a control that has no caption of its own.
void name(QWidget *control, const QString &name);

// What the control holds, for screen readers and as its tooltip.
void describe(QWidget *control, const QString &description);

// A number field's description: what it holds and in which unit, then its
// bounds and its step when that is not 1, as the field shows them (a field in
// tenths of its range's unit has `divisor` 10), e.g.
// « Tonalité en Hz, de 800 à 3000, par pas de 100 ».
QString rangeDescription(const QString &what, const Limits::Range &range, int divisor = 1,
                         const QLocale &locale = QLocale());

} // namespace Accessibility
