/*
 * Draws the flow arrows and the cylinder outlines on the shared canvas, and creates the button
 * inside each cylinder. The canvas keeps its pen position and colours between calls: line sets the
 * position, lineTo draws on from it, and an arrow leaves the pen at its own last point. The
 * cylinder methods build on this, so the order of their strokes matters.
 */
#include "scheme/scheme_view.h"

#include <QPushButton>

namespace {
const QColor kBlue(0, 0, 255);
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
} // namespace

void SchemeView::DrawArrowDown(int X, int Y) {
    Canvas& c = m_canvas;
    c.brushColor = kWhite;
    c.fillRect(X - 5, Y, X + 5, Y + 10);
    c.penColor = kBlue;
    c.line(X, Y, X, Y + 10);
    c.lineTo(X - 5, Y + 5);
    c.lineTo(X, Y + 15);
    c.lineTo(X + 5, Y + 5);
    c.lineTo(X, Y + 10);
    c.penColor = kBlack;
}

void SchemeView::DrawArrowUp(int X, int Y) {
    Canvas& c = m_canvas;
    c.brushColor = kWhite;
    c.fillRect(X - 5, Y, X + 5, Y - 10);
    c.penColor = kBlue;
    c.line(X, Y, X, Y - 10);
    c.lineTo(X - 5, Y - 5);
    c.lineTo(X, Y - 15);
    c.lineTo(X + 5, Y - 5);
    c.lineTo(X, Y - 10);
    c.penColor = kBlack;
}

// Unlike the vertical arrows, this one and DrawArrowLeft draw in the current pen colour.
void SchemeView::DrawArrowRight(int X, int Y) {
    Canvas& c = m_canvas;
    c.brushColor = kWhite;
    c.fillRect(X, Y - 10, X + 40, Y + 10);
    c.line(X, Y, X + 30, Y);
    c.lineTo(X + 25, Y - 5);
    c.lineTo(X + 35, Y);
    c.lineTo(X + 25, Y + 5);
    c.lineTo(X + 30, Y);
}

void SchemeView::DrawArrowLeft(int X, int Y) {
    Canvas& c = m_canvas;
    c.brushColor = kWhite;
    c.fillRect(X, Y - 10, X - 40, Y + 10);
    c.line(X, Y, X - 30, Y);
    c.lineTo(X - 25, Y - 5);
    c.lineTo(X - 35, Y);
    c.lineTo(X - 25, Y + 5);
    c.lineTo(X - 30, Y);
}

QPushButton* SchemeView::createGroupButton(int X, int Y) {
    auto* button = new QPushButton(m_picture);
    // Centred in the 70-pixel body: 15 + 40 + 15.
    button->setGeometry(X + 15, Y + 27, 40, 25);
    connect(button, &QPushButton::clicked, this, [this, button] { OnInsideBtnClick(button); });
    button->show();
    return button;
}

QPushButton* SchemeView::DrawOneFlowCylinder(int X, int Y) {
    Canvas& c = m_canvas;
    // The arrow leaves the pen at (X, Y - 5), and the next lineTo draws the left wall from there.
    DrawArrowDown(X, Y - 15);
    c.lineTo(X, Y + 80);
    c.lineTo(X + 70, Y + 100);
    DrawArrowDown(X + 70, Y + 100);
    c.lineTo(X + 70, Y - 20);
    c.lineTo(X, Y);
    return createGroupButton(X, Y);
}

QPushButton* SchemeView::DrawTwoFlowCylinder(int X, int Y) {
    Canvas& c = m_canvas;
    c.line(X, Y - 20, X, Y + 100);
    DrawArrowDown(X, Y + 100);
    c.line(X, Y + 100, X + 35, Y + 80);
    c.lineTo(X + 70, Y + 100);
    DrawArrowDown(X + 70, Y + 100);
    c.line(X + 70, Y + 100, X + 70, Y - 20);
    c.lineTo(X + 35, Y);
    DrawArrowDown(X + 35, Y - 15);
    // Starts afresh from (X + 35, Y), since the arrow left the pen at Y - 5.
    c.line(X + 35, Y, X, Y - 20);
    return createGroupButton(X, Y);
}

QPushButton* SchemeView::DrawLoopCylinder(int X, int Y) {
    Canvas& c = m_canvas;
    c.line(X, Y - 20, X, Y + 100);
    // DrawArrowUp sets the pen back to black, so the loop pipe is blue and the outline drawn after
    // it is black.
    c.penColor = kBlue;
    c.line(X, Y + 100, X, Y + 110);
    c.lineTo(X + 40, Y + 110);
    c.lineTo(X + 40, Y + 100);
    DrawArrowUp(X + 40, Y + 100);
    c.line(X, Y + 100, X + 35, Y + 80);
    c.lineTo(X + 70, Y + 100);
    DrawArrowDown(X + 70, Y + 100);
    c.line(X + 70, Y + 100, X + 70, Y - 20);
    c.lineTo(X + 35, Y);
    DrawArrowDown(X + 30, Y - 17);
    c.line(X + 35, Y, X, Y - 20);
    return createGroupButton(X, Y);
}
