#pragma once
class QWidget;

// Makes a control's caption fit the size the window gives it: the font is made smaller (in half
// points, not below 6) until the control's own size hint is no wider than the control.
void fitTextToWidth(QWidget* control);
