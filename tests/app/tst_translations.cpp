/*
 * Checks that the window, and the texts built outside it, appear in English or French according to
 * the locale given to installTranslations. Each data row installs a language, builds a fresh main
 * window, then compares titles, button labels, banner, formatted numbers and dialog buttons with
 * the expected values for that language. A second test installs two languages in a row and expects
 * the last one to win. The translations belong to the application object that all tests share, so
 * they are removed after each run, and every window is built only once its language is installed.
 */
#include "Morse.h"
#include "PortChooser.h"
#include "TemporaryMemory.h"
#include "ToneMeter.h"
#include "Translations.h"
#include "Verdict.h"
#include "ufrmPrincipale.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// A button's text without its mnemonic marker: the language is checked here,
// the keys elsewhere.
QString shownText(const QPushButton *button)
{
    // A missing button gives an empty string, so the comparison with a real label fails instead of
    // dereferencing null. With a marker, "&Quitter" becomes "Quitter".
    return button ? QString(button->text()).remove(QLatin1Char('&')) : QString();
}

// The bold title at the top of a module page.
QString pageTitle(const QWidget *window, const char *page)
{
    // The page is looked up by object name anywhere below the window, and window itself must not
    // be null.
    const auto *widget = window->findChild<QWidget *>(QLatin1String(page));
    if (!widget)
        return {};
    // An empty name matches every label. Keeping to direct children stops a label nested deeper in
    // the page from being taken for its title.
    const auto labels = widget->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    for (const QLabel *label : labels) {
        // Both conditions must hold, and the first label that meets them wins. If none does, the
        // empty result fails the caller's comparison.
        if (label->font().bold() && label->text().startsWith(QLatin1String("KESTA")))
            return label->text();
    }
    return {};
}

// Entry i here, in EnglishTitles and in Pages describes the same module, so the three must keep
// the same order and length. The KESTA26 title is identical in both languages and cannot tell them
// apart; the other three can.
const QStringList FrenchTitles = {
    QStringLiteral("KESTA15 - Séquenceur programmables 8 voies"),
    QStringLiteral("KESTA23 - Micro générateur CTCSS"),
    QStringLiteral("KESTA26 - ID Keyer"),
    QStringLiteral("KESTA37 - Mini répéteur"),
};
const QStringList EnglishTitles = {
    QStringLiteral("KESTA15 - 8-channel programmable sequencer"),
    QStringLiteral("KESTA23 - Micro CTCSS generator"),
    QStringLiteral("KESTA26 - ID Keyer"),
    QStringLiteral("KESTA37 - Mini repeater"),
};
const char *const Pages[] = {"jspKESTA15", "jspKESTA23", "jspKESTA26", "jspKESTA37"};

} // namespace

