// The scheme window: layout of the built scheme and the drawing primitives' pixels.
#include "geometry/string_grid.h"
#include "routines/control_names.h"
#include "document/document.h"
#include "window/form2.h"
#include "scheme/result_grids.h"
#include "test_support.h"

#include <QHeaderView>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <cmath>

namespace {
const QColor kBlue(0, 0, 255), kBlack(0, 0, 0), kWhite(255, 255, 255), kRed(255, 0, 0);

std::unique_ptr<TCylinder> cylinder(int kind, int front, int back) {
    return makeCylinder(FlowType(kind), front, back);
}

// Builds the scheme of `turbine` in a window of the given outer width.
std::unique_ptr<Form2> buildScheme(const TTurbine& turbine, int width, int height = 900,
                                   bool single = false) {
    auto form = std::make_unique<Form2>();
    form->showProject(describedProject(&turbine, single));
    form->setGeometry(0, 0, width, height);
    form->winId(); // the platform window, whose frame tells the outer size
    const int frame = form->frameGeometry().width() - form->width();
    form->resize(width - frame, height);
    form->show();
    return form;
}

// The scheme as the layout rules give it, drawn apart from the builder: every element is a list of
// labelled lines and white patches at coordinates worked out here from Xc, Yg, F and B. Lines leave
// out their end pixel and patches their right and bottom edges, as on the old canvas. The
// diagonals of the picture (slopes 2/7, 4/7 and 1) never pass half-way between two pixels, so the
// nearest pixel to the true line is the only choice.
class ExpectedPicture {
public:
    explicit ExpectedPicture(QSize size)
        : image(size, QImage::Format_RGB32), owner(size.width() * size.height(), -1) {
        image.fill(Qt::white);
    }
    void line(int x0, int y0, int x1, int y1, const QColor& colour, const QString& label) {
        const int dx = x1 - x0, dy = y1 - y0, steps = std::max(std::abs(dx), std::abs(dy));
        const int element = add(label);
        for (int t = 0; t < steps; ++t)
            plot(x0 + int(std::lround(double(t) * dx / steps)), y0 + int(std::lround(double(t) * dy / steps)),
                 colour, element);
    }
    void patch(int x0, int y0, int x1, int y1, const QString& label) {
        const int element = add(label);
        for (int y = std::min(y0, y1); y < std::max(y0, y1); ++y)
            for (int x = std::min(x0, x1); x < std::max(x0, x1); ++x)
                plot(x, y, Qt::white, element);
    }
    // The arrows: a white patch, then the shaft and the head as one path.
    void arrowDown(int x, int y, const QString& label) {
        patch(x - 5, y, x + 5, y + 10, label);
        path({{x, y}, {x, y + 10}, {x - 5, y + 5}, {x, y + 15}, {x + 5, y + 5}, {x, y + 10}}, kBlue, label);
    }
    void arrowUp(int x, int y, const QString& label) {
        patch(x - 5, y, x + 5, y - 10, label);
        path({{x, y}, {x, y - 10}, {x - 5, y - 5}, {x, y - 15}, {x + 5, y - 5}, {x, y - 10}}, kBlue, label);
    }
    void path(const std::vector<QPoint>& points, const QColor& colour, const QString& label) {
        for (size_t i = 1; i < points.size(); ++i)
            line(points[i - 1].x(), points[i - 1].y(), points[i].x(), points[i].y(), colour, label);
    }
    // What was drawn last at a pixel, or an empty text for the white ground.
    QString elementAt(QPoint p) const {
        if (!image.rect().contains(p)) return QStringLiteral("outside the picture");
        const int e = owner[p.y() * image.width() + p.x()];
        return e < 0 ? QString() : labels[e];
    }
    QImage image;

private:
    int add(const QString& label) {
        labels << label;
        return int(labels.size()) - 1;
    }
    void plot(int x, int y, const QColor& colour, int element) {
        if (!image.rect().contains(x, y)) return;
        image.setPixelColor(x, y, colour);
        owner[y * image.width() + x] = element;
    }
    std::vector<int> owner;
    QStringList labels;
};

// The body of a group at (X, Y) by its flow type, in the order its steps draw it.
void drawBody(ExpectedPicture& e, FlowType flow, int X, int Y, const QString& group) {
    const QString body = group + " body: ";
    switch (flow) {
    case FlowType::Single:
        e.arrowDown(X, Y - 15, body + "inlet arrow");
        e.line(X, Y - 5, X, Y + 80, kBlack, body + "left wall");
        e.line(X, Y + 80, X + 70, Y + 100, kBlack, body + "lower edge");
        e.arrowDown(X + 70, Y + 100, body + "outlet arrow");
        e.line(X + 70, Y + 110, X + 70, Y - 20, kBlack, body + "right wall");
        e.line(X + 70, Y - 20, X, Y, kBlack, body + "upper edge");
        break;
    case FlowType::Double:
        e.line(X, Y - 20, X, Y + 100, kBlack, body + "left wall");
        e.arrowDown(X, Y + 100, body + "left outlet arrow");
        e.path({{X, Y + 100}, {X + 35, Y + 80}}, kBlack, body + "lower edge, left half");
        e.path({{X + 35, Y + 80}, {X + 70, Y + 100}}, kBlack, body + "lower edge, right half");
        e.arrowDown(X + 70, Y + 100, body + "right outlet arrow");
        e.line(X + 70, Y + 100, X + 70, Y - 20, kBlack, body + "right wall");
        e.line(X + 70, Y - 20, X + 35, Y, kBlack, body + "upper edge, right half");
        e.arrowDown(X + 35, Y - 15, body + "inlet arrow");
        e.line(X + 35, Y, X, Y - 20, kBlack, body + "upper edge, left half");
        break;
    case FlowType::Loop:
        e.line(X, Y - 20, X, Y + 100, kBlack, body + "left wall");
        e.path({{X, Y + 100}, {X, Y + 110}, {X + 40, Y + 110}, {X + 40, Y + 100}}, kBlue, body + "loop");
        e.arrowUp(X + 40, Y + 100, body + "arrow of the loop");
        e.path({{X, Y + 100}, {X + 35, Y + 80}, {X + 70, Y + 100}}, kBlack, body + "lower edge");
        e.arrowDown(X + 70, Y + 100, body + "right outlet arrow");
        e.line(X + 70, Y + 100, X + 70, Y - 20, kBlack, body + "right wall");
        e.line(X + 70, Y - 20, X + 35, Y, kBlack, body + "upper edge, right half");
        e.arrowDown(X + 30, Y - 17, body + "inlet arrow");
        e.line(X + 35, Y, X, Y - 20, kBlack, body + "upper edge, left half");
        break;
    }
}

// A seal's two profiles; `side` is -1 for the front seal (drawn leftward from Xc) and +1 for the
// back seal (rightward from Xc + 70). Item i of a seal spans the 80 pixels from its inner edge.
void drawSeal(ExpectedPicture& e, int side, int inner, int Yg, int chambers, const QString& seal) {
    for (int i = 1; i <= chambers; ++i) {
        const int a = inner + side * 80 * (i - 1), m = a + side * 40, o = a + side * 80;
        const QString item = QStringLiteral("%1, item %2, lower profile: ").arg(seal).arg(i);
        e.line(a, Yg + 60, m, Yg + 60, kBlack, item + "section along the shaft");
        e.line(m, Yg + 60, m, Yg + 100, kBlack, item + "inner wall of the chamber");
        e.line(m, Yg + 100, o, Yg + 100, kBlack, item + "floor of the chamber");
        e.line(o, Yg + 100, o, Yg + 60, kBlack, item + "outer wall of the chamber");
    }
    for (int i = 1; i <= chambers; ++i) {
        const int a = inner + side * 80 * (i - 1), m = a + side * 40, o = a + side * 80;
        const QString item = QStringLiteral("%1, item %2, upper profile: ").arg(seal).arg(i);
        e.line(a, Yg + 20, m, Yg + 20, kBlack, item + "section along the casing");
        e.line(m, Yg + 20, m, Yg - 20, kBlack, item + "inner wall of the chamber");
        e.line(m, Yg - 20, o, Yg - 20, kBlack, item + "roof of the chamber");
        e.line(o, Yg - 20, o, Yg + 20, kBlack, item + "outer wall of the chamber");
    }
}

struct GroupRow {
    FlowType flow;
    int front, back; // a double-flow group: its end count in both
};
} // namespace
Q_DECLARE_METATYPE(std::vector<GroupRow>)
namespace {} // namespace

