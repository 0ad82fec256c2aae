/*
 * Draws lines, fills and text into an RGB32 image and records each operation beside it, so that
 * replay can repeat the picture at a finer scale. The drawing calls pass through record, which
 * drops what a later operation covers or repeats, and set the image themselves. Image and record
 * must stay in step: resize clears both, and has to come before drawing, since a null image takes
 * no pixels. The order of the recorded operations is the painting order.
 */
#include "scheme/canvas.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

void Canvas::resize(int width, int height) {
    // At least 1 by 1, as a QImage of zero size is null. RGB32 is the layout plot and drawnRect
    // rely on when they treat a scan line as QRgb values.
    m_image = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    m_image.fill(Qt::white);
    m_ops.clear();
    m_live.clear();
    m_dead = 0;
}

// Everything but `dead` counts. A line drawn the other way has another key, and rightly so, since
// it leaves out the opposite end point.
Canvas::Key Canvas::keyOf(const Op& op) {
    return {int(op.kind),    op.colour,        op.area.left(), op.area.top(),
            op.area.right(), op.area.bottom(), op.text};
}

void Canvas::record(Op op) {
    // A line's area keeps its direction and may have negative width or height, so it is normalised
    // before the containment test.
    const auto bounds = [](const Op& o) { return o.kind == Op::Line ? o.area.normalized() : o.area; };
    // The operation stays in its place, marked dead, so the indices held in m_live remain valid.
    // Its key goes at once, which keeps it from being counted dead twice.
    auto kill = [&](size_t i) {
        m_live.remove(keyOf(m_ops[i]));
        m_ops[i].dead = true;
        ++m_dead;
    };
    // Only what lies wholly inside the fill is dropped; a partly covered operation stays and is
    // painted over on replay.
    if (op.kind == Op::Fill)
        for (size_t i = 0; i < m_ops.size(); ++i)
            if (!m_ops[i].dead && op.area.contains(bounds(m_ops[i]))) kill(i);
    const Key key = keyOf(op);
    // The repeated operation goes to the end instead of keeping its old place, because it now lies
    // over whatever was drawn in between.
    if (const auto it = m_live.constFind(key); it != m_live.constEnd()) kill(*it);
    m_live.insert(key, m_ops.size());
    m_ops.push_back(std::move(op));
    // Compacts only when more than half the list is dead, so the cost is spread over many calls:
    // 300 dead of 500 are removed, 300 of 700 wait.
    if (m_dead > 256 && m_dead * 2 > int(m_ops.size())) {
        std::vector<Op> live;
        live.reserve(m_ops.size() - m_dead);
        m_live.clear();
        for (Op& o : m_ops)
            if (!o.dead) {
                // The key is taken before the move below empties the text, and live.size() is the
                // place the operation is about to get.
                m_live.insert(keyOf(o), live.size());
                live.push_back(std::move(o));
            }
        m_ops = std::move(live);
        m_dead = 0;
    }
}

QRect Canvas::drawnRect() const {
    // The limits start inside out, so the first coloured pixel sets all four; `right` still at -1
    // means an all-white picture, which gives a null rectangle.
    int left = m_image.width(), top = m_image.height(), right = -1, bottom = -1;
    for (int y = 0; y < m_image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(m_image.constScanLine(y));
        for (int x = 0; x < m_image.width(); ++x)
            if ((line[x] & 0xffffff) != 0xffffff) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

void Canvas::replay(QPainter& painter) const {
    painter.save();
    painter.fillRect(QRect(QPoint(0, 0), m_image.size()), Qt::white);
    for (const Op& op : m_ops) {
        if (op.dead) continue;
        switch (op.kind) {
        case Op::Line:
            // Through the middle of the canvas pixels the line sets.
            painter.setPen(QPen(QColor(op.colour), 1));
            painter.drawLine(QPointF(op.area.topLeft()) + QPointF(0.5, 0.5),
                             QPointF(op.area.bottomRight()) + QPointF(0.5, 0.5));
            break;
        case Op::Fill:
            painter.fillRect(op.area, QColor(op.colour));
            break;
        case Op::Text: {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(op.area.height() - 1);
            font.setBold(true);
            painter.setFont(font);
            painter.setPen(QColor(op.colour));
            painter.drawText(op.area, Qt::AlignCenter, op.text);
            break;
        }
        }
    }
    painter.restore();
}

// Pixels outside the image are dropped here, so callers need not clip.
void Canvas::plot(int x, int y, QRgb colour) {
    if (x >= 0 && y >= 0 && x < m_image.width() && y < m_image.height())
        reinterpret_cast<QRgb*>(m_image.scanLine(y))[x] = colour;
}

void Canvas::lineTo(int x, int y) {
    // Bresenham from the pen position, the end point left out.
    const QRgb colour = penColor.rgb();
    int x0 = penPos.x(), y0 = penPos.y();
    // A line of no length sets no pixel and is not recorded either.
    if (x0 != x || y0 != y) record({Op::Line, colour, QRect(QPoint(x0, y0), QPoint(x, y)), {}});
    const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
    const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
    int err = dx + dy;
    while (x0 != x || y0 != y) {
        plot(x0, y0, colour);
        // Both tests use the same e2, so one pass may step in x and y together. From (0, 0) to (3,
        // 1) the pixels are (0, 0), (1, 0) and (2, 1).
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    // The pen rests on the unpainted end point, which the next lineTo paints as its start.
    penPos = QPoint(x, y);
}

// The corners may come in any order. From (2, 2) to (5, 4) it sets x 2 to 4 and y 2 to 3; the
// record needs the -1 because QRect's corner points are inclusive.
void Canvas::fillRect(int x1, int y1, int x2, int y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const QRgb colour = brushColor.rgb();
    if (x1 < x2 && y1 < y2) record({Op::Fill, colour, QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)), {}});
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            plot(x, y, colour);
}

// Uses the colour passed in, not the pen's. Unlike fillRect it does not swap corners, so the first
// must be the upper left.
void Canvas::text(int x1, int y1, int x2, int y2, const QString& text, const QColor& colour) {
    record({Op::Text, colour.rgb(), QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)), text});
    QPainter painter(&m_image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(y2 - y1 - 2);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)), Qt::AlignCenter, text);
}
