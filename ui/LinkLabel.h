#pragma once

#include <QLabel>

// A label that acts as a link: blue, underlined, with a hand cursor. A click
// activates it, and so do Return, Enter and Space once Tab has brought the
// keyboard focus to it (a focus frame shows where the focus is). A screen
// reader finds a link named after its text, which it can press.
class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LinkLabel(const QString &text, QWidget *parent = nullptr);

signals:
    void activated();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
