// The inlet and geometry panels, the template and the charts through the real windows, and
// one whole job from the wizard to F5.
#include "calc/leakage.h"
#include "calc/number_text.h"
#include "geometry/charts.h"
#include "geometry/geometry_panel.h"
#include "geometry/inlet_panel.h"
#include "geometry/string_grid.h"
#include "batch/batch.h"
#include "format/project_file.h"
#include "routines/control_names.h"
#include "document/document.h"
#include "window/form2.h"
#include "window/message_list.h"
#include "scheme/result_grids.h"
#include "steam/wsp.h"
#include "test_support.h"
#include "wizard/form1.h"
#include "wizard/message_boxes.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

class GeometryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { pinRussianLocale(); }
    void init();
    void cleanup();
    void inletPanelLayout();
    void geometryPanelLooks();
    void kyFromChart_data();
    void kyFromChart();
    void geometryTabOrder();
    void inletPanel();
    void inletPanelBadField();
    void geometryFirstClickAndStore_data();
    void geometryFirstClickAndStore();
    void geometryBadCell();
    void geometryBackSealAndGroupClick();
    void sectionNumbers();
    void templateSaveLoad();
    void templateBadCell_data();
    void templateBadCell();
    void charts();
    void onlyF5Computes_data();
    void onlyF5Computes();
    void f5OnceWithRealBoxes_data();
    void f5OnceWithRealBoxes();
    void endToEnd();
    void tieErasesTheArrow();
    void everyControlIsNamed_data();
    void everyControlIsNamed();
    void menuAndMessageList();
    void panelsInReach();
    void firstBodyInView();
    void sharpAtTwiceTheResolution();
    void undoEveryKindOfEdit();
    void geometryRules_data();
    void geometryRules();

private:
    // Wizard: CND and CSD single-flow with the given chamber counts; the scheme built.
    void startScheme(int front = 2, int back = 2);
    Form2* scheme() { return app->form2.get(); }
    QLineEdit* field(const QString& name) { return findNamed<QLineEdit>(scheme(), name); }
    QPushButton* button(const QString& name) { return findNamed<QPushButton>(scheme(), name); }
    StringGrid* grid() { return findNamed<StringGrid>(scheme(), "StringGrid1"); }
    QRadioButton* radio(const char* name) { return findNamed<QRadioButton>(scheme()->geometryPanel(), name); }
    void typeGeometry(const QStringList& cells) {
        for (int c = 0; c < 7; ++c)
            grid()->setCell(c, 1, cells[c]);
    }
    QStringList shownGeometry() {
        QStringList out;
        for (int c = 0; c < 7; ++c)
            out << grid()->cell(c, 1);
        return out;
    }

    std::unique_ptr<Application> app;
    std::unique_ptr<MessageCollector> messages;
};

void GeometryTest::init() {
    app = startProgram();
    messages = std::make_unique<MessageCollector>();
}

void GeometryTest::cleanup() {
    messages.reset();
    app.reset();
    resetSharedState();
}

void GeometryTest::startScheme(int front, int back) {
    Form1* wizard = app->form1.get();
    wizard->show();
    click(findNamed<QWidget>(wizard, "RadioButton2"));
    click(findNamed<QWidget>(wizard, "CheckBox1"));
    click(findNamed<QWidget>(wizard, "CheckBox2"));
    click(findNamed<QWidget>(wizard, "btForward"));
    for (const char* g : {"CND", "CSD"}) {
        findNamed<QLineEdit>(wizard, QString("EditCamerFront") + g)->setText(QString::number(front));
        findNamed<QLineEdit>(wizard, QString("EditCamerBack") + g)->setText(QString::number(back));
    }
    click(findNamed<QWidget>(wizard, "btFinish"));
    QVERIFY(scheme()->isBuilt());
    QVERIFY(QTest::qWaitForWindowExposed(scheme()));
}

void GeometryTest::geometryPanelLooks() {
    startScheme();
    click(button("CNDBtn0"));
    GeometryPanel* panel = scheme()->geometryPanel();
    // The radio captions fit, and the first radio button stands below the frame's top line.
    for (QRadioButton* r : {radio("RadioButton1"), radio("RadioButton2")}) {
        QVERIFY(r->sizeHint().width() <= r->width());
        QCOMPARE(r->parentWidget(), static_cast<QWidget*>(panel));
    }
    QCOMPARE(radio("RadioButton1")->geometry(), QRect(904, 16, 113, 17));
    auto* frame = findNamed<QWidget>(panel, "RadioGroup1");
    const QImage picture = frame->grab().toImage();
    int line = -1; // the first row drawn all along the right end of the frame, beyond the caption
    for (int y = 0; y < picture.height() && line < 0; ++y) {
        bool drawn = true;
        for (int x = picture.width() - 12; x < picture.width() - 4; ++x)
            drawn = drawn && qGray(picture.pixel(x, y)) < 235;
        if (drawn) line = y;
    }
    QVERIFY(line >= 0);
    QVERIFY2(frame->y() + line < radio("RadioButton1")->y(),
             qPrintable(QString("frame line at %1").arg(line)));

    // Column widths are dragged at the grid lines of the title row.
    StringGrid* g = grid();
    const int before = g->columnWidth(1);
    const QPoint edge(g->columnViewportPosition(1) + before, g->rowViewportPosition(0) + 10);
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(g->viewport(), edge + QPoint(-40, 0));
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, edge + QPoint(-40, 0));
    QCOMPARE(g->columnWidth(1), before - 40);
    // In the value row a press only selects a cell.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                      QPoint(edge.x() - 40, g->rowViewportPosition(1) + 10));
    QCOMPARE(g->columnWidth(1), before - 40);
}

