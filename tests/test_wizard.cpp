// The wizard through its real controls on the offscreen platform.
#include "geometry/charts.h"
#include "document/document.h"
#include "window/form2.h"
#include "scheme/result_grids.h"
#include "test_support.h"
#include "wizard/form1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>

// Qt Test runs the private slots in declaration order. init and cleanup wrap every test and every
// row of a test that has a _data function, so no test depends on what another one clicked. The
// tests check two things side by side: the widgets, found by object name, and the globals Turbine,
// NewTurbine and SingleCylinder that the Finish button sets.
class WizardTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startUp();
    void radioButtonRules();
    void forwardCreatesGroups_data();
    void forwardCreatesGroups();
    void finishConvertsInOrder();
    void badFieldStopsFinish();
    void refusedChamberCounts_data();
    void refusedChamberCounts();
    void finishAgainAfterBuild();
    void noGroups();
    void closingTheWizardEndsTheProgram();
    void manualOnF1();
    void captionsFit();
    void countArrows_data();
    void countArrows();
    void keyboard();

private:
    // Both lookups start from the wizard window of the current app, so they are usable only
    // between init and cleanup.
    QWidget* w(const QString& name) { return findNamed<QWidget>(app->form1.get(), name); }
    QLineEdit* edit(const QString& name) { return findNamed<QLineEdit>(app->form1.get(), name); }
    // The type arguments are indexes into the groups' lists: 0 is single-flow, 1 double-flow, 2
    // loop-flow, as forwardCreatesGroups_data pairs them with classes.
    void chooseMulti(bool cnd, bool csd, bool cvd, int cndType = 0, int csdType = 0, int cvdType = 0);

    // Members are destroyed in reverse order, so the collector goes before the program even if
    // cleanup has not run.
    std::unique_ptr<Application> app;
    std::unique_ptr<MessageCollector> messages;
};

// Starts a fresh program for each row and waits until the wizard is really on the screen, since
// the tests then send it real clicks and keys.
void WizardTest::init() {
    app = startProgram();
    // A new collector for each row starts with no texts. Comparing the whole list with one message
    // therefore also proves that no second message came.
    messages = std::make_unique<MessageCollector>();
    app->form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(app->form1.get()));
}

// The windows are taken down before the shared state is reset. Turbine and NewTurbine are globals
// that outlive the Application object, and tests such as noGroups expect them to be null until the
// wizard sets them.
void WizardTest::cleanup() {
    messages.reset();
    app.reset();
    resetSharedState();
}

// Brings the first page to a given choice through its controls. The radio button comes first
// because the ЦСД and ЦВД boxes are hidden under the single-cylinder choice. For example, (true,
// false, true, 1, 0, 1) ticks ЦНД and ЦВД, both double-flow.
void WizardTest::chooseMulti(bool cnd, bool csd, bool cvd, int cndType, int csdType, int cvdType) {
    click(w("RadioButton2"));
    const bool want[3] = {cnd, csd, cvd};
    const int types[3] = {cndType, csdType, cvdType};
    const char* boxes[3] = {"CheckBox1", "CheckBox2", "CheckBox3"};
    const char* lists[3] = {"CNDType", "CSDType", "CVDType"};
    for (int g = 0; g < 3; ++g) {
        auto* box = findNamed<QCheckBox>(app->form1.get(), boxes[g]);
        // A click toggles the box, so one that already has the wanted state must be left alone.
        if (box->isChecked() != want[g]) click(box);
        // The index is set directly, not by clicks, so it also reaches the list of an unticked
        // group, which is disabled.
        findNamed<QComboBox>(app->form1.get(), lists[g])->setCurrentIndex(types[g]);
    }
}

