// The model's derived counts and group positions.
#include "model/turbine.h"

#include <QtTest>

class ModelTest : public QObject {
    Q_OBJECT
private slots:
    void counts_data();
    void counts();
    void positions();
    void emptyTurbine();
};

void ModelTest::counts_data() {
    QTest::addColumn<int>("kind"); // 0 single, 1 double, 2 loop
    QTest::addColumn<int>("front");
    QTest::addColumn<int>("back");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("expectedFront");
    QTest::addColumn<int>("expectedBack");
    QTest::addColumn<bool>("oneFlow");
    QTest::newRow("single 3+2") << 0 << 3 << 2 << 0 << 3 << 2 << true;
    QTest::newRow("double end 3") << 1 << 0 << 0 << 3 << 3 << 3 << false;
    QTest::newRow("loop as single") << 2 << 3 << 2 << 0 << 3 << 2 << true;
    QTest::newRow("counts stored as typed") << 0 << 1 << 0 << 0 << 1 << 0 << true;
}

void ModelTest::counts() {
    QFETCH(int, kind);
    QFETCH(int, front);
    QFETCH(int, back);
    QFETCH(int, end);
    QFETCH(int, expectedFront);
    QFETCH(int, expectedBack);
    QFETCH(bool, oneFlow);
    const std::unique_ptr<TCylinder> c = makeCylinder(FlowType(kind), kind == 1 ? end : front, back);
    QCOMPARE(frontCount(c.get()), expectedFront);
    QCOMPARE(backCount(c.get()), expectedBack);
    QCOMPARE(sectionCount(c.get()), expectedFront + expectedBack);
    QCOMPARE(isOneFlow(c.get()), oneFlow);
    QCOMPARE(isTwoFlow(c.get()), !oneFlow);
    const char* names[3] = {"TOneFlowCylinder", "TTwoFlowCylinder", "TLoopCylinder"};
    QCOMPARE(QString(c->ClassName()), QString(names[kind]));
    QCOMPARE(int(flowType(c.get())), kind);
}

void ModelTest::positions() {
    TTurbine t;
    t.CSDCylinder = std::make_unique<TOneFlowCylinder>();
    t.CVDCylinder = std::make_unique<TTwoFlowCylinder>();
    QCOMPARE(groupPosition(&t, Group::CND), 0);
    QCOMPARE(groupPosition(&t, Group::CSD), 1);
    QCOMPARE(groupPosition(&t, Group::CVD), 2);
    t.CNDCylinder = std::make_unique<TLoopCylinder>();
    QCOMPARE(groupPosition(&t, Group::CND), 1);
    QCOMPARE(groupPosition(&t, Group::CVD), 3);
    QCOMPARE(presentGroups(&t).size(), size_t(3));
}

void ModelTest::emptyTurbine() {
    resetSharedState();
    const TTurbine t;
    QVERIFY(presentGroups(&t).empty());
    QCOMPARE(frontCount(nullptr), 0);
    QCOMPARE(groupPosition(nullptr, Group::CND), 0);
    const TSealGeometry g;
    QVERIFY(!g.Stepped);
    for (int i = 1; i <= 7; ++i)
        QCOMPARE(g.value(i), 0.0);
}

QTEST_GUILESS_MAIN(ModelTest)
#include "test_model.moc"
