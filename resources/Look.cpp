/*
 * Gives the program one look on every desktop: the Fusion style, a fixed light palette and
 * pictures of its own. applyLook() installs LookStyle, which hands message boxes icons painted by
 * MessageIconEngine, then the palette. The window icon and the Picture objects come from PNG files
 * instead; a Picture decodes its file in a background thread, and pixmap() waits for the result.
 * QPixmap and the style need the application object, so it has to exist before these are used.
 */
#include "Look.h"

#include <QApplication>
#include <QColor>
#include <QFileInfo>
#include <QIcon>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>

namespace {

// Light, neutral surfaces; one quiet blue for selection and links.
constexpr QRgb WindowColour = 0xf0f0f0;
constexpr QRgb BaseColour = 0xffffff;
constexpr QRgb AlternateBaseColour = 0xf6f6f6;
constexpr QRgb ButtonColour = 0xe9e9e9;
constexpr QRgb TextColour = 0x1e1e1e;
constexpr QRgb DisabledTextColour = 0x8c8c8c;
constexpr QRgb DisabledBaseColour = 0xf4f4f4;
constexpr QRgb HighlightColour = 0x3a6ea5;
constexpr QRgb DisabledHighlightColour = 0xb4c3d3;
constexpr QRgb HighlightedTextColour = 0xffffff;
constexpr QRgb LinkColour = 0x1f5f9e;
constexpr QRgb VisitedLinkColour = 0x5b4a8b;
constexpr QRgb ToolTipColour = 0xfffbe6;
constexpr QRgb PlaceholderColour = 0x8c8c8c;
// Fusion draws bevels and frames from these.
constexpr QRgb LightColour = 0xffffff;
constexpr QRgb MidlightColour = 0xf7f7f7;
constexpr QRgb MidColour = 0xb8b8b8;
constexpr QRgb DarkColour = 0x9f9f9f;
constexpr QRgb ShadowColour = 0x6e6e6e;

// Each size must have its own PNG in the resources, as programIcon() builds the file names from
// this list.
constexpr int WindowIconSizes[] = {16, 24, 32, 48, 64};

// Reads one of our PNG files. The format is given and not guessed: guessing
// would load every image plugin installed, before any picture shows.
QImage readPng(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    // A missing or unreadable file gives a null image, not an error.
    return reader.read();
}

// The message boxes' pictures, drawn for the size and the screen's scale they
// are asked at, so that they stay sharp at 150 % and 200 %: the style's own are
// small bitmaps, scaled up there. Drawn on a square of 32 units.
class MessageIconEngine : public QIconEngine
{
public:
    explicit MessageIconEngine(QStyle::StandardPixmap kind) : m_kind(kind) {}

    // QIcon clones its engine when a shared icon is about to be modified; the kind is the only
    // state to carry over.
    QIconEngine *clone() const override { return new MessageIconEngine(m_kind); }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        // A new pixmap's contents are undefined, so it is cleared before the shapes, which do not
        // cover the whole square, are painted.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // Draws in a square centred in `rect`, whatever its proportions. For 64 by 48, the side is 48,
    // the offset 8 and the scale 1.5, so the unit point (16, 16) lands on (32, 24), the centre.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        constexpr qreal Units = 32;
        const qreal side = qMin(rect.width(), rect.height());
        // The painter belongs to the caller: everything changed below is undone by restore().
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Translation comes before scaling; in the other order the offset would be multiplied by
        // the scale.
        painter->translate(rect.x() + (rect.width() - side) / 2,
                           rect.y() + (rect.height() - side) / 2);
        painter->scale(side / Units, side / Units);
        if (mode == QIcon::Disabled)
            painter->setOpacity(DisabledOpacity);
        // Shapes are filled without an outline by default; the branches that need a stroke set a
        // pen themselves.
        painter->setPen(Qt::NoPen);