void WizardTest::startUp() {
    // Created in order, with names and captions; only the wizard shown.
    QCOMPARE(app->form1->objectName(), QString("Form1"));
    QCOMPARE(app->form1->windowTitle(), QString("Новый проект[*]"));
    QCOMPARE(app->form1->size(), QSize(376, 272));
    QCOMPARE(app->form2->objectName(), QString("Form2"));
    QCOMPARE(app->form2->windowTitle(), QString("Новый проект[*]"));
    QCOMPARE(app->uyChart->objectName(), QString("uyChart"));
    QCOMPARE(app->uyChart->windowTitle(), QString("График uy"));
    QCOMPARE(app->kyChart->objectName(), QString("kyChart"));
    QCOMPARE(app->kyChart->windowTitle(), QString("ky"));
    // The other three windows exist from the start but stay hidden; a successful Finish is what
    // shows form2.
    QVERIFY(!app->form2->isVisible() && !app->uyChart->isVisible() && !app->kyChart->isVisible());

    // Neither radio button is chosen yet, so there is nothing to go forward with.
    QVERIFY(!w("btForward")->isEnabled());
    QVERIFY(!w("Panel1")->isVisible());
    // These rectangles are x, y, width, height in the coordinates of each control's parent, not of
    // the window.
    QCOMPARE(w("btForward")->geometry(), QRect(24, 216, 75, 25));
    QCOMPARE(w("RadioButton1")->geometry(), QRect(16, 40, 113, 17));
    QCOMPARE(w("RadioGroup1")->geometry(), QRect(8, 16, 161, 89));
    for (const char* name : {"CNDType", "CSDType", "CVDType"}) {
        auto* list = findNamed<QComboBox>(app->form1.get(), name);
        // A group's list is enabled only together with its box, and no box is ticked at the start.
        QVERIFY(!list->isEnabled());
        QCOMPARE(list->currentText(), QString("Однопоточный"));
        QCOMPARE(list->count(), 3);
    }
    QVERIFY(!findNamed<QRadioButton>(app->form1.get(), "RadioButton1")->isChecked());
    auto* pages = findNamed<QTabWidget>(app->form1.get(), "PageControl1");
    QCOMPARE(pages->currentIndex(), 0);
    // With the tab bar hidden, the pages are changed by the Forward and Back buttons and not by
    // clicking tabs.
    QVERIFY(!pages->tabBar()->isVisible());
    // Later tests lean on these default texts: badFieldStopsFinish expects 2 back chambers it
    // never typed, and finishAgainAfterBuild expects undo to return to 1 cylinder.
    QCOMPARE(edit("EditCamerFrontCSD")->text(), QString("2"));
    QCOMPARE(edit("EditCylindCountCVD")->text(), QString("1"));
}

// Walks multi, single, multi, single on one window, because the rules concern what each switch
// keeps and what it changes.
void WizardTest::radioButtonRules() {
    auto* cnd = findNamed<QCheckBox>(app->form1.get(), "CheckBox1");
    // Multi-cylinder with ЦСД ticked, then single-cylinder: only CND counts.
    chooseMulti(false, true, false);
    QVERIFY(w("Panel1")->isVisible());
    QVERIFY(w("btForward")->isEnabled());
    QVERIFY(w("CSDType")->isEnabled());
    QVERIFY(!w("CNDType")->isEnabled());
    click(w("RadioButton1"));
    // ЦНД was left unticked above, so this tick comes from the radio button itself. The box is
    // then locked, which keeps the single cylinder from being unticked.
    QVERIFY(cnd->isChecked());
    QVERIFY(!cnd->isEnabled());
    QVERIFY(w("CNDType")->isEnabled());
    QVERIFY(!w("CheckBox2")->isVisible() && !w("CheckBox3")->isVisible());
    QVERIFY(!w("CSDType")->isVisible() && !w("CVDType")->isVisible());
    QVERIFY(w("CNDType")->isVisible());

    // Back to multi-cylinder unticks and unlocks ЦНД, which disables its list.
    click(w("RadioButton2"));
    QVERIFY(!cnd->isChecked() && cnd->isEnabled());
    QVERIFY(!w("CNDType")->isEnabled());
    QVERIFY(w("CheckBox2")->isVisible() && w("CVDType")->isVisible());
    // The ЦСД tick outlived being hidden. The last step needs this: a box that is ticked but
    // hidden must still add no cylinder to the draft.
    QVERIFY(findNamed<QCheckBox>(app->form1.get(), "CheckBox2")->isChecked());

    // Hidden boxes keep their state but do not count under "Одноцилиндровая".
    click(w("RadioButton1"));
    click(w("btForward"));
    const TTurbine* draft = app->form1->draftTurbine();
    QVERIFY(draft && draft->CNDCylinder && !draft->CSDCylinder && !draft->CVDCylinder);
}

