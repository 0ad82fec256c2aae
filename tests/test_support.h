#pragma once
// Shared by the window tests: collected messages, the Russian locale, the real windows.
#include "calc/messages.h"
#include "model/shared_view.h"
#include "model/turbine.h"
#include "wizard/application.h"
#include "wizard/form1.h"

#include <QComboBox>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QtTest>
#include <memory>

// Collects every message instead of showing a modal box.
class MessageCollector {
public:
    MessageCollector() {
        m_previous = setMessageHandler([this](MessageKind kind, const QString& text) {
            texts << text;
            kinds << kind;
        });
    }
    ~MessageCollector() { setMessageHandler(m_previous); }
    void clear() {
        texts.clear();
        kinds.clear();
    }
    QStringList texts;
    QList<MessageKind> kinds;

private:
    MessageHandler m_previous;
};

inline void pinRussianLocale() {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

template <class W> W* findNamed(QObject* root, const QString& name) {
    W* w = root->findChild<W*>(name);
    if (!w) qWarning("no control named %s", qPrintable(name));
    return w;
}

inline void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// A fresh program: shared state back to the start, the four windows created, the wizard shown.
inline std::unique_ptr<Application> startProgram() {
    // Settings go to a test location, never to the engineer's own.
    QStandardPaths::setTestModeEnabled(true);
    QSettings().clear();
    resetSharedState();
    auto app = std::make_unique<Application>();
    return app;
}

// Through the wizard: CND single-flow, CSD double-flow and CVD of `cvdType` (0 single, 1 double,
// 2 loop), the default counts; "Готово" builds the scheme.
inline void describeThreeGroups(Form1* wizard, int cvdType = 0) {
    wizard->show();
    click(findNamed<QWidget>(wizard, "RadioButton2"));
    for (const char* box : {"CheckBox1", "CheckBox2", "CheckBox3"})
        click(findNamed<QWidget>(wizard, box));
    findNamed<QComboBox>(wizard, "CSDType")->setCurrentIndex(1);
    findNamed<QComboBox>(wizard, "CVDType")->setCurrentIndex(cvdType);
    click(findNamed<QWidget>(wizard, "btForward"));
    click(findNamed<QWidget>(wizard, "btFinish"));
}