class tst_Translations : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after every test function and after every data row, even a failed one, so
    // no row starts with the language of the previous one.
    void cleanup() { removeTranslations(*QCoreApplication::instance()); }

    // Qt Test pairs this with the test by its _data suffix. The values streamed into a row must
    // follow the order and exact types of the columns, as must the QFETCH calls.
    void windowFollowsTheDesktopLanguage_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QStringList>("buttons"); // Quitter, Mise à jour, KESTA15 Envoyer, Lecture
        QTest::addColumn<QString>("duration");    // the preview's duration of "E" at 20 WPM
        QTest::addColumn<QString>("banner");      // the welcome page's banner, with words on it

        const QStringList english = {QStringLiteral("Quit"), QStringLiteral("Update"),
                                     QStringLiteral("Send"), QStringLiteral("Read")};
        const QStringList french = {QStringLiteral("Quitter"), QStringLiteral("Mise à jour"),
                                    QStringLiteral("Envoyer"), QStringLiteral("Lecture")};
        // QCOMPARE is exact, so the non-breaking spaces count: an ordinary space would fail.
        // English has them only before the units, French also before the colon and around "à",
        // with a decimal comma.
        const QString englishDuration =
            QStringLiteral("Message duration: 0.1\u00A0s at 20\u00A0WPM");
        const QString frenchDuration =
            QStringLiteral("Durée du message\u00A0: 0,1\u00A0s\u00A0à\u00A020\u00A0WPM");
        QTest::newRow("en_US") << QLocale(QStringLiteral("en_US")) << true << english
                               << englishDuration << QStringLiteral(":/images/bandeau_en.png");
        QTest::newRow("en_GB") << QLocale(QStringLiteral("en_GB")) << true << english
                               << englishDuration << QStringLiteral(":/images/bandeau_en.png");
        QTest::newRow("fr_FR") << QLocale(QStringLiteral("fr_FR")) << false << french
                               << frenchDuration << QStringLiteral(":/images/bandeau.png");
        // The C locale and German are neither English nor French: both must fall back to French,
        // banner and number format included.
        QTest::newRow("C") << QLocale::c() << false << french << frenchDuration
                           << QStringLiteral(":/images/bandeau.png");
        QTest::newRow("de_DE") << QLocale(QStringLiteral("de_DE")) << false << french
                               << frenchDuration << QStringLiteral(":/images/bandeau.png");
    }

    void windowFollowsTheDesktopLanguage()
    {
        QFETCH(QLocale, locale);
        QFETCH(bool, english);
        QFETCH(QStringList, buttons);
        QFETCH(QString, duration);
        QFETCH(QString, banner);

        // The return value is the language actually chosen, not the one asked for: de_DE must give
        // French. This call has to come before the window is built, since the checks below read
        // the texts as construction left them.
        QCOMPARE(installTranslations(*QCoreApplication::instance(), locale),
                 english ? QLocale::English : QLocale::French);

        TfrmPrincipale window;
        TemporaryMemory memory;
        memory.attach(window);
        const QStringList &titles = english ? EnglishTitles : FrenchTitles;
        const auto *list = window.findChild<QTreeWidget *>(QStringLiteral("tvListe"));
        QVERIFY(list);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Tamsel"));
        // Item 0 of the list is "Tamsel", so module i sits at row i + 1: KESTA15, index 0, is row
        // 1. Each title is checked twice, in the list and on its own page.
        for (int i = 0; i < titles.size(); ++i) {
            QCOMPARE(list->topLevelItem(i + 1)->text(0), titles.at(i));
            QCOMPARE(pageTitle(&window, Pages[i]), titles.at(i));
        }

        // Same order as the buttons column: names[3], kesta15_btnLecture, is compared with "Read"
        // or "Lecture".
        const char *const names[] = {"btnQuitter", "btnMiseAJour", "kesta15_btnEnvoyer",
                                     "kesta15_btnLecture"};
        for (int i = 0; i < buttons.size(); ++i)
            QCOMPARE(shownText(window.findChild<QPushButton *>(QLatin1String(names[i]))),
                     buttons.at(i));
        // The keyer pages share their « Envoyer » with each other, not with the KESTA15.
        for (const char *name : {"kesta26_btnEnvoyer", "kesta37_btnEnvoyer"})
            QCOMPARE(shownText(window.findChild<QPushButton *>(QLatin1String(name))),
                     buttons.at(2));

        const auto *picture = window.findChild<QLabel *>(QStringLiteral("imgBandeau"));
        QVERIFY(picture);
        // Images in different formats do not compare equal, and a pixmap's format depends on the
        // platform, so both sides are brought to RGB32 first.
        QCOMPARE(picture->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
                 QImage(banner).convertToFormat(QImage::Format_RGB32));

        // Texts made below the window follow the language too, numbers included.
        QCOMPARE(Morse::durationText(Morse::Keying(QStringLiteral("E")).units(), 20), duration);
        // A verdict's numbers: a point in English, a comma in French, never
        // « -0 », no thousands separator.
        ToneMeter::Reading reading;
        reading.steady = true;
        // Slightly off a round value on purpose: the deviation of about 0.001 Hz must round to
        // 0.00 without keeping a minus sign, and 1000 must show no thousands separator.
        reading.hz = 1000.001;
        // The position and its frequency come from ToneMeter's own table, so the reading is
        // consistent and the same position can be passed as the expected one, which gives the
        // matching verdict.
        reading.nearestPosition = ToneMeter::nearestPosition(reading.hz);
        reading.nearestHz = ToneMeter::tableHz(reading.nearestPosition);
        QCOMPARE(compareTone(reading.nearestPosition, reading).text,
                 english
                     ? QStringLiteral("Matches: 1000 Hz (measured: 1000.00 Hz, off by 0.00 Hz)")
                     : QStringLiteral("Conforme : 1000 Hz (mesuré : 1000,00 Hz, écart 0,00 Hz)"));

        // "Select Port" keeps its texts in every language (the remote site's
        // field below the list is kesta's own, and follows the language).
        PortChooser chooser{PortCatalog(QMap<int, QString>())};
        QCOMPARE(chooser.windowTitle(), QStringLiteral("Select Port"));
        QStringList chooserTexts;
        for (const QLabel *label : chooser.findChildren<QLabel *>()) {
            // Labels whose name starts with lblAdresse are left out because their text changes
            // with the language. Any other label added to the dialog would make the comparison
            // below fail, as the list must match in number and order.
            if (!label->objectName().startsWith(QLatin1String("lblAdresse")))
                chooserTexts << label->text();
        }
        QCOMPARE(chooserTexts,
                 QStringList({QStringLiteral("The configured serial port is not valid."),
                              QStringLiteral("Please choose another port.")}));
        const auto *box = chooser.findChild<QDialogButtonBox *>();
        QVERIFY(box);
        // These stay "OK" and "Cancel" in the French rows too, even where Qt's French catalogue
        // would turn a standard Cancel button into "Annuler".
        QCOMPARE(box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
        QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));

        // Qt's own dialogs follow the window's language where Qt's catalogue
        // for it is installed; without one they stay in Qt's English.
        QDialogButtonBox standard(QDialogButtonBox::Cancel);
        // Whether the catalogue is present depends on the Qt installation, so the expected text is
        // worked out at run time and the test can pass with or without it.
        const bool qtFrench = QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                                                QStringLiteral("/qtbase_fr.qm"));
        // The condition is the whole "&&" expression: "Annuler" is expected only for a French
        // window with the catalogue present, which includes the C and de_DE rows.
        QCOMPARE(standard.button(QDialogButtonBox::Cancel)->text(),
                 !english && qtFrench ? QStringLiteral("Annuler") : QStringLiteral("Cancel"));
    }

    void aLaterCallReplacesTheLanguage()
    {
        QCoreApplication &app = *QCoreApplication::instance();
        installTranslations(app, QLocale(QStringLiteral("en_GB")));
        // No removeTranslations comes between the two calls, so the second must itself displace
        // the English texts. The window is built afterwards, and both texts checked on it differ
        // between the languages, so a leftover English translation would show.
        QCOMPARE(installTranslations(app, QLocale(QStringLiteral("fr_FR"))), QLocale::French);
        TfrmPrincipale window;
        QCOMPARE(pageTitle(&window, "jspKESTA15"), FrenchTitles.first());
        QCOMPARE(shownText(window.findChild<QPushButton *>(QStringLiteral("btnQuitter"))),
                 QStringLiteral("Quitter"));
    }
};

// Supplies main() with the application object that QCoreApplication::instance() returns above. The
// .moc include must follow the class, because Q_OBJECT is used in a source file and its generated
// code needs the full definition.
QTEST_MAIN(tst_Translations)
#include "tst_translations.moc"