// Only the double-flow type turns the front and back counts off; it has a single end count in
// their place.
void WizardTest::forwardCreatesGroups_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("frontBackEnabled");
    QTest::newRow("single-flow") << 0 << "TOneFlowCylinder" << true;
    QTest::newRow("double-flow") << 1 << "TTwoFlowCylinder" << false;
    QTest::newRow("loop-flow") << 2 << "TLoopCylinder" << true;
}

// Builds ЦНД and ЦВД with the same type and leaves ЦСД out, so each row checks two groups of that
// type and the absence of a third.
void WizardTest::forwardCreatesGroups() {
    QFETCH(int, type);
    QFETCH(QString, className);
    QFETCH(bool, frontBackEnabled);
    chooseMulti(true, false, true, type, 0, type);
    click(w("btForward"));
    QCOMPARE(findNamed<QTabWidget>(app->form1.get(), "PageControl1")->currentIndex(), 1);
    auto* pages = findNamed<QTabWidget>(app->form1.get(), "PageControl2");
    // Tabs 0, 1 and 2 belong to ЦНД, ЦСД and ЦВД; a group that was not chosen has its tab hidden,
    // not removed, so the indexes never shift.
    QVERIFY(pages->isTabVisible(0) && !pages->isTabVisible(1) && pages->isTabVisible(2));
    QVERIFY(!app->form1->draftTurbine()->CSDCylinder);
    for (const char* g : {"CND", "CVD"}) {
        const TCylinder* c =
            groupCylinder(app->form1->draftTurbine(), QString(g) == "CND" ? Group::CND : Group::CVD);
        // QVERIFY leaves the test on failure, which guards the ClassName call on the next line
        // against a null cylinder.
        QVERIFY(c);
        QCOMPARE(QString(c->ClassName()), className);
        QVERIFY(edit(QString("EditCylindCount") + g)->isEnabled());
        QCOMPARE(edit(QString("EditCamerFront") + g)->isEnabled(), frontBackEnabled);
        QCOMPARE(edit(QString("EditCamerBack") + g)->isEnabled(), frontBackEnabled);
        // The end count is enabled exactly when the front and back counts are not, so each type
        // offers one way to enter its chambers.
        QCOMPARE(edit(QString("EditCamerEnd") + g)->isEnabled(), !frontBackEnabled);
    }
}

// Covers the forms of number a field takes: spaces around it, a plus sign and a minus sign. ЦНД is
// double-flow (1) and ЦСД loop-flow (2), so both the end count and the front and back counts are
// read.
void WizardTest::finishConvertsInOrder() {
    chooseMulti(true, true, false, 1, 2);
    click(w("btForward"));
    edit("EditCylindCountCND")->setText(" 2 ");
    edit("EditCamerEndCND")->setText("4");
    edit("EditCamerFrontCND")->setText("abc"); // disabled for double-flow: not read
    edit("EditCylindCountCSD")->setText("-3");
    edit("EditCamerBackCSD")->setText("+5");
    edit("EditCamerFrontCSD")->setText("1");
    click(w("btFinish"));
    QVERIFY(messages->texts.isEmpty());
    // Finish makes the draft itself the current turbine: both globals refer to the same object.
    QCOMPARE(Turbine, NewTurbine);
    QVERIFY(!SingleCylinder);
    // The cast is not checked at run time. It holds because type 1 was chosen for ЦНД above; a
    // different type there needs a different class here, and likewise for ЦСД below.
    const auto* cnd = static_cast<const TTwoFlowCylinder*>(Turbine->CNDCylinder.get());
    QCOMPARE(cnd->CylindCount, 2);
    QCOMPARE(cnd->CamerEnd, 4);
    const auto* csd = static_cast<const TLoopCylinder*>(Turbine->CSDCylinder.get());
    QCOMPARE(csd->CylindCount, -3); // cylinder count stored as typed
    QCOMPARE(csd->CamerBack, 5);
    QCOMPARE(csd->CamerFront, 1);
    QVERIFY(app->form2->isVisible());
    // The wizard stays open after Finish, which is what lets the user press Finish a second time.
    QVERIFY(app->form1->isVisible());
}

