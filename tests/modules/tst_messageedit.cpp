/*
 * Puts text into the message field by some route, then checks both what the field kept and what
 * its counter label says. The rule under test has two halves: certain characters are dropped, and
 * the length stops at 192. Each data function lists a starting text, an input and the expected
 * result, and its test function replays them through key events, the clipboard, a drop, an input
 * method or a direct call. init() builds a fresh page for each data row and cleanup() destroys it,
 * so no text carries over.
 */
#include "KeyerControls.h"
#include "MessageEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QTestEventList>

#include <memory>

namespace {
// Length at which the field is expected to stop. The counter shows this less the length kept, so
// 42 characters leave 150.
constexpr int MaxLength = 192;

// Routes for text that does not come from single key presses. otherPaths() has a branch for each,
// so a new value needs one there and an entry in the table of otherPaths_data().
enum class Path { Paste, Drop, InputMethod, Program };
} // namespace
// Lets Path be the type of a test data column. The macro specialises a Qt template, so it has to
// stand at global scope, after the namespace closes.
Q_DECLARE_METATYPE(Path)

// The keyer message field with its counter, as both keyer pages carry it.
class tst_MessageEdit : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QWidget> m_page;
    MessageEdit *m_edit = nullptr;
    // Found by name below the page, so it dies with m_page and is looked up again by each init().
    QLabel *m_counter = nullptr;

    QString counterText() const { return m_counter->text(); }

