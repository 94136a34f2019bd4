#include "ModalHelper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTimer>

#include <memory>

namespace ModalHelper {

QWidget *activeModal()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops) {
        if (w->isVisible() && w->isModal())
            return w;
    }
    return nullptr;
}

void answerNext(std::function<void(QWidget *)> answer, int timeoutMs)
{
    auto deadline = std::make_shared<QDeadlineTimer>(timeoutMs);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [answer, deadline, poll]() {
        if (QWidget *modal = activeModal()) {
            answer(modal);
            *poll = nullptr; // break the cycle
            return;
        }
        if (deadline->hasExpired()) {
            *poll = nullptr;
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(10, *poll);
}

QString messageText(QWidget *modal)
{
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        return box->text();
    return {};
}

bool clickButton(QWidget *modal, const QString &text)
{
    const auto buttons = modal->findChildren<QAbstractButton *>();
    for (QAbstractButton *b : buttons) {
        if (b->text().remove(QLatin1Char('&')) == text) {
            b->click();
            return true;
        }
    }
    return false;
}

bool choosePort(QWidget *modal, int number)
{
    auto *list = modal->findChild<QComboBox *>(QStringLiteral("cboPorts"));
    if (!list)
        return false;
    const int index = list->findData(number);
    if (index < 0)
        return false;
    list->setCurrentIndex(index);
    return clickButton(modal, QStringLiteral("OK"));
}

} // namespace ModalHelper