// Shows the order of conversion: ЦНД before ЦСД, and within a group the cylinder count, then back,
// then front. What comes before the bad field is already in the draft; the bad field is not. The
// turbine becomes current only after all fields convert.
void WizardTest::badFieldStopsFinish() {
    chooseMulti(true, true, false);
    click(w("btForward"));
    edit("EditCamerFrontCND")->setText("3");
    edit("EditCylindCountCSD")->setText("2");
    edit("EditCamerBackCSD")->setText("4");
    edit("EditCamerFrontCSD")->setText("abc");
    click(w("btFinish"));
    QCOMPARE(messages->texts, QStringList{"'abc' is not a valid integer value."});
    QCOMPARE(messages->kinds.first(), MessageKind::Error);
    const auto* cnd = static_cast<const TOneFlowCylinder*>(app->form1->draftTurbine()->CNDCylinder.get());
    QCOMPARE(cnd->CamerFront, 3);
    // Nothing was typed here: 2 is the field's default text, converted like any other.
    QCOMPARE(cnd->CamerBack, 2);
    const auto* csd = static_cast<const TOneFlowCylinder*>(app->form1->draftTurbine()->CSDCylinder.get());
    QCOMPARE(csd->CylindCount, 2);
    QCOMPARE(csd->CamerBack, 4);
    // Zero means not converted. Had the field been skipped with its default text, this would be 2.
    QCOMPARE(csd->CamerFront, 0);
    QVERIFY(!Turbine);
    QVERIFY(!app->form2->isVisible());
    // Corrected, it goes through.
    edit("EditCamerFrontCSD")->setText("3");
    click(w("btFinish"));
    QCOMPARE(Turbine, NewTurbine);
    QVERIFY(app->form2->isVisible());
}

// The rows sit on both sides of the limits 1 and 100. The last one, 2147483648, is one more than a
// signed 32-bit integer holds, so it fails as a number before any range is looked at.
void WizardTest::refusedChamberCounts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("0") << "0" << false;
    QTest::newRow("-2") << "-2" << false;
    QTest::newRow("101") << "101" << false;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("100") << "100" << true;
    QTest::newRow("above 32 bits") << "2147483648" << false;
}

// Puts the text in the back count, which is converted before the front count, so a refusal there
// must leave both at 0 and none of the globals set.
void WizardTest::refusedChamberCounts() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    click(w("RadioButton1"));
    click(w("btForward"));
    edit("EditCamerBackCND")->setText(text);
    click(w("btFinish"));
    const auto* cnd = static_cast<const TOneFlowCylinder*>(app->form1->draftTurbine()->CNDCylinder.get());
    if (accepted) {
        QVERIFY(messages->texts.isEmpty());
        QCOMPARE(cnd->CamerBack, text.toInt());
        QVERIFY(SingleCylinder);
        QVERIFY(app->form2->isVisible());
        return;
    }
    // The length picks the message: only the ten-character row is longer than 5, and it gets the
    // conversion error. "0", "-2" and "101" are valid integers and get the range message.
    const QString expected = text.size() > 5
                                 ? QString("'%1' is not a valid integer value.").arg(text)
                                 : QString("ЦНД, заднее уплотнение: число камер должно быть от 1 до 100");
    QCOMPARE(messages->texts, QStringList{expected});
    QCOMPARE(cnd->CamerBack, 0);
    QCOMPARE(cnd->CamerFront, 0); // after the refused one: not converted
    QVERIFY(!Turbine);
    // The single-cylinder choice was made on the first page, yet the global takes it over only
    // when Finish succeeds.
    QVERIFY(!SingleCylinder);
    QVERIFY(!app->form2->isVisible());
}

