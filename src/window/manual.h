#pragma once
// The program's manual in Russian, shown in a window of its own (F1, "Справка → Руководство").
class QWidget;
class QDialog;

// Shows the manual window, creating it the first time; it belongs to `parent`.
QDialog* showManual(QWidget* parent);