void GeometryTest::kyFromChart_data() {
    // ky = sqrt(Z / (Z - (Z - 1) κ)), κ = 1 - 1 / (1 + 16 δ / s)², worked out by hand and rounded to
    // two decimals: δ 0.5, s 5, Z 10: κ = 0.852071, ky = 2.0711.
    QTest::addColumn<bool>("straight");
    QTest::addColumn<QString>("clearance");
    QTest::addColumn<QString>("pitch");
    QTest::addColumn<QString>("fins");
    QTest::addColumn<QString>("ky");      // the ky cell afterwards
    QTest::addColumn<QString>("message"); // the panel's message, if any
    QTest::newRow("δ 0.5, s 5, Z 10") << true << "0,5"
                                      << "5"
                                      << "10"
                                      << "2,07"
                                      << "";
    QTest::newRow("δ 0.3, s 6, Z 4") << true << "0,3"
                                     << "6"
                                     << "4"
                                     << "1,44"
                                     << "";
    QTest::newRow("δ 0.45, s 5, Z 12") << true << "0,45"
                                       << "5"
                                       << "12"
                                       << "2,05"
                                       << "";
    QTest::newRow("one fin") << true << "1"
                             << "4"
                             << "1"
                             << "1"
                             << "";
    QTest::newRow("stepped") << false << "0,5"
                             << "5"
                             << "10"
                             << "1"
                             << "";
    QTest::newRow("bad clearance") << true << "abc"
                                   << "5"
                                   << "10"
                                   << "1,3"
                                   << "Ошибка ввода данных: abc";
    QTest::newRow("point instead of comma") << true << "0.5"
                                            << "5"
                                            << "10"
                                            << "1,3"
                                            << "Ошибка ввода данных: 0.5";
    QTest::newRow("no fin count") << true << "0,5"
                                  << "5"
                                  << ""
                                  << "1,3"
                                  << "Ошибка ввода данных: ";
    QTest::newRow("zero pitch") << true << "0,5"
                                << "0"
                                << "10"
                                << "1,3"
                                << "Ошибка ввода данных: 0";
}

