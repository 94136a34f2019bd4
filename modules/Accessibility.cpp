/*
 * Sets the names, descriptions and window role that assistive tools read from widgets.
 * markWindow() works in two parts: a property on the widget, and a factory, installed once for the
 * process, that looks for this property when Qt asks for an interface. rangeDescription() just
 * builds text, which a caller can pass to describe().
 */
#include "Accessibility.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

namespace Accessibility {

namespace {

// This unit's texts, translated in the "Accessibility" context.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(Accessibility)
};

// The property that marks a window for windowInterface().
constexpr const char *WindowProperty = "kestaAccessibleWindow";

QAccessibleInterface *windowInterface(const QString &, QObject *object)
{
    // Null leaves the object to Qt's other factories, so unmarked widgets keep their usual
    // interface.
    if (!object || !object->isWidgetType() || !object->property(WindowProperty).toBool())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
}

} // namespace

void markWindow(QWidget *window)
{
    static const bool installed = [] {
        QAccessible::installFactory(windowInterface);
        return true;
    }();
    Q_UNUSED(installed);
    window->setProperty(WindowProperty, true);
}

void tieCaption(QLabel *caption, QWidget *field)
{
    caption->setBuddy(field);
}

void name(QWidget *control, const QString &name)
{
    control->setAccessibleName(name);
}

void describe(QWidget *control, const QString &description)
{
    control->setAccessibleDescription(description);
    control->setToolTip(description);
}

QString rangeDescription(const QString &what, const Limits::Range &range, int divisor,
                         const QLocale &locale)
{
    QString bounds;
    if (divisor == 1) {
        bounds = Limits::describe(range);
    } else {
        const auto shown = [&](int value) {
            return locale.toString(double(value) / divisor, 'f', 1);
        };
        bounds = Text::tr("de %1 à %2").arg(shown(range.minimum), shown(range.maximum));
    }
    QString text = what + QStringLiteral(", ") + bounds;
    // The step is in the range's own unit, so one equal to the divisor shows as 1 and goes unsaid.
    // With divisor 10, a step of 5 is told as 0.5 in the locale's format.
    if (range.step != divisor) {
        const QString step = divisor == 1 ? QString::number(range.step)
                                          : locale.toString(double(range.step) / divisor, 'f', 1);
        text += Text::tr(", par pas de %1").arg(step);
    }
    return text;
}

} // namespace Accessibility
