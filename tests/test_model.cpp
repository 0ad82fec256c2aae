// The model's derived counts and group positions, and the shared state as a view of a project.
#include "model/shared_view.h"

#include <QtTest>

// Checks the model from three sides: the counts derived from one cylinder, the positions derived
// from which group pointers a turbine has set, and the global state that writeSharedState fills
// from a Project and projectFromModel reads back. Only the counts run from a data table; the other
// slots build their own objects. The globals outlive a slot, so those that depend on them call
// resetSharedState, before the work or after it.
class ModelTest : public QObject {
    Q_OBJECT
private slots:
    void counts_data();
    void counts();
    void positions();
    void emptyTurbine();
    void sharedStateShowsTheProject();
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
    // Only the end count is given: 3 must come back as 3 front and 3 back, so 6 sections.
    QTest::newRow("double end 3") << 1 << 0 << 0 << 3 << 3 << 3 << false;
    QTest::newRow("loop as single") << 2 << 3 << 2 << 0 << 3 << 2 << true;
    // A back count of 0 stays 0 and leaves one section in all.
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
    // A double-flow cylinder takes its end count through the front argument. Its row passes 0 for
    // back, so the expected back count of 3 can only come from the front one.
    const std::unique_ptr<TCylinder> c = makeCylinder(FlowType(kind), kind == 1 ? end : front, back);
    QCOMPARE(frontCount(c.get()), expectedFront);
    QCOMPARE(backCount(c.get()), expectedBack);
    QCOMPARE(sectionCount(c.get()), expectedFront + expectedBack);
    QCOMPARE(isOneFlow(c.get()), oneFlow);
    QCOMPARE(isTwoFlow(c.get()), !oneFlow);
    // Indexed by kind, so the order must follow the numeric values of FlowType.
    const char* names[3] = {"TOneFlowCylinder", "TTwoFlowCylinder", "TLoopCylinder"};
    QCOMPARE(QString(c->ClassName()), QString(names[kind]));
    QCOMPARE(int(flowType(c.get())), kind);
}

void ModelTest::positions() {
    TTurbine t;
    t.CSDCylinder = std::make_unique<TOneFlowCylinder>();
    t.CVDCylinder = std::make_unique<TTwoFlowCylinder>();
    // An absent group has position 0; present ones count from 1 in the order CND, CSD, CVD.
    QCOMPARE(groupPosition(&t, Group::CND), 0);
    QCOMPARE(groupPosition(&t, Group::CSD), 1);
    QCOMPARE(groupPosition(&t, Group::CVD), 2);
    // Filling the first place shifts the later groups: CVD moves from 2 to 3 with no change of its
    // own.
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
    // Values are numbered from 1, not 0.
    for (int i = 1; i <= 7; ++i)
        QCOMPARE(g.value(i), 0.0);
}

void ModelTest::sharedStateShowsTheProject() {
    // A double-flow ЦНД of 3 a side and a single-flow ЦВД of 2 + 1 with one section stored and
    // fewer records than sections.
    Project p;
    p.singleCylinder = false;
    p.leakageModel = LeakageModel::Smooth;
    ProjectGroup& cnd = p.group(Group::CND);
    cnd.present = true;
    cnd.flow = FlowType::Double;
    cnd.cylinders = 2;
    cnd.front = cnd.back = 3;
    cnd.frontInlet = {5, 300, std::nullopt};
    ProjectGroup& cvd = p.group(Group::CVD);
    cvd.present = true;
    cvd.flow = FlowType::Loop;
    cvd.front = 2;
    cvd.back = 1;
    TSealGeometry record;
    record.Clearance = 0.4;
    cvd.sections = {TSealGeometry{}, record};
    cvd.stored = {false, true};
    cvd.backInlet = {12, std::nullopt, 0.95};
    writeSharedState(p);
    // Both globals must point to the same turbine object, not to equal copies.
    QVERIFY(Turbine && Turbine == NewTurbine);
    QCOMPARE(presentGroups(Turbine.get()), (std::vector<Group>{Group::CND, Group::CVD}));
    QCOMPARE(QString(groupCylinder(Turbine.get(), Group::CND)->ClassName()), QString("TTwoFlowCylinder"));
    QCOMPARE(QString(groupCylinder(Turbine.get(), Group::CVD)->ClassName()), QString("TLoopCylinder"));
    QCOMPARE(groupCylinder(Turbine.get(), Group::CND)->CylindCount, 2);
    QCOMPARE(CNDCamerFront, 3);
    QCOMPARE(CNDCamerBack, 3);
    QCOMPARE(CVDCamerFront, 2);
    QCOMPARE(CVDCamerBack, 1);
    QCOMPARE(CSDCamerFront, 0);
    // The last present group's counts, as drawing and F5 leave them.
    QCOMPARE(CurCamerFront, 2);
    QCOMPARE(CurCamerBack, 1);
    QCOMPARE(CNDSeals.size(), size_t(6));
    QVERIFY(CSDSeals.empty());
    QCOMPARE(CVDSeals.size(), size_t(3));
    QCOMPARE(CVDSeals[1].Clearance, 0.4);
    // Index 2 is CVD. The project gave two flags for 2 + 1 sections, so the third is filled in as
    // false.
    QCOMPARE(SectionStored[2], (std::vector<bool>{false, true, false}));
    QCOMPARE(FrontInlet[0].P, 5.0);
    QCOMPARE(FrontInlet[0].T, 300.0);
    QCOMPARE(BackInlet[2].X, 0.95);
    // The temperature left out of the back inlet appears here as 0, and must turn back into an
    // absent value when the project is read below.
    QCOMPARE(BackInlet[2].T, 0.0);
    QCOMPARE(LeakageModelChoice, LeakageModel::Smooth);
    QVERIFY(!SingleCylinder);
    // Read back, it is the project (sections and flags at full length, chamber texts given).
    const Project back = projectFromModel([](Group, int n) { return QString::number(n); });
    // Compared with the shared flags because cvd.stored still has two entries, while the project
    // read back has three.
    QCOMPARE(back.group(Group::CVD).stored, SectionStored[2]);
    QCOMPARE(back.group(Group::CVD).backInlet, cvd.backInlet);
    QCOMPARE(back.group(Group::CND).chamberText(5), QString("5"));
    // A project without groups is no turbine; everything else starts over too.
    resetSharedState();
    QVERIFY(!Turbine && !NewTurbine);
    QVERIFY(CNDSeals.empty() && SectionStored[2].empty());
    QCOMPARE(CurCamerFront, 0);
    QCOMPARE(LeakageModelChoice, LeakageModel::Method);
}

QTEST_GUILESS_MAIN(ModelTest)
#include "test_model.moc"
