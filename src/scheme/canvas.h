#pragma once
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <vector>

class QPainter;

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
    // The smallest rectangle holding every pixel that is not white.
    QRect drawnRect() const;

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

    // The same picture drawn again with a painter in logical coordinates, for a screen whose
    // pixels are finer than the canvas's (200 % scaling): lines stay sharp instead of enlarged.
    void replay(QPainter& painter) const;
    int recordedOperations() const { return int(m_ops.size()) - m_dead; }

private:
    // What was drawn, for replay(): later fills erase what they cover, and drawing the same thing
    // again replaces the earlier copy, so repeated runs do not pile up.
    struct Op {
        enum Kind { Line, Fill, Text } kind;
        QRgb colour;
        QRect area; // a line from topLeft to bottomRight (not normalised), a fill or a text box
        QString text;
        bool dead = false;
    };
    void record(Op op);
    struct Key {
        int kind;
        QRgb colour;
        int x1, y1, x2, y2;
        QString text;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& k, size_t seed = 0) {
            return qHashMulti(seed, k.kind, k.colour, k.x1, k.y1, k.x2, k.y2, k.text);
        }
    };
    static Key keyOf(const Op& op);

    void plot(int x, int y, QRgb colour);
    QImage m_image;
    std::vector<Op> m_ops;
    QHash<Key, size_t> m_live; // key of a live op -> its place
    int m_dead = 0;
};