        const QColor mark(m_kind == QStyle::SP_MessageBoxWarning ? WarningMarkColour : MarkColour);
        switch (m_kind) {
        case QStyle::SP_MessageBoxWarning: {
            QPainterPath triangle;
            triangle.moveTo(16, 2.5);
            triangle.lineTo(30.5, 28.5);
            triangle.lineTo(1.5, 28.5);
            triangle.closeSubpath();
            painter->setBrush(QColor::fromRgb(WarningColour));
            // The outline in the fill's colour rounds the corners. It adds 1.5 units on each side,
            // so the triangle's base, from 1.5 to 30.5, reaches exactly from 0 to 32.
            painter->setPen(QPen(QColor::fromRgb(WarningColour), 3, Qt::SolidLine, Qt::RoundCap,
                                 Qt::RoundJoin));
            painter->drawPath(triangle);
            // Without this, the exclamation mark would get a thick outline in the triangle's
            // colour.
            painter->setPen(Qt::NoPen);
            painter->setBrush(mark);
            painter->drawRoundedRect(QRectF(14.25, 10, 3.5, 11), 1.75, 1.75);
            painter->drawEllipse(QPointF(16, 24.75), 2, 2);
            break;
        }
        case QStyle::SP_MessageBoxCritical:
            painter->setBrush(QColor::fromRgb(CriticalColour));
            painter->drawEllipse(QPointF(16, 16), 15, 15);
            painter->setPen(QPen(mark, 3.5, Qt::SolidLine, Qt::RoundCap));
            // The two diagonals cross at (16, 16), the centre of the disc, and their round caps
            // stay well inside it.
            painter->drawLine(QPointF(10.5, 10.5), QPointF(21.5, 21.5));
            painter->drawLine(QPointF(21.5, 10.5), QPointF(10.5, 21.5));
            break;
        case QStyle::SP_MessageBoxQuestion: {
            painter->setBrush(QColor::fromRgb(InformationColour));
            painter->drawEllipse(QPointF(16, 16), 15, 15);
            QPainterPath hook;
            hook.moveTo(11.5, 12.5);
            // Angles start at three o'clock and a negative sweep runs clockwise: from the left
            // side, over the top, to the lower right. arcTo() first joins the current point to the
            // arc's start at (11.5, 11.5), which gives the hook a short straight beginning.
            hook.arcTo(QRectF(11.5, 7, 9, 9), 180, -225);
            // Bends from the end of the arc back to the middle and down, forming the stem above
            // the dot.
            hook.quadTo(16, 16, 16, 19);
            painter->setPen(QPen(mark, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // drawPath() would fill even an open path, closing it with a straight line.
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(hook);
            painter->setPen(Qt::NoPen);
            painter->setBrush(mark);
            painter->drawEllipse(QPointF(16, 24.5), 2, 2);
            break;
        }
        // Also catches any other kind, though LookStyle only creates engines for the four
        // message-box pictures.
        default: // information
            painter->setBrush(QColor::fromRgb(InformationColour));
            painter->drawEllipse(QPointF(16, 16), 15, 15);
            painter->setBrush(mark);
            painter->drawEllipse(QPointF(16, 9), 2.25, 2.25);
            painter->drawRoundedRect(QRectF(14.25, 13, 3.5, 12), 1.75, 1.75);
            break;
        }
        painter->restore();
    }

private:
    static constexpr QRgb InformationColour = 0x2f6db5;
    static constexpr QRgb WarningColour = 0xe8a317;
    static constexpr QRgb CriticalColour = 0xc62828;
    static constexpr QRgb MarkColour = 0xffffff;
    static constexpr QRgb WarningMarkColour = 0x2b2b2b;
    static constexpr qreal DisabledOpacity = 0.45;

    QStyle::StandardPixmap m_kind;
};

// Fusion, with plain text on the buttons of dialogs and message boxes ("OK",
// "Cancel") rather than the desktop theme's pictures, and message-box
// pictures drawn at the screen's scale.
class LookStyle : public QProxyStyle
{
public:
    // QProxyStyle takes ownership of the Fusion style given to it.
    LookStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // Every other hint goes to the base class, and so to Fusion.
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option,
                       const QWidget *widget) const override
    {
        switch (icon) {
        case SP_MessageBoxInformation:
        case SP_MessageBoxWarning:
        case SP_MessageBoxCritical:
        case SP_MessageBoxQuestion:
            // QIcon owns the engine from here on. A new one is made at each request, which is
            // cheap as nothing is drawn until the icon is painted.
            return QIcon(new MessageIconEngine(icon));
        default:
            return QProxyStyle::standardIcon(icon, option, widget);
        }
    }
};

} // namespace