void GeometryTest::kyFromChart() {
    QFETCH(bool, straight);
    QFETCH(QString, clearance);
    QFETCH(QString, pitch);
    QFETCH(QString, fins);
    QFETCH(QString, ky);
    QFETCH(QString, message);
    startScheme();
    click(button("CNDBtn0"));
    typeGeometry({clearance, "500", "0,3", pitch, "0,7", "1,3", fins});
    click(radio(straight ? "RadioButton2" : "RadioButton1"));
    click(findNamed<QPushButton>(scheme()->geometryPanel(), "btKyFromChart"));
    QCOMPARE(grid()->cell(5, 1), ky);
    QCOMPARE(messages->texts, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(CNDSeals[0].KY, 0.0); // only typed: stored at the next click
}

void GeometryTest::inletPanelLayout() {
    startScheme();
    InletPanel* panel = scheme()->inletPanel();
    QCOMPARE(panel->objectName(), QString("Panel2"));
    QCOMPARE(panel->height(), 90);
    QVERIFY(!panel->isVisible());
    QCOMPARE(panel->field(1)->geometry(), QRect(304, 8, 49, 21));
    QCOMPARE(panel->field(4)->geometry(), QRect(640, 56, 49, 21));
    QCOMPARE(findNamed<QLabel>(panel, "LabeledEdit2Label")->text(),
             QString("T перед передним уплотнением, [°С] "));
    QCOMPARE(findNamed<QLabel>(panel, "LabeledEdit5Label")->text(),
             QString("t перед задним уплотнением, [°С] "));
    QVERIFY(findNamed<QLabel>(panel, "LabeledEdit5Label")->text().contains(QChar(0x0421))); // Cyrillic С
    QVERIFY(!findNamed<QLabel>(panel, "LabeledEdit5Label")->text().contains(QLatin1Char('C')));
    auto nextField = [](QWidget* w) {
        do
            w = w->nextInFocusChain();
        while (!qobject_cast<QLineEdit*>(w));
        return w;
    };
    // Down each seal's column as the fields stand: P, T, X of the front seal, then P, t, x of the
    // back seal (LabeledEdit1, 2, 3, then 6, 5, 4).
    QCOMPARE(nextField(panel->field(1)), panel->field(2));
    QCOMPARE(nextField(panel->field(2)), panel->field(3));
    QCOMPARE(nextField(panel->field(3)), panel->field(6));
    QCOMPARE(nextField(panel->field(6)), panel->field(5));
    QCOMPARE(nextField(panel->field(5)), panel->field(4));
}

void GeometryTest::geometryTabOrder() {
    // Tab goes along the row of values, cell by cell, then out to the seal type; Shift+Tab comes
    // back into the last cell.
    startScheme();
    click(button("CNDBtn0"));
    StringGrid* g = grid();
    g->setFocus();
    QCOMPARE(g->currentRow(), 1);
    QCOMPARE(g->currentColumn(), 0);
    for (int column = 1; column <= 6; ++column) {
        QTest::keyClick(g, Qt::Key_Tab);
        QCOMPARE(g->currentRow(), 1);
        QCOMPARE(g->currentColumn(), column);
    }
    QTest::keyClick(g, Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    QVERIFY(next && next != g && qobject_cast<QRadioButton*>(next));
    QTest::keyClick(next, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(g));
    QCOMPARE(g->currentColumn(), 6);
}

void GeometryTest::inletPanel() {
    startScheme();
    InletPanel* panel = scheme()->inletPanel();
    scheme()->document()->setInlet(Group::CND, Seal::Front, {3, std::nullopt, std::nullopt});
    click(button("CNDBtn"));
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->field(1)->text(), QString("3"));
    QCOMPARE(panel->field(6)->text(), QString("0"));
    // Typed values reach CND on the next group click; the panel then shows CSD.
    panel->field(1)->setText("10");
    panel->field(2)->setText("450");
    click(button("CSDBtn"));
    QCOMPARE(FrontInlet[0].P, 10.0);
    QCOMPARE(FrontInlet[0].T, 450.0);
    QCOMPARE(FrontInlet[0].X, 0.0);
    QCOMPARE(panel->field(1)->text(), QString("0"));
    // A section click stores the fields and hides the panel.
    panel->field(4)->setText("0,95");
    click(button("CSDBtn0"));
    QCOMPARE(BackInlet[1].X, 0.95);
    QVERIFY(!panel->isVisible());
    QVERIFY(scheme()->geometryPanel()->isVisible());
    // Same group twice: stored and shown normalised.
    click(button("CNDBtn"));
    panel->field(3)->setText("0,50");
    panel->field(6)->setText("10,0");
    click(button("CNDBtn"));
    QCOMPARE(panel->field(3)->text(), QString("0,5"));
    QCOMPARE(panel->field(6)->text(), QString("10"));
    QCOMPARE(panel->field(4)->text(), QString("0"));
    QVERIFY(!scheme()->geometryPanel()->isVisible());
    QVERIFY(messages->texts.isEmpty());
}

void GeometryTest::inletPanelBadField() {
    startScheme();
    InletPanel* panel = scheme()->inletPanel();
    click(button("CNDBtn"));
    panel->field(1)->setText("7");
    panel->field(2)->setText("0.95");
    panel->field(3)->setText("0,9");
    for (const char* target : {"CSDBtn", "CNDBtn1"}) {
        messages->clear();
        click(button(target));
        QCOMPARE(messages->texts, QStringList{"'0.95' is not a valid floating point value."});
        QCOMPARE(messages->kinds.first(), MessageKind::Error);
        QCOMPARE(FrontInlet[0].P, 7.0);
        QCOMPARE(FrontInlet[0].X, 0.0);
        QVERIFY(panel->isVisible());
        QVERIFY(!scheme()->geometryPanel()->isVisible());
        QCOMPARE(panel->currentGroupButton(), QString("CNDBtn"));
    }
}

void GeometryTest::geometryFirstClickAndStore_data() {
    QTest::addColumn<bool>("stepped");
    QTest::newRow("straight-through") << false;
    QTest::newRow("stepped") << true;
}

void GeometryTest::geometryFirstClickAndStore() {
    QFETCH(bool, stepped);
    startScheme();
    GeometryPanel* panel = scheme()->geometryPanel();
    QVERIFY(!panel->isVisible());
    QVERIFY(radio("RadioButton1")->isChecked()); // as the window is created
    click(button("CNDBtn0"));
    QVERIFY(panel->isVisible());
    QVERIFY(radio("RadioButton2")->isChecked());
    QCOMPARE(shownGeometry(), QStringList(7, "0"));
    QVERIFY(static_cast<StringGrid*>(FrontGrids[0])->cell(4, 0).isEmpty());

    typeGeometry({"0,5", "400", "0,3", "5", "0,75", "1,2", "12"});
    click(radio(stepped ? "RadioButton1" : "RadioButton2"));
    click(button("CNDBtn1"));
    const TSealGeometry& r = CNDSeals[0];
    QCOMPARE(r.Stepped, stepped);
    QCOMPARE(r.Clearance, 0.5);
    QCOMPARE(r.ShaftDiameter, 400.0);
    QCOMPARE(r.FinThickness, 0.3);
    QCOMPARE(r.FinPitch, 5.0);
    QCOMPARE(r.MuY, 0.75);
    QCOMPARE(r.KY, stepped ? 1.0 : 1.2);
    QCOMPARE(r.FinCount, 12.0);
    QCOMPARE(static_cast<StringGrid*>(FrontGrids[0])->cell(4, 0), QString("12"));
    QCOMPARE(shownGeometry(), QStringList(7, "0")); // section 1 now
    QCOMPARE(panel->CurBtnName(), QString("CNDBtn1"));

    // Back to section 0: shown as stored; clicking it again stores it normalised.
    click(button("CNDBtn0"));
    QCOMPARE(shownGeometry(), (QStringList{"0,5", "400", "0,3", "5", "0,75", stepped ? "1" : "1,2", "12"}));
    QCOMPARE(radio("RadioButton1")->isChecked(), stepped);
    grid()->setCell(0, 1, "0,50");
    click(button("CNDBtn0"));
    QCOMPARE(grid()->cell(0, 1), QString("0,5"));
    QVERIFY(messages->texts.isEmpty());
}

void GeometryTest::geometryBadCell() {
    startScheme();
    click(button("CNDBtn0"));
    typeGeometry({"0,5", "0,5", "0,5", "x", "0,75", "1,2", "12"});
    click(radio("RadioButton1"));
    click(button("CNDBtn1"));
    QCOMPARE(messages->texts, QStringList{"Ошибка ввода данных: x"});
    const TSealGeometry& r = CNDSeals[0];
    QVERIFY(r.Stepped);
    QCOMPARE(r.FinThickness, 0.5);
    QCOMPARE(r.FinPitch, 0.0);
    QCOMPARE(r.FinCount, 0.0);
    // The click ends there: the section being edited stays, as typed.
    QCOMPARE(scheme()->geometryPanel()->CurBtnName(), QString("CNDBtn0"));
    QCOMPARE(grid()->cell(3, 1), QString("x"));
    QVERIFY(static_cast<StringGrid*>(FrontGrids[0])->cell(4, 0).isEmpty());
    // Corrected, the next click stores it and goes on.
    messages->clear();
    grid()->setCell(3, 1, "5");
    click(button("CNDBtn1"));
    QVERIFY(messages->texts.isEmpty());
    QCOMPARE(CNDSeals[0].FinCount, 12.0);
    QCOMPARE(scheme()->geometryPanel()->CurBtnName(), QString("CNDBtn1"));

    // A point in column 0: nothing but the flag stored.
    typeGeometry({"0.5", "1", "1", "1", "1", "1", "1"});
    click(button("CNDBtn0"));
    QCOMPARE(messages->texts, QStringList{"Ошибка ввода данных: 0.5"});
    QCOMPARE(CNDSeals[1].Clearance, 0.0);
}

void GeometryTest::geometryBackSealAndGroupClick() {
    startScheme();
    click(button("CSDBtn3"));
    typeGeometry({"0,4", "300", "0,2", "4", "0,7", "1", "9"});
    click(button("CSDBtn3"));
    QCOMPARE(CSDSeals[3].FinCount, 9.0);
    QCOMPARE(static_cast<StringGrid*>(BackGrids[1])->cell(3, 0), QString("9"));
    // A group click discards typed geometry.
    typeGeometry({"1", "1", "1", "1", "1", "1", "99"});
    click(button("CSDBtn"));
    QVERIFY(!scheme()->geometryPanel()->isVisible());
    click(button("CSDBtn3"));
    QCOMPARE(CSDSeals[3].FinCount, 9.0);
    QCOMPARE(grid()->cell(6, 1), QString("9"));
}

void GeometryTest::sectionNumbers() {
    QCOMPARE(GeometryPanel::SectionNumber("CNDBtn0"), 0);
    QCOMPARE(GeometryPanel::SectionNumber("CSDBtn12"), 12);
    QCOMPARE(GeometryPanel::SectionNumber("CVDBtn123"), 123);
}

void GeometryTest::templateSaveLoad() {
    startScheme();
    GeometryPanel* panel = scheme()->geometryPanel();
    click(button("CNDBtn0"));
    click(findNamed<QPushButton>(panel, "Button2")); // load before any save
    QVERIFY(radio("RadioButton2")->isChecked());
    QCOMPARE(shownGeometry(), QStringList(7, "0"));
    typeGeometry({"0,5", "400", "0,3", "5", "0,75", "1,2", "12"});
    click(radio("RadioButton1"));
    click(findNamed<QPushButton>(panel, "Button1"));
    click(button("CNDBtn2"));
    QVERIFY(radio("RadioButton2")->isChecked());
    click(findNamed<QPushButton>(panel, "Button2"));
    QVERIFY(radio("RadioButton1")->isChecked());
    QCOMPARE(shownGeometry(), (QStringList{"0,5", "400", "0,3", "5", "0,75", "1,2", "12"}));
    click(button("CNDBtn3"));
    QCOMPARE(CNDSeals[2].KY, 1.0);
    QCOMPARE(CNDSeals[2].FinCount, 12.0);
    QVERIFY(messages->texts.isEmpty());
}

void GeometryTest::templateBadCell_data() {
    QTest::addColumn<QString>("bad");
    QTest::newRow("point") << "0.3";
    QTest::newRow("empty") << "";
}

void GeometryTest::templateBadCell() {
    QFETCH(QString, bad);
    startScheme();
    GeometryPanel* panel = scheme()->geometryPanel();
    click(button("CNDBtn0"));
    panel->GeometryTemplate = {9, 9, 9, 9, 9, 9, 9};
    typeGeometry({"0,5", "400", bad, "5", "0,75", "1,2", "12"});
    click(findNamed<QPushButton>(panel, "Button1"));
    QCOMPARE(messages->texts, QStringList{"Вместо точки используйте запятую"});
    QCOMPARE(panel->GeometryTemplate, (std::array<double, 7>{0.5, 400, 9, 9, 9, 9, 9}));
    QVERIFY(panel->TemplateStepped == radio("RadioButton1")->isChecked());
}

void GeometryTest::charts() {
    startScheme();
    GeometryPanel* panel = scheme()->geometryPanel();
    click(button("CNDBtn0"));
    for (ChartWindow* chart :
         {static_cast<ChartWindow*>(app->uyChart.get()), static_cast<ChartWindow*>(app->kyChart.get())}) {
        const char* opener = chart == app->uyChart.get() ? "Button3" : "Button4";
        for (int round = 0; round < 2; ++round) {
            bool shownModal = false, pictureInPlace = false, stillOpen = false;
            QTimer::singleShot(0, chart, [&] {
                shownModal = chart->isVisible() && chart->isModal();
                const QLabel* picture = chart->picture();
                pictureInPlace = picture->geometry().topLeft() == QPoint(0, 0) &&
                                 !picture->pixmap().isNull() && picture->pixmap().size() == picture->size();
                QTest::keyClick(chart, Qt::Key_F5);
                QTest::keyClick(chart, Qt::Key_Return);
                QTest::keyClick(chart, Qt::Key_A);
                stillOpen = chart->isVisible();
                QTest::keyClick(chart, Qt::Key_Escape);
                if (chart->isVisible()) chart->reject(); // never leave the test waiting
            });
            click(findNamed<QPushButton>(panel, opener));
            QVERIFY(shownModal);
            QVERIFY(pictureInPlace);
            QVERIFY(stillOpen);
            QVERIFY(!chart->isVisible());
        }
    }
    QCOMPARE(app->uyChart->frameGeometry().size(), QSize(474, 664));
    QCOMPARE(app->kyChart->frameGeometry().size(), QSize(523, 732));
    QCOMPARE(app->uyChart->frameGeometry().center(), app->form1->frameGeometry().center());
    QVERIFY(static_cast<StringGrid*>(FrontGrids[0])->cell(2, 1).isEmpty()); // F5 did nothing
}

void GeometryTest::onlyF5Computes_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("computes");
    QTest::newRow("F5") << int(Qt::Key_F5) << 0 << true;
    QTest::newRow("Ctrl+F5") << int(Qt::Key_F5) << int(Qt::ControlModifier) << true;
    QTest::newRow("Shift+F5") << int(Qt::Key_F5) << int(Qt::ShiftModifier) << true;
    QTest::newRow("F4") << int(Qt::Key_F4) << 0 << false;
    QTest::newRow("F6") << int(Qt::Key_F6) << 0 << false;
    QTest::newRow("t") << int(Qt::Key_T) << 0 << false;
}