// Once the scheme is built, Finish edits the existing turbine instead of starting again. The
// cylinder count may change, while the chamber counts are fixed by the scheme that was drawn from
// them.
void WizardTest::finishAgainAfterBuild() {
    click(w("RadioButton1"));
    click(w("btForward"));
    click(w("btFinish"));
    QVERIFY(app->form2->isBuilt());
    // Unchanged chamber counts and a new cylinder count go through.
    edit("EditCylindCountCND")->setText("3");
    click(w("btFinish"));
    QVERIFY(messages->texts.isEmpty());
    QCOMPARE(Turbine->CNDCylinder->CylindCount, 3);
    // The document has it too (the saved file keeps it), as an edit to undo.
    QCOMPARE(app->form2->document()->project().group(Group::CND).cylinders, 3);
    QCOMPARE(app->form2->document()->undoStack()->undoText(), QString("число цилиндров"));
    app->form2->document()->undoStack()->undo();
    // Undo works on the document, and the turbine follows it back to the first count, so the two
    // do not drift apart.
    QCOMPARE(Turbine->CNDCylinder->CylindCount, 1);
    // A changed chamber count is refused.
    edit("EditCamerFrontCND")->setText("5");
    click(w("btFinish"));
    QCOMPARE(messages->texts, QStringList{"Схема уже построена: число камер изменить нельзя"});
    QCOMPARE(static_cast<const TOneFlowCylinder*>(Turbine->CNDCylinder.get())->CamerFront, 2);
    // The scheme window still has the fields it was built with, so the refused count of 5 added
    // none.
    QVERIFY(app->form2->findChild<QWidget*>("CNDEdit3") && !app->form2->findChild<QWidget*>("CNDEdit4"));
}

// Follows the choice of groups through a refusal, a return to the first page and a second Forward.
void WizardTest::noGroups() {
    // "Вперед" with no group ticked is refused with what is missing; "Назад" returns to the choice.
    click(w("RadioButton2"));
    // The radio button alone enables Forward, so the missing group is caught at the click and not
    // by a disabled button.
    click(w("btForward"));
    QCOMPARE(messages->texts, QStringList{"Не выбрана ни одна группа цилиндров: отметьте ЦНД, ЦСД или ЦВД"});
    auto* wizardPages = findNamed<QTabWidget>(app->form1.get(), "PageControl1");
    QCOMPARE(wizardPages->currentIndex(), 0);
    // The refusal comes before anything is created: there is no draft either.
    QVERIFY(!app->form1->draftTurbine() && !NewTurbine && !Turbine);
    click(w("CheckBox2"));
    click(w("btForward"));
    QCOMPARE(wizardPages->currentIndex(), 1);
    auto* pages = findNamed<QTabWidget>(app->form1.get(), "PageControl2");
    QVERIFY(!pages->isTabVisible(0) && pages->isTabVisible(1) && !pages->isTabVisible(2));
    QCOMPARE(findNamed<QPushButton>(app->form1.get(), "btBack")->text(), QString("Назад"));
    click(w("btBack"));
    QCOMPARE(wizardPages->currentIndex(), 0);
    // Going back puts the focus on Forward, so the keyboard can carry on from there.
    QCOMPARE(QApplication::focusWidget(), w("btForward"));
    click(w("CheckBox1"));
    click(w("btForward"));
    // The second Forward follows the new choice: ЦНД joins ЦСД, and ЦВД stays hidden.
    QVERIFY(pages->isTabVisible(0) && pages->isTabVisible(1) && !pages->isTabVisible(2));
    click(w("btFinish"));
    QCOMPARE(presentGroups(Turbine.get()), (std::vector<Group>{Group::CND, Group::CSD}));
    // The one message is still the refusal from the start; the later steps added none.
    QCOMPARE(messages->texts.size(), 1);
}