class SchemeTest : public QObject {
    Q_OBJECT
private slots:
    void init() { resetSharedState(); }
    void cleanup() { resetSharedState(); }
    void layout_data();
    void layout();
    void grids();
    void resultColumnsUnderItems_data();
    void resultColumnsUnderItems();
    void numberingOfTwoGroups();
    void singleCylinderCaption();
    void builtOnce();
    void wideSealScrolls();
    void noGroups();
    void sealsWithoutChambers();
    void arrowDown();
    void arrowsReplaceEachOther();
    void arrowTakesCallersPen();
    void bodies();
    void wholePicture_data();
    void wholePicture();
    void glandOverlay();
};

void SchemeTest::layout_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("front");
    QTest::addColumn<int>("back");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    // The worked example: CND single-flow, two chambers a seal, outer width 1288.
    QTest::newRow("group button") << 0 << 2 << 2 << "CNDBtn" << QRect(659, 77, 40, 25);
    QTest::newRow("CNDBtn0") << 0 << 2 << 2 << "CNDBtn0" << QRect(609, 115, 30, 25);
    QTest::newRow("CNDEdit0") << 0 << 2 << 2 << "CNDEdit0" << QRect(569, 119, 30, 21);
    QTest::newRow("CNDBtn1") << 0 << 2 << 2 << "CNDBtn1" << QRect(529, 115, 30, 25);
    QTest::newRow("CNDEdit1") << 0 << 2 << 2 << "CNDEdit1" << QRect(489, 119, 30, 21);
    QTest::newRow("CNDBtn2") << 0 << 2 << 2 << "CNDBtn2" << QRect(719, 115, 30, 25);
    QTest::newRow("CNDEdit2") << 0 << 2 << 2 << "CNDEdit2" << QRect(759, 119, 30, 21);
    QTest::newRow("CNDBtn3") << 0 << 2 << 2 << "CNDBtn3" << QRect(799, 115, 30, 25);
    QTest::newRow("CNDEdit3") << 0 << 2 << 2 << "CNDEdit3" << QRect(839, 119, 30, 21);
    // Double-flow: CamerEnd chambers each side, numbered from the body outward.
    QTest::newRow("double, left outer") << 1 << 3 << 0 << "CNDEdit2" << QRect(409, 119, 30, 21);
    QTest::newRow("double, right inner") << 1 << 3 << 0 << "CNDBtn3" << QRect(719, 115, 30, 25);
    QTest::newRow("double, right outer") << 1 << 3 << 0 << "CNDEdit5" << QRect(919, 119, 30, 21);
    // Loop-flow: numbered like single-flow.
    QTest::newRow("loop, back outer") << 2 << 2 << 3 << "CNDEdit4" << QRect(919, 119, 30, 21);
    QTest::newRow("loop button") << 2 << 2 << 3 << "CNDBtn" << QRect(659, 77, 40, 25);
    QTest::newRow("one chamber") << 0 << 1 << 1 << "CNDEdit1" << QRect(759, 119, 30, 21);
}

