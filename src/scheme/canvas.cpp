#include "scheme/canvas.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

void Canvas::resize(int width, int height) {
    m_image = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    m_image.fill(Qt::white);
}

void Canvas::plot(int x, int y, QRgb colour) {
    if (x >= 0 && y >= 0 && x < m_image.width() && y < m_image.height())
        reinterpret_cast<QRgb*>(m_image.scanLine(y))[x] = colour;
}

void Canvas::lineTo(int x, int y) {
    // Bresenham from the pen position, the end point left out.
    const QRgb colour = penColor.rgb();
    int x0 = penPos.x(), y0 = penPos.y();
    const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
    const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
    int err = dx + dy;
    while (x0 != x || y0 != y) {
        plot(x0, y0, colour);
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
    penPos = QPoint(x, y);
}

void Canvas::fillRect(int x1, int y1, int x2, int y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const QRgb colour = brushColor.rgb();
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            plot(x, y, colour);
}

void Canvas::text(int x1, int y1, int x2, int y2, const QString& text, const QColor& colour) {
    QPainter painter(&m_image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(y2 - y1 - 2);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)), Qt::AlignCenter, text);
}