// The scheme window is left open on purpose: closing the wizard must send the signal even then.
void WizardTest::closingTheWizardEndsTheProgram() {
    // main() ends the event loop on this signal, whether the scheme window is open or not.
    click(w("RadioButton1"));
    click(w("btForward"));
    click(w("btFinish"));
    QVERIFY(app->form2->isVisible());
    // The spy is attached just before the close, so the count of 1 belongs to this close alone.
    QSignalSpy closed(app->form1.get(), &Form1::closed);
    app->form1->close();
    QCOMPARE(closed.count(), 1);
}

void WizardTest::manualOnF1() {
    // F1 in the wizard and in the scheme window (Справка → Руководство) opens the Russian manual.
    QApplication::setActiveWindow(app->form1.get());
    // Window shortcuts in Qt act in the active window, so the key is sent only after activation
    // has gone through.
    QVERIFY(QTest::qWaitForWindowActive(app->form1.get()));
    QTest::keyClick(app->form1.get(), Qt::Key_F1);
    // The dialog is looked for under the window that opened it; the scheme window further down has
    // its own dialog of the same name.
    auto* fromWizard = app->form1->findChild<QDialog*>("Manual");
    QVERIFY(fromWizard && fromWizard->isVisible());
    const QString text = findNamed<QTextBrowser>(fromWizard, "ManualBrowser")->toPlainText();
    for (const char* part :
         {"Порядок работы", "p;t;x", "по методике", "с учётом критического режима", "с плавным запиранием",
          "sealcalc-batch", "--vary", "\"format\": \"sealcalc-project\"", "Типовая схема",
          "камера 1 — ближайшая к корпусу", "Свойства проекта"})
        QVERIFY2(text.contains(QString::fromUtf8(part)), part);
    // The gland walk-through's pictures are there to show.
    auto* browser = findNamed<QTextBrowser>(fromWizard, "ManualBrowser");
    // loadResource gives a null variant for a picture it cannot find, so a name missing from the
    // manual's resources fails here.
    for (const char* picture : {"gland-panel.png", "gland-typical.png"})
        QVERIFY2(!browser->loadResource(QTextDocument::ImageResource, QUrl(QLatin1String(picture))).isNull(), picture);
    fromWizard->close();
    click(w("RadioButton1"));
    click(w("btForward"));
    click(w("btFinish"));
    Form2* scheme = app->form2.get();
    QApplication::setActiveWindow(scheme);
    QVERIFY(QTest::qWaitForWindowActive(scheme));
    QTest::keyClick(scheme, Qt::Key_F1);
    auto* fromScheme = scheme->findChild<QDialog*>("Manual");
    QVERIFY(fromScheme && fromScheme->isVisible());
    // The ampersand marks the menu's access key and is part of the action's text.
    QCOMPARE(findNamed<QAction>(scheme, "actManual")->text(), QString("&Руководство"));
}

QTEST_MAIN(WizardTest)
#include "test_wizard.moc"

void WizardTest::captionsFit() {
    // Every caption is whole inside the size its control is given, whatever font stands in.
    for (const char* name : {"RadioButton1", "RadioButton2", "CheckBox1", "CheckBox2", "CheckBox3", "CNDType",
                             "CSDType", "CVDType"}) {
        // The size hint is what the control asks for with the font in use, frame and indicator
        // included, so a wider font shows up here as a cut caption.
        QWidget* control = w(name);
        QVERIFY2(control->sizeHint().width() <= control->width(),
                 qPrintable(QString("%1 needs %2 px, has %3")
                                .arg(name)
                                .arg(control->sizeHint().width())
                                .arg(control->width())));
    }
    // The items are measured one by one, because the user may select any of them. The text must
    // stay under the width less 16 px: a list 145 px wide takes a text of at most 128 px.
    auto* types = findNamed<QComboBox>(app->form1.get(), "CNDType");
    for (int i = 0; i < types->count(); ++i)
        QVERIFY(types->fontMetrics().horizontalAdvance(types->itemText(i)) < types->width() - 16);
}

