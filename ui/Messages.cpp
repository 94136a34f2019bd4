#include "Messages.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace Messages {

namespace {

// This unit's texts, translated in the "Messages" context.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(Messages)
};

void show(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text,
          const QString &detail)
{
    // The reason may carry a device name or a system message: plain text only.
    const QString full = detail.isEmpty() ? text : text + QStringLiteral("\n\n") + detail;
    QMessageBox box(icon, caption, full, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton *ok = box.addButton(Text::tr("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

} // namespace

QString connectionError()
{
    return Text::tr("Erreur lors de la connexion au port de communication");
}

void warning(QWidget *parent, const QString &text, const QString &detail)
{
    show(parent, QMessageBox::Warning, Text::tr("Avertissement"), text, detail);
}

void information(QWidget *parent, const QString &text)
{
    show(parent, QMessageBox::Information, Text::tr("Information"), text, {});
}

} // namespace Messages