void GeometryTest::onlyF5Computes() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, computes);
    startScheme();
    // From a chamber field, which keeps the key: F5 reaches the window all the same.
    QLineEdit* chamber = field("CNDEdit0");
    // The window sees the key first and does not take it: the focused control gets it as well.
    struct KeySpy : QObject {
        int key = 0, presses = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            presses += e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == key;
            return false;
        }
    } spy;
    spy.key = key;
    chamber->installEventFilter(&spy);
    QTest::keyClick(chamber, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(spy.presses, 1);
    chamber->removeEventFilter(&spy);
    QCOMPARE(!static_cast<StringGrid*>(FrontGrids[0])->cell(4, 1).isEmpty(), computes);
    QCOMPARE(field("CNDEdit0")->text(), QString(key == Qt::Key_T ? "0;0;0t" : "0;0;0"));
    // One press, one run: the messages of a run show once, not once per parent the key visits.
    const qsizetype afterKey = messages->texts.size();
    scheme()->FormKeyDown(116, {});
    const qsizetype oneRun = messages->texts.size() - afterKey;
    QVERIFY(oneRun > 0);
    QCOMPARE(afterKey, computes ? oneRun : 0);
}

void GeometryTest::f5OnceWithRealBoxes_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("chamber field") << "chamber";
    QTest::newRow("open result-cell editor") << "cell";
    QTest::newRow("inlet panel field") << "inlet";
    QTest::newRow("open geometry-cell editor") << "geometry";
}

void GeometryTest::f5OnceWithRealBoxes() {
    QFETCH(QString, focus);
    startScheme(2, 3);
    field("CNDEdit1")->setText("abc;1;1"); // one bad text more: an error box among the others
    QWidget* target = nullptr;
    if (focus == "chamber") {
        target = field("CNDEdit1");
    } else if (focus == "cell") {
        auto* grid = static_cast<StringGrid*>(FrontGrids[0]);
        grid->setCurrentCell(1, 2);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_7); // opens an editor holding "7"
    } else if (focus == "inlet") {
        click(button("CSDBtn"));
        target = scheme()->inletPanel()->field(2);
    } else {
        click(button("CNDBtn1"));
        grid()->setCurrentCell(1, 3);
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_4);
    }
    if (!target) target = QApplication::focusWidget();
    QVERIFY(target);
    target->setFocus();

    // What the batch tool shows for the same project: the number of boxes one run raises.
    const Project project = projectFromModel(
        [this](Group g, int n) { return field(controlName(g, ControlKind::Field, n))->text(); });
    messages.reset(); // the real boxes, not the collector
    installMessageBoxes();
    int boxes = 0;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible()) {
            ++boxes;
            box->accept();
        }
    });
    closer.start(0);
    QTest::keyClick(target, Qt::Key_F5);
    closer.stop();
    setMessageHandler({});
    const int expected = int(computeProject(project).value("messages").toArray().size());
    QVERIFY(expected > 10);
    QCOMPARE(boxes, expected);
}