void SchemeTest::layout() {
    QFETCH(int, kind);
    QFETCH(int, front);
    QFETCH(int, back);
    QFETCH(QString, name);
    QFETCH(QRect, place);
    TTurbine t;
    t.CNDCylinder = cylinder(kind, front, back);
    auto form = buildScheme(t, 1288);
    QVERIFY(form->isBuilt());
    QWidget* control = findNamed<QWidget>(form.get(), name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), place);
    if (auto* field = qobject_cast<QLineEdit*>(control)) QCOMPARE(field->text(), QString("0;0;0"));
    const int total = kind == 1 ? 2 * front : front + back;
    QCOMPARE(int(CNDSeals.size()), total);
    QVERIFY(form->findChild<QWidget*>(QString("CNDEdit%1").arg(total - 1)));
    QVERIFY(!form->findChild<QWidget*>(QString("CNDEdit%1").arg(total)));
    QVERIFY(!form->findChild<QWidget*>(QString("CNDBtn%1").arg(total)));
}

void SchemeTest::grids() {
    TTurbine t;
    t.CNDCylinder = cylinder(0, 2, 1);
    auto form = buildScheme(t, 1288);
    QCOMPARE(int(FrontGrids.size()), 1);
    auto* front = static_cast<StringGrid*>(FrontGrids[0]);
    auto* back = static_cast<StringGrid*>(BackGrids[0]);
    QCOMPARE(front->geometry(), QRect(444, 170, 220, 58));
    QCOMPARE(back->geometry(), QRect(674, 170, 140, 58)); // one chamber: three columns
    QCOMPARE(front->columnCount(), 5);
    QCOMPARE(back->columnCount(), 3);
    for (StringGrid* g : {front, back}) {
        QCOMPARE(g->rowCount(), 2);
        QCOMPARE(g->cell(0, 0), QString("Z,шт."));
        QCOMPARE(g->cell(0, 1), QString("G,кг/c"));
        QVERIFY(!(g->item(0, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(g->cell(1, 1).isEmpty());
    }
    QCOMPARE(CurCamerFront, 2);
    QCOMPARE(CurCamerBack, 1);
    QCOMPARE(CNDCamerFront, 2);
    QCOMPARE(CNDCamerBack, 1);
    // The geometry grid's titles are written on the first activation.
    auto* geometry = findNamed<StringGrid>(form.get(), "StringGrid1");
    QCOMPARE(geometry->cell(0, 0), QString("Радиальный зазор,мм"));
    QCOMPARE(geometry->cell(6, 0), QString("Число гребней,шт"));
}

void SchemeTest::resultColumnsUnderItems_data() {
    QTest::addColumn<int>("chambers");
    for (int n : {1, 2, 15, 100})
        QTest::addRow("%d chambers", n) << n;
}

void SchemeTest::resultColumnsUnderItems() {
    // Every data column stands under its own item: front grid, left to right, chamber F-1,
    // section F-1, ..., chamber 0, section 0; back grid section F, chamber F, ...
    QFETCH(int, chambers);
    const int F = chambers;
    TTurbine t;
    t.CNDCylinder = cylinder(0, F, F);
    auto form = buildScheme(t, 1288);
    QWidget* picture = form->picture();
    auto cellCentre = [&](QWidget* grid, int column) {
        auto* g = static_cast<StringGrid*>(grid);
        const QRect r = g->visualRect(g->model()->index(1, column));
        return g->viewport()->mapTo(picture, r.center()).x();
    };
    auto itemCentre = [&](bool section, int n) {
        QWidget* w = findNamed<QWidget>(picture, QString(section ? "CNDBtn%1" : "CNDEdit%1").arg(n));
        return w->geometry().center().x();
    };
    for (int c = 1; c <= 2 * F; ++c) {
        const bool frontSection = c % 2 == 0;
        const int frontItem = frontSection ? F - c / 2 : F - (c + 1) / 2;
        const int frontOff = cellCentre(FrontGrids[0], c) - itemCentre(frontSection, frontItem);
        QVERIFY2(std::abs(frontOff) <= 1,
                 qPrintable(QString("front column %1: %2 px off").arg(c).arg(frontOff)));
        const bool backSection = c % 2 == 1;
        const int backItem = F + (c - 1) / 2;
        const int backOff = cellCentre(BackGrids[0], c) - itemCentre(backSection, backItem);
        QVERIFY2(std::abs(backOff) <= 1,
                 qPrintable(QString("back column %1: %2 px off").arg(c).arg(backOff)));
    }
}

void SchemeTest::numberingOfTwoGroups() {
    TTurbine t;
    t.CSDCylinder = cylinder(0, 2, 2);
    t.CVDCylinder = cylinder(1, 3, 0);
    auto form = buildScheme(t, 1288);
    QCOMPARE(findNamed<QWidget>(form.get(), "CSDBtn")->geometry(), QRect(659, 77, 40, 25));
    QCOMPARE(findNamed<QWidget>(form.get(), "CVDBtn")->geometry(), QRect(659, 287, 40, 25));
    QCOMPARE(findNamed<QPushButton>(form.get(), "CSDBtn")->text(), QString("ЦCД"));
    QCOMPARE(findNamed<QPushButton>(form.get(), "CVDBtn")->text(), QString("ЦВД"));
    QCOMPARE(findNamed<QWidget>(form.get(), "CVDEdit0")->geometry().top(), 329);
    QCOMPARE(int(FrontGrids.size()), 2);
    QCOMPARE(FrontGrids[1]->geometry().top(), 380);
    QCOMPARE(FrontGrids[1]->columnCount(), 7);
    QCOMPARE(BackGrids[1]->columnCount(), 7);
    QCOMPARE(int(CVDSeals.size()), 6);
    QVERIFY(CNDSeals.empty());
    QCOMPARE(CurCamerFront, 3); // the last group drawn
}

void SchemeTest::singleCylinderCaption() {
    TTurbine t;
    t.CNDCylinder = cylinder(0, 2, 2);
    auto form = buildScheme(t, 1288, 900, true);
    QCOMPARE(findNamed<QPushButton>(form.get(), "CNDBtn")->text(), QString());
    resetSharedState();
    auto other = buildScheme(t, 1288);
    QCOMPARE(findNamed<QPushButton>(other.get(), "CNDBtn")->text(), QString("ЦНД"));
}

void SchemeTest::builtOnce() {
    TTurbine t;
    t.CNDCylinder = cylinder(0, 3, 2);
    auto form = buildScheme(t, 1288);
    const int controls = form->findChildren<QWidget*>().size();
    const QImage picture = form->canvas().image();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(form.get(), &activate);
    form->FormActivate();
    form->hide();
    form->show();
    QCOMPARE(form->findChildren<QWidget*>().size(), controls);
    QCOMPARE(form->canvas().image(), picture);
    QCOMPARE(int(CNDSeals.size()), 5);
}

void SchemeTest::wideSealScrolls() {
    // Fifteen chambers do not fit left of the middle of an 800-pixel window: the scheme moves
    // right just enough and the picture grows, inside a scroll area.
    TTurbine t;
    t.CNDCylinder = cylinder(0, 15, 15);
    auto form = buildScheme(t, 800, 600);
    QCOMPARE(FrontGrids[0]->geometry().left(), 0);
    const int Xc = 15 * 80 + 40;
    QCOMPARE(findNamed<QWidget>(form.get(), "CNDBtn")->geometry().left(), Xc + 15);
    QCOMPARE(findNamed<QWidget>(form.get(), "CNDEdit14")->geometry().left(), 45);
    QVERIFY(form->picture()->minimumWidth() >= Xc + 90 + 80 * 15);
    QVERIFY(form->findChild<QScrollArea*>());
}

void SchemeTest::noGroups() {
    // A turbine without groups is none: nothing to build, and F5 runs nothing.
    TTurbine t;
    auto form = buildScheme(t, 1288);
    QVERIFY(!Turbine);
    QVERIFY(!form->isBuilt());
    QVERIFY(!form->findChild<QLineEdit*>("CNDEdit0"));
    MessageCollector messages;
    form->FormKeyDown(116, {});
    QVERIFY(messages.texts.isEmpty());
}

void SchemeTest::sealsWithoutChambers() {
    // The wizard refuses such counts; the builder and F5 still survive them.
    TTurbine t;
    t.CNDCylinder = cylinder(0, 0, -3);
    t.CVDCylinder = cylinder(0, 1, 0);
    auto form = buildScheme(t, 1288);
    QVERIFY(form->isBuilt());
    QVERIFY(CNDSeals.empty());
    QVERIFY(!FrontGrids[0] && !BackGrids[0] && FrontGrids[1] && !BackGrids[1]);
    QVERIFY(!form->findChild<QLineEdit*>("CNDEdit0"));
    QVERIFY(form->findChild<QLineEdit*>("CVDEdit0") && !form->findChild<QLineEdit*>("CVDEdit1"));
    MessageCollector messages;
    form->FormKeyDown(116, {});
    QCOMPARE(static_cast<StringGrid*>(FrontGrids[1])->cell(2, 1), QString("-1"));
}

void SchemeTest::arrowDown() {
    Form2 form;
    Canvas& c = form.canvas();
    c.resize(300, 300);
    c.brushColor = kBlack;
    c.fillRect(0, 0, 300, 300);
    form.DrawArrowDown(100, 200);
    const QImage& img = c.image();
    QCOMPARE(img.pixelColor(95, 200), kWhite); // the patch
    QCOMPARE(img.pixelColor(104, 209), kWhite);
    QCOMPARE(img.pixelColor(105, 210), kBlack); // right and bottom edges left out
    QCOMPARE(img.pixelColor(100, 200), kBlue);  // shaft
    QCOMPARE(img.pixelColor(100, 215), kBlue);  // tip
    QCOMPARE(img.pixelColor(100, 216), kBlack);
    QCOMPARE(c.penColor, kBlack);
    QCOMPARE(c.brushColor, kWhite);
    QCOMPARE(c.penPos, QPoint(100, 210));
    form.DrawArrowUp(50, 100);
    QCOMPARE(img.pixelColor(50, 85), kBlue);
    QCOMPARE(c.penPos, QPoint(50, 90));
}

void SchemeTest::arrowsReplaceEachOther() {
    Form2 a, b;
    a.canvas().resize(200, 100);
    b.canvas().resize(200, 100);
    a.DrawArrowRight(50, 50);
    const QImage once = a.canvas().image();
    a.DrawArrowRight(50, 50);
    QCOMPARE(a.canvas().image(), once);
    QCOMPARE(a.canvas().penPos, QPoint(80, 50));
    a.DrawArrowLeft(90, 50);
    b.DrawArrowLeft(90, 50);
    QCOMPARE(a.canvas().image(), b.canvas().image());
    QCOMPARE(a.canvas().penPos, QPoint(60, 50));
}

void SchemeTest::arrowTakesCallersPen() {
    Form2 form;
    form.canvas().resize(200, 100);
    form.canvas().penColor = kRed;
    form.DrawArrowRight(10, 50);
    QCOMPARE(form.canvas().image().pixelColor(20, 50), kRed);
    QCOMPARE(form.canvas().image().pixelColor(45, 50), kRed); // tip
    QCOMPARE(form.canvas().penColor, kRed);
}

void SchemeTest::bodies() {
    Form2 form;
    form.canvas().resize(900, 300);
    QPushButton* button = form.DrawOneFlowCylinder(644, 50);
    const QImage& img = form.canvas().image();
    QCOMPARE(img.pixelColor(639, 40), kBlue);   // inlet head; the wall then runs over its tip
    QCOMPARE(img.pixelColor(644, 100), kBlack); // left wall
    QCOMPARE(img.pixelColor(679, 140), kBlack); // lower edge
    QCOMPARE(img.pixelColor(714, 165), kBlue);  // outlet tip
    QCOMPARE(img.pixelColor(714, 100), kBlack); // right wall
    QCOMPARE(img.pixelColor(679, 40), kBlack);  // upper edge
    QCOMPARE(button->geometry(), QRect(659, 77, 40, 25));
    QCOMPARE(form.canvas().penPos, QPoint(644, 50));
    QCOMPARE(form.canvas().penColor, kBlack);

    form.DrawTwoFlowCylinder(200, 50);
    QCOMPARE(img.pixelColor(230, 40), kBlue); // inlet head in the middle
    QCOMPARE(form.canvas().penPos, QPoint(200, 30));
    form.DrawLoopCylinder(400, 50);
    QCOMPARE(img.pixelColor(420, 160), kBlue); // the loop under the body
    QCOMPARE(img.pixelColor(440, 135), kBlue); // the steam turning back
    QCOMPARE(img.pixelColor(430, 48), kBlue);  // inlet 5 pixels left of the dip
    QCOMPARE(form.canvas().penPos, QPoint(400, 30));
    QCOMPARE(form.canvas().penColor, kBlack);
}

void SchemeTest::wholePicture_data() {
    QTest::addColumn<std::vector<GroupRow>>("groups");
    QTest::addColumn<int>("width");
    using F = FlowType;
    QTest::newRow("single, one chamber each side") << std::vector<GroupRow>{{F::Single, 1, 1}} << 1288;
    QTest::newRow("single 2+2, double 2, loop 2+1")
        << std::vector<GroupRow>{{F::Single, 2, 2}, {F::Double, 2, 2}, {F::Loop, 2, 1}} << 1288;
    QTest::newRow("double, one chamber; loop 1+2")
        << std::vector<GroupRow>{{F::Double, 1, 1}, {F::Loop, 1, 2}} << 1288;
    QTest::newRow("15 chambers, every flow type, moved right")
        << std::vector<GroupRow>{{F::Single, 15, 15}, {F::Double, 15, 15}, {F::Loop, 15, 1}} << 800;
    QTest::newRow("loop 15+15 in a wide window") << std::vector<GroupRow>{{F::Loop, 15, 15}} << 2600;
}

void SchemeTest::wholePicture() {
    // Every pixel of the canvas, against the picture the layout rules give; then the grid lines
    // of every result grid, which the grid widgets draw themselves.
    QFETCH(std::vector<GroupRow>, groups);
    QFETCH(int, width);
    TTurbine t;
    const char* prefixes[3] = {"ЦНД", "ЦСД", "ЦВД"};
    for (size_t k = 0; k < groups.size(); ++k)
        groupCylinder(t, Group(k)) = cylinder(int(groups[k].flow), groups[k].front, groups[k].back);
    auto form = buildScheme(t, width);
    QVERIFY(form->isBuilt());
    const QImage& actual = form->canvas().image();

    // The middle of the window, unless a front seal would reach past its left edge.
    int Xc = form->frameGeometry().width() / 2;
    for (const GroupRow& g : groups)
        Xc = std::max(Xc, 80 * g.front + 40);
    int right = 0, bottom = 0;
    for (size_t k = 0; k < groups.size(); ++k) {
        right = std::max(right, Xc + 70 + 80 * groups[k].back);
        bottom = std::max(bottom, 50 + 210 * int(k) + 115);
    }
    QVERIFY2(actual.width() > right && actual.height() > bottom, "the canvas cuts the scheme off");
    ExpectedPicture expected(actual.size());
    for (size_t k = 0; k < groups.size(); ++k) {
        const int Yg = 50 + 210 * int(k);
        const QString group = QString::fromUtf8(prefixes[k]);
        drawBody(expected, groups[k].flow, Xc, Yg, group);
        drawSeal(expected, -1, Xc, Yg, groups[k].front, group + ", front seal");
        drawSeal(expected, +1, Xc + 70, Yg, groups[k].back, group + ", back seal");
    }
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            const QColor want = expected.image.pixelColor(x, y), got = actual.pixelColor(x, y);
            if (want == got) continue;
            QString element = expected.elementAt({x, y});
            if (element.isEmpty()) {
                // Nothing belongs here: name what the rules draw nearest, to find the stray line.
                for (int r = 1; r <= 60 && element.isEmpty(); ++r)
                    for (int dy = -r; dy <= r && element.isEmpty(); ++dy)
                        for (int dx = -r; dx <= r && element.isEmpty(); ++dx)
                            element = expected.elementAt({x + dx, y + dy});
                element = "nothing; nearest element: " + element;
            }
            QFAIL(
                qPrintable(QString("first differing pixel (%1, %2): expected %3, drawn %4; it belongs to %5")
                               .arg(x)
                               .arg(y)
                               .arg(want.name(), got.name(), element)));
        }

    // Grid lines: one down the right edge of every cell, one under every row.
    for (auto* grids : {&FrontGrids, &BackGrids})
        for (QTableWidget* grid : *grids) {
            QVERIFY(grid);
            const QImage picture = grid->grab().toImage();
            QStyleOptionViewItem option;
            const QColor line = QColor::fromRgba(
                QRgb(grid->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, grid)));
            const QPoint origin = grid->viewport()->geometry().topLeft();
            for (int row = 0; row < grid->rowCount(); ++row)
                for (int column = 0; column < grid->columnCount(); ++column) {
                    const int x =
                        origin.x() + grid->columnViewportPosition(column) + grid->columnWidth(column) - 1;
                    const int y = origin.y() + grid->rowViewportPosition(row) + grid->rowHeight(row) - 1;
                    const QString cell =
                        QString("%1, cell (%2, %3)").arg(grid->accessibleName()).arg(column).arg(row);
                    QVERIFY2(picture.pixelColor(x, y - 3) == line,
                             qPrintable(cell + ": no line at its right edge"));
                    QVERIFY2(picture.pixelColor(x - 3, y) == line, qPrintable(cell + ": no line under it"));
                    QVERIFY2(picture.pixelColor(x - 3, y - 3) != line,
                             qPrintable(cell + ": lines inside it"));
                }
        }
}

void SchemeTest::glandOverlay() {
    // A project with a gland system, drawn over its scheme: for every row and every header it
    // pipes, one line above the row (the first header nearest, each next 7 px higher), a bold pipe
    // down from it to each of its chambers ending in a filled dot, the line reaching 12 px past
    // the outer pipes, and the header's label left of the line, tied to it by a leader; each
    // header in its own colour, in the project's order. Before and after a solve, whose flows
    // lengthen the labels.
    auto app = startProgram();
    MessageCollector messages;
    app->form1->show();
    QVERIFY(app->form1->openProject(QStringLiteral(SEALCALC_EXAMPLES_DIR "/gland-system.json")));
    Form2* scheme = app->form2.get();
    const QColor colours[] = {QColor(0x1f, 0x5f, 0xbf), QColor(0x2e, 0x8b, 0x3a), QColor(0xc0, 0x5a, 0x00)};
    for (const bool solved : {false, true}) {
        if (solved) scheme->solveGlandSystem();
        const Project& project = scheme->document()->project();
        QCOMPARE(int(project.headers.size()), 3);
        QImage picture = scheme->canvas().image().convertToFormat(QImage::Format_RGB32);
        {
            QPainter painter(&picture);
            scheme->paintGland(painter);
        }
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(9);
        const int lineHeight = QFontMetrics(font).height() + 1;
        int lines = 0;
        for (Group g : presentGroups(Turbine.get())) {
            const ProjectGroup& group = project.group(g);
            int slot = 0;
            for (int k = 0; k < 3; ++k) {
                std::vector<QPoint> pipes;
                for (int n = 0; n < int(group.chambers.size()); ++n)
                    if (group.chambers[n].connection == ChamberConnection::Header &&
                        group.chambers[n].header == project.headers[k].id) {
                        const QRect field = scheme->chamberField(controlName(g, ControlKind::Field, n))->geometry();
                        pipes.push_back({field.center().x(), field.bottom() + 1 + 10 - 120}); // the upper box's top
                    }
                if (pipes.empty()) continue;
                const QColor colour = colours[k];
                const int top = pipes.front().y(), y = top - 4 - 7 * slot;
                const auto at = [&](int x, int yy, const char* what) {
                    QVERIFY2(picture.pixelColor(x, yy) == colour,
                             qPrintable(QString("%1, header %2, %3 at (%4, %5): %6")
                                            .arg(groupTitle(g), project.headers[k].id, what)
                                            .arg(x)
                                            .arg(yy)
                                            .arg(picture.pixelColor(x, yy).name())));
                };
                int x1 = INT_MAX, x2 = INT_MIN;
                for (const QPoint& pipe : pipes) {
                    at(pipe.x(), pipe.y(), "the dot's fill");
                    at(pipe.x(), y + 1, "the pipe");
                    at(pipe.x() + 6, y, "the line");
                    x1 = std::min(x1, pipe.x() - 12);
                    x2 = std::max(x2, pipe.x() + 12);
                }
                at(x2, y, "the line's end");
                QVERIFY(picture.pixelColor(x2 + 2, y) != colour);
                // The leader starts right of the label, left of the line and of the row above's grids.
                const int position = groupPosition(Turbine.get(), g);
                const int leftEnd = std::min(x1 - 6, position >= 2 ? FrontGrids[position - 2]->x() - 4 : INT_MAX);
                at(leftEnd + 1, top - 6 - lineHeight * slot, "the label's leader");
                ++slot;
                ++lines;
            }
        }
        QCOMPARE(lines, 8); // seal and suction in every row; the link in ЦСД and ЦВД
    }
}

QTEST_MAIN(SchemeTest)
#include "test_scheme.moc"