// The arrows keep chamber counts in 2 to 15 and cylinder counts in 1 to 100; typed chamber counts
// have the wider range 1 to 100 at Finish. Most rows click more often than the range allows: from
// 13, five clicks up give 14, 15 and then no change.
void WizardTest::countArrows_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("steps"); // positive: clicks on the up arrow, negative: on the down arrow
    QTest::addColumn<QString>("shown");
    QTest::newRow("chambers up to 15") << "EditCamerFrontCSD"
                                       << "13" << 5 << "15";
    QTest::newRow("chambers down to 2") << "EditCamerBackCSD"
                                        << "4" << -5 << "2";
    QTest::newRow("end count up to 15") << "EditCamerEndCVD"
                                        << "14" << 3 << "15";
    QTest::newRow("typed number taken up") << "EditCamerFrontCSD"
                                           << "7" << 1 << "8";
    // A typed value beyond the range is first brought to its end and then stepped: 40 becomes 15,
    // and one step down gives 14.
    QTest::newRow("typed beyond the range") << "EditCamerFrontCSD"
                                            << "40" << -1 << "14";
    QTest::newRow("cylinders up to 100") << "EditCylindCountCSD"
                                         << "99" << 3 << "100";
    QTest::newRow("cylinders down to 1") << "EditCylindCountCSD"
                                         << "2" << -3 << "1";
}

// Types the start value, clicks one arrow as many times as steps says and reads the field.
void WizardTest::countArrows() {
    QFETCH(QString, field);
    QFETCH(QString, start);
    QFETCH(int, steps);
    QFETCH(QString, shown);
    // ЦСД is single-flow so that its front and back counts are enabled, and ЦВД double-flow so
    // that its end count is. Together they offer all the fields named in the rows.
    chooseMulti(false, true, true, 0, 0, 1);
    click(w("btForward"));
    auto* pages = findNamed<QTabWidget>(app->form1.get(), "PageControl2");
    // The field's group must be the page on show, or its arrows would not be visible to click.
    pages->setCurrentIndex(field.endsWith("CSD") ? 1 : 2);
    edit(field)->setText(start);
    QWidget* arrows = w("UpDown" + field);
    QVERIFY(arrows && arrows->isVisible() && arrows->isEnabled());
    // The sign of steps chooses the arrow, and its absolute value the number of clicks.
    QWidget* button = findNamed<QWidget>(arrows, steps > 0 ? "up" : "down");
    for (int i = 0; i < std::abs(steps); ++i)
        click(button);
    QCOMPARE(edit(field)->text(), shown);
}

void WizardTest::keyboard() {
    // Focus starts on the first choice; Tab goes from field to field, never to an arrow; Up and
    // Down step a count within the arrows' range.
    QCOMPARE(QApplication::focusWidget(), w("RadioButton1"));
    chooseMulti(false, true, false);
    click(w("btForward"));
    findNamed<QTabWidget>(app->form1.get(), "PageControl2")->setCurrentIndex(1);
    QLineEdit* front = edit("EditCamerFrontCSD");
    front->setFocus();
    // The policy keeps the arrows out of the Tab order; the key press below confirms it by landing
    // on the next field.
    for (QToolButton* arrow : w("UpDownEditCamerFrontCSD")->findChildren<QToolButton*>())
        QCOMPARE(arrow->focusPolicy(), Qt::NoFocus);
    QTest::keyClick(front, Qt::Key_Tab);
    // QCOMPARE wants both sides of the same type, so the line edit is cast to QWidget.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit("EditCamerBackCSD")));
    // The first Up reaches 15 and the second must change nothing.
    front->setText("14");
    QTest::keyClick(front, Qt::Key_Up);
    QTest::keyClick(front, Qt::Key_Up);
    QCOMPARE(front->text(), QString("15"));
    // The same at the lower end: 3 goes to 2 and stays there.
    front->setText("3");
    QTest::keyClick(front, Qt::Key_Down);
    QTest::keyClick(front, Qt::Key_Down);
    QCOMPARE(front->text(), QString("2"));
}