void GeometryTest::endToEnd() {
    startScheme(2, 2);
    InletPanel* inlet = scheme()->inletPanel();
    click(button("CNDBtn"));
    const QStringList inletTexts{"10", "400", "0", "0", "8", "0,95"}; // fields 1..6
    for (int f = 1; f <= 6; ++f)
        inlet->field(f)->setText(inletTexts[f - 1]);
    // Field 6 is the back inlet's pressure, field 4 its dryness.
    inlet->field(6)->setText("8");
    inlet->field(4)->setText("0,95");
    inlet->field(5)->setText("0");
    // The CSD group gets the same inlet states and chambers (it has no geometry: -1).
    click(button("CSDBtn"));
    const QStringList csdInlet{"10", "400", "0", "0,95", "0", "8"};
    for (int f = 1; f <= 6; ++f)
        inlet->field(f)->setText(csdInlet[f - 1]);
    const QStringList geometry{"0,5", "500", "0,3", "5", "0,7", "1,1", "10"};
    for (int n = 0; n < 4; ++n) {
        click(button(QString("CNDBtn%1").arg(n)));
        typeGeometry(geometry);
        click(radio("RadioButton2"));
    }
    click(button("CNDBtn0")); // stores section 3
    field("CNDEdit0")->setText("5;300;0");
    field("CNDEdit1")->setText("1.5;250;0");
    field("CNDEdit2")->setText("3;;0,98");
    field("CNDEdit3")->setText("1;200");
    for (int n = 0; n < 4; ++n)
        field(QString("CSDEdit%1").arg(n))->setText(field(QString("CNDEdit%1").arg(n))->text());
    QCOMPARE(FrontInlet[0].P, 10.0);
    QCOMPARE(BackInlet[0].X, 0.95);
    QTest::keyClick(field("CNDEdit1"), Qt::Key_F5);
    QVERIFY2(messages->texts.isEmpty(), qPrintable(messages->texts.join('\n')));

    auto g = [](double pUp, double pDown, double h) {
        return SectionLeakage(1.1, 0.7, 500, 0.5, wspVPH(pUp * 1e5, h), pUp * 1e5, pDown * 1e5, 10);
    };
    const double hFront = wspHPTX(10e5, 673.15, 0);
    const double hBack = wspHPTX(8e5, wspTSP(8e5), 0.95);
    const double g0 = g(10, 5, hFront), g1 = g(5, 1.5, hFront), g2 = g(8, 3, hBack), g3 = g(3, 1, hBack);
    auto* front = static_cast<StringGrid*>(FrontGrids[0]);
    auto* back = static_cast<StringGrid*>(BackGrids[0]);
    QCOMPARE(front->cell(4, 1), formatResult(g0));
    QCOMPARE(front->cell(2, 1), formatResult(g1));
    QCOMPARE(back->cell(1, 1), formatResult(g2));
    QCOMPARE(back->cell(3, 1), formatResult(g3));
    // Balances: pressures fall steadily, so the difference of the read-back leakages.
    const double r0 = textToFloat(formatResult(g0)), r1 = textToFloat(formatResult(g1));
    QCOMPARE(front->cell(3, 1), formatResult(std::abs(r0 - r1)));
    QCOMPARE(front->cell(1, 1), formatResult(r1));
    QCOMPARE(front->cell(4, 0), QString("10"));
    // The flow arrows point outward: left in the front seal, right in the back seal.
    const QImage& img = scheme()->canvas().image();
    const QRect f1 = field("CNDEdit1")->geometry(), b3 = field("CNDEdit3")->geometry();
    QCOMPARE(img.pixelColor(f1.left() + 40, f1.top() - 30), QColor(Qt::black));
    QCOMPARE(img.pixelColor(f1.left() + 36, f1.top() - 30), QColor(Qt::black)); // tip at L + 35
    QCOMPARE(img.pixelColor(b3.left() - 40 + 35, b3.top() - 30), QColor(Qt::black));
    // Chamber marks: upward arrows above the fields.
    QCOMPARE(img.pixelColor(f1.left() + 15, f1.top() - 70), QColor(Qt::blue));
    // F5 does not store the panels: retyped inlet fields change nothing until a click.
    inlet->field(1)->setText("20");
    QTest::keyClick(scheme(), Qt::Key_F5, Qt::ShiftModifier);
    QCOMPARE(front->cell(4, 1), formatResult(g0));
}

void GeometryTest::tieErasesTheArrow() {
    // A section whose two sides come to the same pressure loses the arrow of the run before.
    startScheme(2, 2);
    const QImage& img = scheme()->canvas().image();
    const QRect front = field("CNDEdit1")->geometry(), back = field("CNDEdit3")->geometry();
    const QPoint frontShaft(front.left() + 50, front.top() - 30),
        backShaft(back.left() - 20, back.top() - 30);
    field("CNDEdit0")->setText("5;300");
    field("CNDEdit1")->setText("3;250");
    field("CNDEdit2")->setText("5;300");
    field("CNDEdit3")->setText("3;250");
    QTest::keyClick(field("CNDEdit0"), Qt::Key_F5);
    QCOMPARE(img.pixelColor(frontShaft), QColor(Qt::black));
    QCOMPARE(img.pixelColor(backShaft), QColor(Qt::black));
    field("CNDEdit1")->setText("5;250");
    field("CNDEdit3")->setText("5;250");
    QTest::keyClick(field("CNDEdit0"), Qt::Key_F5);
    QCOMPARE(img.pixelColor(frontShaft), QColor(Qt::white));
    QCOMPARE(img.pixelColor(backShaft), QColor(Qt::white));
}

void GeometryTest::everyControlIsNamed_data() {
    QTest::addColumn<int>("front"); // 0: the three groups of the wizard's defaults
    QTest::addColumn<int>("back");
    QTest::newRow("three groups") << 0 << 0;
    QTest::newRow("one chamber each side") << 1 << 1;
    QTest::newRow("one front chamber") << 1 << 3;
    QTest::newRow("one back chamber") << 3 << 1;
}