QPalette lookPalette()
{
    QPalette p;
    // The constants carry no alpha; fromRgb() ignores that byte and gives an opaque colour.
    const auto set = [&p](QPalette::ColorRole role, QRgb colour) {
        p.setColor(QPalette::All, role, QColor::fromRgb(colour));
    };
    set(QPalette::Window, WindowColour);
    set(QPalette::WindowText, TextColour);
    set(QPalette::Base, BaseColour);
    set(QPalette::AlternateBase, AlternateBaseColour);
    set(QPalette::Text, TextColour);
    set(QPalette::Button, ButtonColour);
    set(QPalette::ButtonText, TextColour);
    set(QPalette::BrightText, HighlightedTextColour);
    set(QPalette::Highlight, HighlightColour);
    set(QPalette::HighlightedText, HighlightedTextColour);
    set(QPalette::Link, LinkColour);
    set(QPalette::LinkVisited, VisitedLinkColour);
    set(QPalette::ToolTipBase, ToolTipColour);
    set(QPalette::ToolTipText, TextColour);
    set(QPalette::PlaceholderText, PlaceholderColour);
    set(QPalette::Light, LightColour);
    set(QPalette::Midlight, MidlightColour);
    set(QPalette::Mid, MidColour);
    set(QPalette::Dark, DarkColour);
    set(QPalette::Shadow, ShadowColour);

    // Has to follow the calls above: QPalette::All includes the Disabled group, so setting it
    // later would wipe out these greys. Roles not listed here keep the same colour when disabled.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, QColor::fromRgb(DisabledTextColour));
    p.setColor(QPalette::Disabled, QPalette::Base, QColor::fromRgb(DisabledBaseColour));
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor::fromRgb(DisabledHighlightColour));
    return p;
}

QIcon programIcon()
{
    QIcon icon;
    // All sizes go into one icon, which lets Qt pick the closest instead of scaling a single
    // picture.
    for (const int size : WindowIconSizes)
        icon.addPixmap(
            QPixmap::fromImage(readPng(QStringLiteral(":/icons/kesta-%1.png").arg(size))));
    return icon;
}

Picture::Picture(const QString &path, QSize size)
{
    const qreal ratio = qApp->devicePixelRatio();
    QString file = path;
    if (ratio > 1) {
        const QFileInfo info(path);
        file = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("@2x.") +
               info.suffix();
    }
    // The lambda captures copies and not `this`, so the thread shares no member with the object.
    // It works on QImage, which may be used outside the main thread, unlike QPixmap.
    m_image = std::async(std::launch::async, [file, device = size * ratio, ratio] {
        QImage image = readPng(file);
        // The requested size wins over the file's proportions: a picture of another shape is
        // stretched.
        if (image.size() != device)
            image = image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Marks the pixels as dense, so that 150 of them at a ratio of 1.5 take up 100 units on
        // screen.
        image.setDevicePixelRatio(ratio);
        return image;
    });
}

// A picture never asked for is still waited for: the thread reads our files.
Picture::~Picture() = default;

// Blocks until the thread has finished; the conversion to QPixmap is left to the caller's thread,
// which should be the main one.
QPixmap Picture::pixmap()
{
    return QPixmap::fromImage(m_image.get());
}

void applyLook(QApplication &app)
{
    // The application takes ownership of the style. The palette set next replaces the standard
    // colours the style would bring.
    app.setStyle(new LookStyle);
    app.setPalette(lookPalette());
}