private slots:
    // QTest calls this before each data row, and a QVERIFY that fails here keeps the row from
    // running. The tests can therefore use m_counter without checking it.
    void init()
    {
        m_page = std::make_unique<QWidget>();
        m_page->resize(600, 430);
        m_edit = KeyerControls::addMessage(m_page.get(), QStringLiteral("mmoTexte"),
                                           QStringLiteral("lblRestant"));
        m_counter = m_page->findChild<QLabel *>(QStringLiteral("lblRestant"));
        QVERIFY(m_counter);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        m_edit->setFocus();
    }

    void cleanup() { m_page.reset(); }

    void typedKeys_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QTestEventList>("events");
        QTest::addColumn<QString>("after");

        QTestEventList allowed;
        allowed.addKeyClicks(QStringLiteral("CQ de F1ABC/P, (73) 'QRV?' \"ok\" 1:2-3.4"));
        QTest::newRow("allowed characters")
            << QString() << allowed << QStringLiteral("CQ de F1ABC/P, (73) 'QRV?' \"ok\" 1:2-3.4");

        QTestEventList refused;
        // Six signs are dropped one by one while their neighbours stay: a refused character does
        // not make the field reject what follows it.
        refused.addKeyClicks(QStringLiteral("Ok! a;b|c@d#e*f"));
        QTest::newRow("! and other signs") << QString() << refused << QStringLiteral("Ok abcdef");

        QTestEventList tab;
        tab.addKeyClicks(QStringLiteral("A\tB"));
        QTest::newRow("tab") << QString() << tab << QStringLiteral("AB");

        QTestEventList enter;
        enter.addKeyClick('A');
        enter.addKeyClick(Qt::Key_Return);
        enter.addKeyClick(Qt::Key_Enter);
        enter.addKeyClick(Qt::Key_Return, Qt::ShiftModifier);
        enter.addKeyClick('B');
        QTest::newRow("Enter inserts nothing") << QString() << enter << QStringLiteral("AB");

        QTestEventList backspace;
        backspace.addKeyClick(Qt::Key_Backspace);
        backspace.addKeyClick(Qt::Key_Backspace);
        QTest::newRow("backspace") << QStringLiteral("ABCD") << backspace << QStringLiteral("AB");

        QTestEventList editKeys;
        // From "ABCD": Home and Delete give "BCD", Right and x give "BxCD", End and Left put the
        // cursor before D, and Backspace removes C, leaving "BxD".
        editKeys.addKeyClick(Qt::Key_Home);
        editKeys.addKeyClick(Qt::Key_Delete);
        editKeys.addKeyClick(Qt::Key_Right);
        editKeys.addKeyClick('x');
        editKeys.addKeyClick(Qt::Key_End);
        editKeys.addKeyClick(Qt::Key_Left);
        editKeys.addKeyClick(Qt::Key_Backspace);
        QTest::newRow("Home, Delete, arrows, End")
            << QStringLiteral("ABCD") << editKeys << QStringLiteral("BxD");

        QTestEventList replaceAll;
        // The field is full, yet K must get in: the selection it replaces counts as free space.
        replaceAll.addKeyClick(Qt::Key_A, Qt::ControlModifier);
        replaceAll.addKeyClicks(QStringLiteral("K"));
        QTest::newRow("selection replaced")
            << QString(MaxLength, QLatin1Char('a')) << replaceAll << QStringLiteral("K");

        QTestEventList more;
        // One place is left after 191 characters, so X fits and Y and Z are dropped.
        more.addKeyClicks(QStringLiteral("XYZ"));
        QTest::newRow("stops at 192") << QString(MaxLength - 1, QLatin1Char('a')) << more
                                      << (QString(MaxLength - 1, QLatin1Char('a')) + 'X');
    }
    void typedKeys()
    {
        QFETCH(QString, before);
        QFETCH(QTestEventList, events);
        QFETCH(QString, after);
        m_edit->setPlainText(before);
        // setPlainText() leaves the cursor at the start, where Backspace would have nothing to
        // remove and typed text would land in front.
        m_edit->moveCursor(QTextCursor::End);
        events.simulate(m_edit);
        QCOMPARE(m_edit->toPlainText(), after);
        QCOMPARE(counterText(), KeyerControls::remainingText(MaxLength - int(after.size())));
    }

    // Keys typing letters beyond ASCII, as a French keyboard gives them.
    void typedAccentedLetters()
    {
        QTest::keyClicks(m_edit, QStringLiteral("Vous"));
        // keyClicks() is made for ASCII characters, so these letters are sent as key events that
        // carry their text with no known key code.
        for (const QChar c : QStringLiteral("êàçÉ€ß"))
            QTest::sendKeyEvent(QTest::Click, m_edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::keyClicks(m_edit, QStringLiteral(" tes"));
        QCOMPARE(m_edit->toPlainText(), QStringLiteral("Vous tes"));
        // "Vous tes" has 8 characters: 192 - 8 = 184.
        QCOMPARE(counterText(), QStringLiteral("184 caractères disponibles"));
    }

    void counter_data()
    {
        // The label is spelled out here instead of being built with remainingText(), so a change
        // in its wording fails this test.
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << 0 << QStringLiteral("192 caractères disponibles");
        QTest::newRow("42") << 42 << QStringLiteral("150 caractères disponibles");
        QTest::newRow("full") << MaxLength << QStringLiteral("0 caractères disponibles");
    }
    void counter()
    {
        QFETCH(int, length);
        QFETCH(QString, text);
        QTest::keyClicks(m_edit, QString(length, QLatin1Char('e')));
        QCOMPARE(counterText(), text);
        QCOMPARE(m_edit->remaining(), MaxLength - length);
    }

    // Text that does not come from typed keys goes through the same rule.
    void otherPaths_data()
    {
        QTest::addColumn<Path>("path");
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QString>("incoming");
        QTest::addColumn<QString>("after");

        const QString long300 = QString(300, QLatin1Char('b'));
        // Holds one of each refused kind: accented letter, sign, currency symbol, line break and
        // tab. Ten characters remain.
        const QString mixed = QStringLiteral("Héllo! W€rld\n\t2");
        const QString mixedKept = QStringLiteral("Hllo Wrld2");
        // Leaves two places, so of "XYZ" only "XY" can enter.
        const QString nearlyFull = QString(MaxLength - 2, QLatin1Char('a'));
        const struct
        {
            Path path;
            const char *name;
        } paths[] = {{Path::Paste, "paste"},
                     {Path::Drop, "drop"},
                     {Path::InputMethod, "input method"},
                     {Path::Program, "program"}};
        for (const auto &p : paths) {
            QTest::addRow("%s: filtered", p.name)
                << p.path << QString() << false << mixed << mixedKept;
            if (p.path != Path::Program) // the guard keeps the first 192 (below)
                QTest::addRow("%s: cut at 192", p.name)
                    << p.path << nearlyFull << false << QStringLiteral("XYZ")
                    << (QStringLiteral("XY") + nearlyFull);
            QTest::addRow("%s: nothing allowed", p.name)
                << p.path << QStringLiteral("CQ") << false << QStringLiteral("€é!\n")
                << QStringLiteral("CQ");
        }
        // All 190 old characters are selected and go away, so the room is 192 and not 2: the first
        // 192 of the 300 b's are kept.
        QTest::newRow("paste: replaces the selection, cut at 192")
            << Path::Paste << nearlyFull << true << long300 << QString(MaxLength, QLatin1Char('b'));
    }
    void otherPaths()
    {
        QFETCH(Path, path);
        QFETCH(QString, before);
        QFETCH(bool, selectAll);
        QFETCH(QString, incoming);
        QFETCH(QString, after);

        m_edit->setPlainText(before);
        m_edit->moveCursor(QTextCursor::Start); // what comes in is cut, not what was there
        if (selectAll)
            m_edit->selectAll();

        switch (path) {
        case Path::Paste:
            QApplication::clipboard()->setText(incoming);
            QTest::keyClick(m_edit, Qt::Key_V, Qt::ControlModifier);
            break;
        case Path::Drop: {
            QMimeData data;
            data.setText(incoming);
            // With the cursor at the start, its rectangle gives a drop point in front of the
            // existing text, which is where the expected result has the new text.
            const QPoint end = m_edit->cursorRect().center();
            QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_edit->viewport(), &enter);
            QDropEvent drop(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_edit->viewport(), &drop);
            break;
        }
        case Path::InputMethod: {
            // Composes an "é" first, then commits other text. The composed letter is provisional
            // and must not be in the final text.
            QInputMethodEvent composing(QStringLiteral("é"), {});
            QApplication::sendEvent(m_edit, &composing);
            QInputMethodEvent commit;
            commit.setCommitString(incoming);
            QApplication::sendEvent(m_edit, &commit);
            break;
        }
        case Path::Program:
            m_edit->insertPlainText(incoming);
            break;
        }
        QCOMPARE(m_edit->toPlainText(), after);
        QCOMPARE(counterText(), KeyerControls::remainingText(MaxLength - int(after.size())));
    }

    // Even text set as a whole is held to the rule.
    void setPlainTextKeepsTheRule()
    {
        // "Très bien!" and the line break shrink to the 8 characters "Trs bien", so 184 of the 300
        // z's fit before the limit.
        m_edit->setPlainText(QStringLiteral("Très bien!\n") + QString(300, QLatin1Char('z')));
        const QString text = m_edit->toPlainText();
        QCOMPARE(text.size(), qsizetype(MaxLength));
        QVERIFY(text.startsWith(QStringLiteral("Trs bienzz")));
        QCOMPARE(counterText(), QStringLiteral("0 caractères disponibles"));
    }
};

// Supplies a main() with the QApplication that widgets and the clipboard need. The .moc include
// below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_MessageEdit)
#include "tst_messageedit.moc"
