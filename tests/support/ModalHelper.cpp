#include "ModalHelper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace ModalHelper {

namespace {
constexpr int PollMs = 10;
} // namespace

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
    // A timer of its own, owned by the application: it goes once it has
    // answered or the time is up, and at the latest with the application.
    // Nothing it holds refers back to it, so nothing outlives it.
    auto *poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(PollMs);
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer), deadline] {
        QWidget *modal = activeModal();
        if (!modal && !deadline.hasExpired())
            return;
        // Deleted only once control is back in this event loop: answer() may
        // run nested loops of its own meanwhile.
        poll->stop();
        poll->deleteLater();
        if (modal)
            answer(modal);
    });
    poll->start();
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

bool isPortChooser(QWidget *modal)
{
    return modal->findChild<QComboBox *>(QStringLiteral("cboPorts")) != nullptr;
}

Driver::Driver()
{
    m_poll.setInterval(PollMs);
    connect(&m_poll, &QTimer::timeout, this, &Driver::poll);
    m_poll.start();
}

void Driver::poll()
{
    QWidget *modal = activeModal();
    if (!modal || m_answered.contains(modal))
        return;
    m_answered.append(modal);
    if (isPortChooser(modal)) {
        if (m_chooser)
            m_chooser(modal);
        else
            clickButton(modal, QStringLiteral("Cancel"));
    } else if (qobject_cast<QMessageBox *>(modal)) {
        if (m_messageBox)
            m_messageBox(modal);
        if (m_readingMs > 0)
            QTimer::singleShot(m_readingMs, modal,
                               [modal] { clickButton(modal, QStringLiteral("OK")); });
        else
            clickButton(modal, QStringLiteral("OK"));
    } else if (m_other) {
        m_other(modal);
    } else {
        QTest::keyClick(modal, Qt::Key_Escape);
    }
}

} // namespace ModalHelper
