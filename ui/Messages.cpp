#include "Messages.h"

#include <QMessageBox>
#include <QPushButton>

namespace Messages {

namespace {

void show(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text,
          const QString &detail)
{
    // The reason may carry a device name or a system message: plain text only.
    const QString full = detail.isEmpty() ? text : text + QStringLiteral("\n\n") + detail;
    QMessageBox box(icon, caption, full, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

} // namespace

QString connectionError()
{
    return QStringLiteral("Erreur lors de la connexion au port de communication");
}

void warning(QWidget *parent, const QString &text, const QString &detail)
{
    show(parent, QMessageBox::Warning, QStringLiteral("Avertissement"), text, detail);
}

void information(QWidget *parent, const QString &text)
{
    show(parent, QMessageBox::Information, QStringLiteral("Information"), text, {});
}

} // namespace Messages
