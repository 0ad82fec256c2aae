/*
 * Creates the windows, links them by plain pointers and loads Qt's translation.
 */
#include "wizard/application.h"

#include "geometry/charts.h"
#include "window/form2.h"
#include "wizard/form1.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

Application::Application() {
    form1 = std::make_unique<Form1>();
    form2 = std::make_unique<Form2>();
    // The charts are children of form1 but owned here: declared later, they are destroyed first,
    // so form1 never deletes them.
    uyChart = std::make_unique<TuyChart>(form1.get());
    kyChart = std::make_unique<TkyChart>(form1.get());
    form1->setSchemeWindow(form2.get());
    form2->setChartWindows(uyChart.get(), kyChart.get());
}

Application::~Application() = default;

bool installQtTranslations() {
    // Static, because an installed translator must stay alive.
    static QTranslator qt;
    static const bool loaded =
        qt.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return loaded && QCoreApplication::installTranslator(&qt);
}
