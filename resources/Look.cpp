#include "Look.h"

#include <QApplication>
#include <QColor>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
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

constexpr int WindowIconSizes[] = {16, 24, 32, 48, 64};

// Reads one of our PNG files. The format is given and not guessed: guessing
// would load every image plugin installed, before any picture shows.
QImage readPng(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// Fusion, with plain text on the buttons of dialogs and message boxes ("OK",
// "Cancel") rather than the desktop theme's pictures.
class LookStyle : public QProxyStyle
{
public:
    LookStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

QPalette lookPalette()
{
    QPalette p;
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
    m_image = std::async(std::launch::async, [file, device = size * ratio, ratio] {
        QImage image = readPng(file);
        if (image.size() != device)
            image = image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        image.setDevicePixelRatio(ratio);
        return image;
    });
}

// A picture never asked for is still waited for: the thread reads our files.
Picture::~Picture() = default;

QPixmap Picture::pixmap()
{
    return QPixmap::fromImage(m_image.get());
}

void applyLook(QApplication &app)
{
    app.setStyle(new LookStyle);
    app.setPalette(lookPalette());
}