void GeometryTest::everyControlIsNamed() {
    // Every section button, chamber field, body button and result grid (and every grid cell) has
    // a name of its own for assistive technology, and a tooltip, whatever the size of its seal.
    QFETCH(int, front);
    QFETCH(int, back);
    if (front == 0)
        describeThreeGroups(app->form1.get());
    else
        startScheme(front, back);
    QVERIFY(scheme()->isBuilt());
    QSet<QString> names;
    int controls = 0, expectedControls = 0;
    auto nameOf = [](QWidget* w) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        return a ? a->text(QAccessible::Name) : QString();
    };
    auto check = [&](QWidget* w) {
        const QString name = nameOf(w);
        QVERIFY2(!name.isEmpty(), qPrintable(w->objectName()));
        QVERIFY2(!names.contains(name), qPrintable("twice: " + name));
        QVERIFY2(!w->toolTip().isEmpty(), qPrintable(name));
        names.insert(name);
        ++controls;
    };
    for (Group g : presentGroups(Turbine.get())) {
        const int F = frontCount(groupCylinder(Turbine.get(), g)),
                  B = backCount(groupCylinder(Turbine.get(), g));
        expectedControls += 1 + 2 * (F + B);
        check(button(controlName(g, ControlKind::Button)));
        for (int n = 0; n < F + B; ++n) {
            check(button(controlName(g, ControlKind::Button, n)));
            check(field(controlName(g, ControlKind::Field, n)));
        }
    }
    for (auto* grids : {&FrontGrids, &BackGrids})
        for (QTableWidget* grid : *grids) {
            QVERIFY(grid);
            const QString name = nameOf(grid);
            QVERIFY2(!name.isEmpty(), "a result grid without a name");
            QVERIFY2(!names.contains(name), qPrintable("twice: " + name));
            names.insert(name);
            for (int row = 0; row < grid->rowCount(); ++row)
                for (int column = 0; column < grid->columnCount(); ++column)
                    QVERIFY2(grid->item(row, column) && !grid->item(row, column)
                                                             ->data(Qt::AccessibleDescriptionRole)
                                                             .toString()
                                                             .isEmpty(),
                             qPrintable(QString("%1: cell (%2, %3) without a description")
                                            .arg(name)
                                            .arg(column)
                                            .arg(row)));
        }
    QCOMPARE(controls, expectedControls);
    if (front != 0) return;
    QCOMPARE(controls, 3 + 2 * (4 + 4 + 4));
    // The scheme's own words: group, seal and number from 1.
    QCOMPARE(nameOf(button("CNDBtn2")), QString("ЦНД, заднее уплотнение, отсек 3"));
    QCOMPARE(nameOf(field("CSDEdit2")), QString("ЦСД, камера 3"));
    QCOMPARE(nameOf(FrontGrids[1]), QString("ЦСД, переднее уплотнение: результаты"));
    // A result cell tells its row and the item it stands under.
    auto* grid = static_cast<StringGrid*>(FrontGrids[0]);
    QCOMPARE(grid->item(1, 3)->data(Qt::AccessibleDescriptionRole).toString(),
             QString("G, расход, кг/с, ЦНД, камера 1"));
    QCOMPARE(grid->item(0, 4)->data(Qt::AccessibleDescriptionRole).toString(),
             QString("Z, число гребней, ЦНД, переднее уплотнение, отсек 1"));
    // A chamber field's tooltip shows its whole text and how it reads.
    field("CNDEdit1")->setText("5;300;0,95");
    QVERIFY(field("CNDEdit1")->toolTip().contains("«5;300;0,95»"));
    QVERIFY(field("CNDEdit1")->toolTip().contains("p = 5 бар, t = 300 °C, x = 0,95"));
    field("CNDEdit1")->setText("abc;;1");
    QVERIFY(field("CNDEdit1")->toolTip().contains("p: «abc» не число, t не задана, x = 1"));
    // The panels say what they show.
    click(button("CSDBtn"));
    QCOMPARE(findNamed<QLabel>(scheme()->inletPanel(), "InletTitle")->text(),
             QString("ЦСД: состояние пара перед уплотнениями"));
    click(button("CVDBtn3"));
    QCOMPARE(findNamed<QLabel>(scheme()->geometryPanel(), "GeometryTitle")->text(),
             QString("ЦВД, заднее уплотнение, отсек 4"));
}

void GeometryTest::menuAndMessageList() {
    startScheme(2, 3);
    field("CNDEdit1")->setText("abc;1;1");
    const Project project = projectFromModel(
        [this](Group g, int n) { return field(controlName(g, ControlKind::Field, n))->text(); });
    const QStringList batch = [&] {
        QStringList out;
        for (const QJsonValue& v : computeProject(project).value("messages").toArray())
            out << v.toString();
        return out;
    }();
    QVERIFY(batch.size() > 10);
    // The menu item runs exactly one calculation, as F5 does.
    findNamed<QAction>(scheme(), "actCalculate")->trigger();
    QCOMPARE(messages->texts, batch);
    MessageList* list = scheme()->messageList();
    QVERIFY(list->isVisible());
    QCOMPARE(list->texts(), batch);
    // Each message says where it came from.
    auto* items = findNamed<QListWidget>(list, "MessageListItems");
    QVERIFY(items->item(0)->text().startsWith("ЦНД, переднее уплотнение: "));
    QVERIFY(items->item(items->count() - 1)->text().startsWith("ЦСД, заднее уплотнение: "));
    // A message about a chamber names it and leads to its field (Enter or a double click).
    QListWidgetItem* aboutField = nullptr;
    for (int i = 0; i < items->count() && !aboutField; ++i)
        if (items->item(i)->text() ==
            "ЦНД, переднее уплотнение: Ошибка ввода данных: камера 2, «abc;1;1»")
            aboutField = items->item(i);
    QVERIFY(aboutField);
    items->setCurrentItem(aboutField);
    items->setFocus();
    QTest::keyClick(items, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), field("CNDEdit1"));
    QListWidgetItem* aboutSection = nullptr;
    for (int i = 0; i < items->count() && !aboutSection; ++i)
        if (items->item(i)->text().contains(": отсек ")) aboutSection = items->item(i);
    // A section's message (here the inlet's, said while section 1 was computed) opens its geometry.
    QVERIFY(aboutSection);
    items->setCurrentItem(aboutSection);
    items->setFocus();
    QTest::keyClick(items, Qt::Key_Return);
    QVERIFY(!scheme()->geometryPanel()->isHidden());
    QCOMPARE(scheme()->geometryPanel()->CurBtnName(), QString("CNDBtn0"));
    // The list alone, without the boxes: remembered between runs of the program.
    messages->clear();
    findNamed<QCheckBox>(list, "MessagesListOnly")->setChecked(true);
    QTest::keyClick(field("CNDEdit0"), Qt::Key_F5);
    QVERIFY(messages->texts.isEmpty());
    QCOMPARE(list->texts(), batch);
    QVERIFY(QSettings().value("messages/listOnly").toBool());
    Form2 another;
    QVERIFY(findNamed<QCheckBox>(another.messageList(), "MessagesListOnly")->isChecked());
}

