#include "geometry/fit_text.h"

#include <QWidget>

void fitTextToWidth(QWidget* control) {
    QFont font = control->font();
    if (font.pointSizeF() <= 0) return; // a pixel-sized font: left as it is
    while (control->sizeHint().width() > control->width() && font.pointSizeF() > 6) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        control->setFont(font);
    }
}
