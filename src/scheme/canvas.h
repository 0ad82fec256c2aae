#pragma once
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>

// The drawing surface of the scheme: a picture with the pen colour, the brush colour and the pen
// position that the drawing routines rely on. Lines leave out their end point, so a path of
// line-to calls sets each pixel once.
class Canvas {
public:
    QColor penColor = Qt::black;
    QColor brushColor = Qt::white;
    QPoint penPos;

    void resize(int width, int height); // white, keeping nothing
    QImage& image() { return m_image; }
    const QImage& image() const { return m_image; }

    void moveTo(int x, int y) { penPos = QPoint(x, y); }
    void lineTo(int x, int y);
    void line(int x1, int y1, int x2, int y2) {
        moveTo(x1, y1);
        lineTo(x2, y2);
    }
    // Fills with the brush from (x1, y1) up to but not including x2 and y2.
    void fillRect(int x1, int y1, int x2, int y2);
    // Text in `colour`, centred in the rectangle, in a small sans-serif font.
    void text(int x1, int y1, int x2, int y2, const QString& text, const QColor& colour);

private:
    void plot(int x, int y, QRgb colour);
    QImage m_image;
};