void GeometryTest::panelsInReach() {
    // In a window narrower than the panels (and at 200 % when run so) every panel control can be
    // scrolled into view.
    startScheme();
    scheme()->showNormal();
    scheme()->resize(700, 600);
    QScrollArea* strip = scheme()->panelStrip();
    auto reach = [&](QWidget* control) {
        QCoreApplication::processEvents();
        const QRect r(control->mapTo(strip->widget(), QPoint(0, 0)), control->size());
        strip->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 1, 0);
        QCoreApplication::processEvents();
        const QRect inView(control->mapTo(strip->viewport(), QPoint(0, 0)), control->size());
        return strip->viewport()->rect().contains(inView);
    };
    click(button("CNDBtn1"));
    QVERIFY(strip->isVisible());
    QVERIFY(strip->horizontalScrollBar()->isVisible());
    GeometryPanel* geometry = scheme()->geometryPanel();
    for (const char* name :
         {"Button1", "Button2", "Button3", "Button4", "btKyFromChart", "RadioButton1", "RadioButton2"})
        QVERIFY2(reach(findNamed<QWidget>(geometry, name)), name);
    StringGrid* g = grid();
    for (int c : {5, 6}) { // the ky and fin-count columns
        const int x = g->viewport()->mapTo(strip->widget(), QPoint(g->columnViewportPosition(c), 0)).x();
        strip->ensureVisible(x + g->columnWidth(c) / 2, 10, g->columnWidth(c) / 2 + 1, 0);
        QCoreApplication::processEvents();
        const int left = g->viewport()->mapTo(strip->viewport(), QPoint(g->columnViewportPosition(c), 0)).x();
        QVERIFY2(left >= 0 && left + g->columnWidth(c) <= strip->viewport()->width(),
                 qPrintable(QString::number(left)));
    }
    click(button("CNDBtn"));
    for (int f = 1; f <= 6; ++f)
        QVERIFY(reach(scheme()->inletPanel()->field(f)));
}

void GeometryTest::firstBodyInView() {
    // With long seals the scheme opens on the first group's body, not scrolled fully left.
    startScheme(15, 15);
    QTest::qWait(20);
    QScrollArea* scroll = scheme()->schemeScroll();
    QWidget* body = button("CNDBtn");
    const QRect inView(body->mapTo(scroll->viewport(), QPoint(0, 0)), body->size());
    QVERIFY2(
        scroll->viewport()->rect().contains(inView),
        qPrintable(
            QString("body at %1, viewport %2 wide").arg(inView.left()).arg(scroll->viewport()->width())));
}

void GeometryTest::sharpAtTwiceTheResolution() {
    // At 200 % the picture is drawn again at the finer resolution: wherever the canvas has a line
    // the replay has one too, and repeated runs do not pile up drawing.
    startScheme(3, 3);
    field("CNDEdit0")->setText("5;300");
    field("CNDEdit1")->setText("3;250");
    QTest::keyClick(field("CNDEdit0"), Qt::Key_F5);
    const int once = scheme()->canvas().recordedOperations();
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(field("CNDEdit0"), Qt::Key_F5);
    QCOMPARE(scheme()->canvas().recordedOperations(), once);
    const QImage& canvas = scheme()->canvas().image();
    QImage fine(canvas.size() * 2, QImage::Format_RGB32);
    fine.setDevicePixelRatio(2);
    {
        QPainter painter(&fine);
        scheme()->canvas().replay(painter);
    }
    int drawn = 0, missing = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            if (canvas.pixel(x, y) == qRgb(255, 255, 255)) continue;
            ++drawn;
            bool found = false;
            for (int dy = 0; dy < 2 && !found; ++dy)
                for (int dx = 0; dx < 2 && !found; ++dx)
                    found = qGray(fine.pixel(2 * x + dx, 2 * y + dy)) < 250;
            missing += !found;
        }
    QVERIFY(drawn > 1000);
    QVERIFY2(missing * 50 < drawn,
             qPrintable(QString("%1 of %2 canvas pixels not drawn").arg(missing).arg(drawn)));
}

void GeometryTest::undoEveryKindOfEdit() {
    // Each kind of edit, undone and redone with the keys wherever the focus is: after every step
    // the document and the window (fields, shared state, result grid) hold the same project.
    startScheme(2, 2);
    Document* document = scheme()->document();
    auto window = [this] {
        Project p = projectFromModel(
            [this](Group g, int n) { return field(controlName(g, ControlKind::Field, n))->text(); });
        return QString::fromUtf8(writeProject(p));
    };
    auto same = [&] {
        Project p = document->project();
        p.study.reset();
        return window() == QString::fromUtf8(writeProject(p));
    };
    auto keys = [this](Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : scheme(), Qt::Key_Z,
                        modifiers);
    };
    auto undo = [&] { keys(Qt::ControlModifier); };
    auto redo = [&] { keys(Qt::ControlModifier | Qt::ShiftModifier); };
    QApplication::setActiveWindow(scheme());
    QVERIFY(QTest::qWaitForWindowActive(scheme()));
    QVERIFY(same() && !scheme()->isModified());

    // A chamber text, committed by Tab; undone from the next field.
    field("CNDEdit0")->setFocus();
    field("CNDEdit0")->selectAll();
    QTest::keyClicks(field("CNDEdit0"), "5;300;0");
    QTest::keyClick(field("CNDEdit0"), Qt::Key_Tab);
    QCOMPARE(document->project().group(Group::CND).chambers[0].text, QString("5;300;0"));
    QVERIFY(same() && scheme()->isModified());
    QCOMPARE(field("CNDEdit0")->cursorPosition(), 0); // left, the field shows where its text starts
    field("CNDEdit1")->setFocus();
    undo();
    QCOMPARE(field("CNDEdit0")->text(), QString("0;0;0"));
    QCOMPARE(field("CNDEdit0")->cursorPosition(), 0);
    QVERIFY(same() && !scheme()->isModified());
    redo();
    QCOMPARE(field("CNDEdit0")->text(), QString("5;300;0"));
    QVERIFY(same());
    // Typing of the field's own goes first; then the document's last edit.
    QTest::keyClicks(field("CNDEdit1"), "7");
    QCOMPARE(field("CNDEdit1")->text(), QString("0;0;07"));
    undo();
    QCOMPARE(field("CNDEdit1")->text(), QString("0;0;0"));
    QCOMPARE(field("CNDEdit0")->text(), QString("5;300;0"));
    undo();
    QCOMPARE(field("CNDEdit0")->text(), QString("0;0;0"));
    QVERIFY(same());
    redo();

    // A section's geometry, stored by the next section's click; then a template pasted into another.
    click(button("CNDBtn0"));
    typeGeometry({"0,5", "400", "0,3", "5", "0,75", "1,2", "12"});
    click(findNamed<QPushButton>(scheme()->geometryPanel(), "Button1")); // save the template
    click(button("CNDBtn1"));
    QCOMPARE(CNDSeals[0].FinCount, 12.0);
    auto* frontGrid = static_cast<StringGrid*>(FrontGrids[0]);
    QCOMPARE(frontGrid->cell(4, 0), QString("12")); // section 0 under column 2F
    QVERIFY(same());
    click(findNamed<QPushButton>(scheme()->geometryPanel(), "Button2")); // paste it into section 1
    click(button("CNDBtn0"));
    QCOMPARE(CNDSeals[1].FinCount, 12.0);
    QVERIFY(same());
    undo(); // the paste
    QCOMPARE(CNDSeals[1].FinCount, 0.0);
    QVERIFY(!SectionStored[0][1]);
    QCOMPARE(frontGrid->cell(2, 0), QString());
    QVERIFY(same());
    undo(); // section 0: the panel shows it, so it shows the old values again
    QCOMPARE(CNDSeals[0].FinCount, 0.0);
    QCOMPARE(frontGrid->cell(4, 0), QString());
    QCOMPARE(grid()->cell(6, 1), QString("0"));
    QVERIFY(same());
    redo();
    QCOMPARE(CNDSeals[0].FinCount, 12.0);
    QCOMPARE(grid()->cell(6, 1), QString("12"));
    QVERIFY(same());

    // An inlet state, stored when another group's button is clicked.
    click(button("CNDBtn"));
    scheme()->inletPanel()->field(1)->setText("9");
    click(button("CSDBtn"));
    QCOMPARE(FrontInlet[0].P, 9.0);
    QVERIFY(same());
    undo();
    QCOMPARE(FrontInlet[0].P, 0.0);
    QVERIFY(same());
    click(button("CNDBtn")); // the panel shows what the document holds
    QCOMPARE(scheme()->inletPanel()->field(1)->text(), QString("0"));

    // The leakage model.
    findNamed<QAction>(scheme(), "actModelCritical")->trigger();
    QCOMPARE(document->project().leakageModel, LeakageModel::Critical);
    undo();
    QCOMPARE(LeakageModelChoice, LeakageModel::Method);
    QVERIFY(findNamed<QAction>(scheme(), "actModelMethod")->isChecked());
    QVERIFY(same());
    redo();
    QCOMPARE(LeakageModelChoice, LeakageModel::Critical);
    QVERIFY(same());

    // The menu names the edit as Russian reads it.
    QVERIFY2(findNamed<QAction>(scheme(), "actUndo")->text().startsWith("Отменить: "),
             qPrintable(findNamed<QAction>(scheme(), "actUndo")->text()));
    // Back to the start through every edit: nothing left to save.
    while (document->undoStack()->canUndo())
        undo();
    QVERIFY(same());
    QVERIFY(!scheme()->isModified());
    QCOMPARE(findNamed<QAction>(scheme(), "actUndo")->text(), QString("Отменить"));
}

