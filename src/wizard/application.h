#pragma once
#include <memory>

class Form1;
class Form2;
class TuyChart;
class TkyChart;

// The four windows of the program, created in this order; only the wizard is shown.
struct Application {
    Application();
    ~Application();
    std::unique_ptr<Form1> form1;
    std::unique_ptr<Form2> form2;
    std::unique_ptr<TuyChart> uyChart;
    std::unique_ptr<TkyChart> kyChart;
};

// Qt's own dialogs and context menus in Russian (qtbase_ru from Qt's translations folder); false
// when the translation is not installed.
bool installQtTranslations();
