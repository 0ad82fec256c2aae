// Long seeded runs of random mouse and keyboard events on the real scheme window, with the real
// message boxes and chart windows (closed as they appear). Under the sanitizers a use after free,
// a leak or undefined behaviour ends the run; the test itself checks that the program is still
// whole afterwards.
#include "geometry/string_grid.h"
#include "format/project_file.h"
#include "routines/control_names.h"
#include "document/document.h"
#include "window/form2.h"
#include "scheme/result_grids.h"
#include "test_support.h"
#include "wizard/form1.h"
#include "wizard/message_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <random>

class MonkeyTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { pinRussianLocale(); }
    void randomEvents_data();
    void randomEvents();
};

namespace {
// Every widget of the window an engineer can point at, the menu bar left out (its file dialogs
// would wait for a person).
QList<QWidget*> targets(QWidget* window) {
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled() || w->width() <= 0 || w->height() <= 0) continue;
        if (qobject_cast<QMenuBar*>(w) || w->window() != window) continue;
        out << w;
    }
    return out;
}

void closeWhatIsModal(int& closed) {
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        ++closed;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible()) {
            box->accept();
            ++closed;
        } else if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible()) {
            dialog->reject();
            ++closed;
        }
    }
}
} // namespace

void MonkeyTest::randomEvents_data() {
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<int>("events");
    for (unsigned seed : {1u, 2u, 3u})
        QTest::addRow("seed %u", seed) << seed << 1500;
}

void MonkeyTest::randomEvents() {
    QFETCH(unsigned, seed);
    QFETCH(int, events);
    resetSharedState();
    auto app = startProgram();
    installMessageBoxes();
    describeThreeGroups(app->form1.get(), 2); // every flow type
    Form2* scheme = app->form2.get();
    QVERIFY(scheme->isBuilt());
    const QString start = [scheme] {
        Project p = scheme->document()->project();
        p.study.reset();
        return QString::fromUtf8(writeProject(p));
    }();

    int closed = 0;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] { closeWhatIsModal(closed); });
    closer.start(0);

    std::mt19937 random(seed);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const Qt::Key keys[] = {
        Qt::Key_F5,     Qt::Key_F5,     Qt::Key_0,         Qt::Key_1,     Qt::Key_5,      Qt::Key_Semicolon,
        Qt::Key_Comma,  Qt::Key_Period, Qt::Key_E,         Qt::Key_Minus, Qt::Key_A,      Qt::Key_Return,
        Qt::Key_Escape, Qt::Key_Tab,    Qt::Key_Backspace, Qt::Key_F2,    Qt::Key_Delete, Qt::Key_Up,
        Qt::Key_Right,  Qt::Key_Space,  Qt::Key_Z,         Qt::Key_Z,     Qt::Key_Y};
    // Z and Y go with Ctrl (and Z now and then with Shift): undo and redo amid everything else.
    auto modifiersOf = [&](Qt::Key key) -> Qt::KeyboardModifiers {
        if (key == Qt::Key_Y) return Qt::ControlModifier;
        if (key == Qt::Key_Z)
            return pick(3) == 0 ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier;
        return {};
    };
    for (int i = 0; i < events; ++i) {
        const QList<QWidget*> all = targets(scheme);
        QVERIFY(!all.isEmpty());
        QWidget* target = all[pick(int(all.size()))];
        const QPoint at(pick(target->width()), pick(target->height()));
        switch (pick(6)) {
        case 0:
        case 1:
            QTest::mouseClick(target, Qt::LeftButton, {}, at);
            break;
        case 2:
            QTest::mouseDClick(target, Qt::LeftButton, {}, at);
            break;
        default: {
            QWidget* focus = QApplication::focusWidget();
            if (!focus || focus->window() != scheme) focus = target;
            const Qt::Key key = keys[pick(int(std::size(keys)))];
            QTest::keyClick(focus, key, modifiersOf(key));
            break;
        }
        }
        QCoreApplication::processEvents();
    }
    // The document and the window agree once what is typed is committed; undoing every edit
    // brings back the turbine as described, with nothing to save.
    auto windowProject = [scheme] {
        return QString::fromUtf8(writeProject(projectFromModel([scheme](Group g, int n) {
            return scheme->findChild<QLineEdit*>(controlName(g, ControlKind::Field, n))->text();
        })));
    };
    auto documentProject = [scheme] {
        Project p = scheme->document()->project();
        p.study.reset();
        return QString::fromUtf8(writeProject(p));
    };
    scheme->commitEdits();
    QCOMPARE(windowProject(), documentProject());
    QVERIFY(scheme->document()->undoStack()->count() > 0); // the run did edit the project
    while (scheme->document()->undoStack()->canUndo())
        scheme->document()->undoStack()->undo();
    QCOMPARE(windowProject(), documentProject());
    QCOMPARE(documentProject(), start);
    closer.stop();
    setMessageHandler({});
    // Still whole: every group's controls and grids are where the build put them.
    QCOMPARE(int(FrontGrids.size()), 3);
    QVERIFY(scheme->findChild<QLineEdit*>("CVDEdit3"));
    QVERIFY(closed > 0); // the runs did raise boxes and they were closed
    app.reset();
    resetSharedState();
}

QTEST_MAIN(MonkeyTest)
#include "test_monkey.moc"
