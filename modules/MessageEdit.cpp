/*
 * Filters text on its way into a one-line Morse field. Typed characters, input method commits and
 * pasted or dropped text are filtered and cut to the free room before they reach the document.
 * Text set by other means is caught afterwards, when textChanged runs enforceRule() and the
 * filtered text replaces it.
 */
#include "MessageEdit.h"

#include "KeyerEncoding.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

MessageEdit::MessageEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    // Tab moves on to the next control instead of inserting a tab.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &MessageEdit::enforceRule);
}

int MessageEdit::remaining() const
{
    return Keyer::MaxMessageLength - int(toPlainText().size());
}

int MessageEdit::room() const
{
    // Selected characters count as free because inserting replaces them: with a limit of 192, 190
    // characters present and 5 selected, remaining() is 2 and room() is 7.
    const QTextCursor cursor = textCursor();
    return remaining() + int(cursor.selectionEnd() - cursor.selectionStart());
}

void MessageEdit::insertFiltered(const QString &text)
{
    const QString kept = Keyer::filterMessage(text).left(room());
    if (kept.isEmpty())
        return;
    QTextCursor cursor = textCursor();
    cursor.insertText(kept);
    setTextCursor(cursor);
}

void MessageEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->accept(); // a one-line message
        return;
    }
    const QString text = event->text();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool shortcut = (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) &&
                          !(modifiers & Qt::AltModifier); // AltGr types characters
    if (!text.isEmpty() && text.front().isPrint() && !shortcut) {
        // Typing: only what the modules can key goes in.
        event->accept();
        insertFiltered(text);
        return;
    }
    // Backspace, Delete, moves, selection and the shortcuts (the paste
    // shortcut comes back through insertFromMimeData).
    QPlainTextEdit::keyPressEvent(event);
}

void MessageEdit::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    if (commit.isEmpty()) {
        // Still composing: nothing enters the text yet.
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    const int replaced = event->replacementLength();
    // The characters being replaced leave the text, so their number is added to the room.
    filtered.setCommitString(Keyer::filterMessage(commit).left(room() + replaced),
                             event->replacementStart(), replaced);
    QPlainTextEdit::inputMethodEvent(&filtered);
    event->accept();
}

bool MessageEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void MessageEdit::insertFromMimeData(const QMimeData *source)
{
    if (source->hasText())
        insertFiltered(source->text());
}

void MessageEdit::enforceRule()
{
    // setPlainText() below emits textChanged and so comes back here; the flag ends that nested
    // call at once.
    if (m_enforcing)
        return;
    const QString text = toPlainText();
    const QString kept = Keyer::filterMessage(text);
    if (kept == text)
        return;
    m_enforcing = true;
    // setPlainText() puts the cursor at the start, so its position is saved first, limited to the
    // end of the shorter text.
    const int position = qMin(textCursor().position(), int(kept.size()));
    setPlainText(kept);
    QTextCursor cursor = textCursor();
    cursor.setPosition(position);
    setTextCursor(cursor);
    m_enforcing = false;
}
