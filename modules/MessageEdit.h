#pragma once

#include <QPlainTextEdit>

// The Morse message field of the keyer pages. It only ever holds characters the
// modules can key, at most 192 of them, however the text arrives: typed keys
// (Enter inserts nothing; backspace and the editing keys work as usual),
// pasting, dropping, input methods, or the program itself.
class MessageEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit MessageEdit(QWidget *parent = nullptr);

    // Characters that may still be added.
    int remaining() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // Inserts what the rule keeps of `text` at the cursor, in place of the
    // selection, as far as there is room.
    void insertFiltered(const QString &text);
    // How many characters may replace the selection.
    int room() const;
    // The last guard, for text set any other way.
    void enforceRule();

    bool m_enforcing = false;
};