void GeometryTest::geometryRules_data() {
    QTest::addColumn<int>("column");       // of the panel's grid: 0 clearance ... 6 fin count
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("rule");     // shown in red with this tooltip; empty: allowed
    QTest::addColumn<bool>("refused");     // F5 gives the section -1 and says the rule
    QTest::newRow("clearance -0,5") << 0 << "-0,5" << "зазор должен быть больше нуля" << true;
    QTest::newRow("clearance 0") << 0 << "0" << "зазор должен быть больше нуля" << true;
    QTest::newRow("diameter 0") << 1 << "0" << "диаметр вала должен быть больше нуля" << true;
    QTest::newRow("thickness -0,1") << 2 << "-0,1" << "толщина гребня не может быть отрицательной" << false;
    QTest::newRow("thickness 0") << 2 << "0" << "" << false;
    QTest::newRow("pitch 0") << 3 << "0" << "шаг гребней должен быть больше нуля" << false;
    QTest::newRow("µy 7 with d 0") << 1 << "0" << "диаметр вала должен быть больше нуля" << true;
    QTest::newRow("µy -0,7") << 4 << "-0,7" << "µy должен быть больше нуля" << true;
    QTest::newRow("ky 0") << 5 << "0" << "ky должен быть больше нуля" << true;
    QTest::newRow("fins -1") << 6 << "-1" << "число гребней не может быть отрицательным" << true;
}

void GeometryTest::geometryRules() {
    // The panel shows a value no formula can take in red with its rule; F5 gives the section no
    // leakage and one message naming group, seal, section and rule; the batch tool and the
    // reader say the same, and the file still opens.
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(QString, rule);
    QFETCH(bool, refused);
    startScheme(2, 2);
    click(button("CNDBtn"));
    const QStringList inletTexts{"10", "400", "0", "0", "400", "8"};
    for (int f = 1; f <= 6; ++f)
        scheme()->inletPanel()->field(f)->setText(inletTexts[f - 1]);
    field("CNDEdit0")->setText("5;300;0");
    field("CNDEdit1")->setText("1;250;0");
    click(button("CNDBtn0"));
    QStringList geometry{"0,5", "500", "0,3", "5", "0,7", "1,1", "10"};
    if (QByteArray(QTest::currentDataTag()) == "µy 7 with d 0") geometry[4] = "7";
    geometry[column] = value;
    typeGeometry(geometry);
    for (int c = 0; c < 7; ++c) {
        QTableWidgetItem* item = grid()->item(1, c);
        const bool red = item->background().color() == QColor(0xff, 0xc8, 0xc8);
        QCOMPARE(red, c == column && !rule.isEmpty());
        if (c == column) QCOMPARE(item->toolTip(), rule.isEmpty() ? QString() : "Недопустимо: " + rule);
    }
    click(button("CNDBtn1")); // stores section 1
    messages->clear();
    QTest::keyClick(field("CNDEdit1"), Qt::Key_F5);
    const QString said = "ЦНД, переднее уплотнение, отсек 1: " + rule;
    const bool told = messages->texts.contains(said);
    QCOMPARE(told, refused);
    const QString cell = static_cast<StringGrid*>(FrontGrids[0])->cell(4, 1); // section 1's G
    QCOMPARE(cell == "-1", refused);
    // The file keeps the value and opens; the reader and the batch tool say the same.
    QTemporaryDir dir;
    QVERIFY(scheme()->saveProject(dir.filePath("p.json")));
    const ProjectReadResult read = readProjectFile(dir.filePath("p.json"));
    QVERIFY(read.project);
    QCOMPARE(read.warnings.contains(said), refused);
    QProcess batch;
    batch.start(QStringLiteral(SEALCALC_BATCH), {dir.filePath("p.json")});
    QVERIFY(batch.waitForFinished(60000));
    QCOMPARE(batch.exitCode(), 0);
    const QJsonArray list = QJsonDocument::fromJson(batch.readAllStandardOutput()).object().value("messages").toArray();
    QCOMPARE(list.contains(said), refused);
}

QTEST_MAIN(GeometryTest)
#include "test_geometry.moc"
