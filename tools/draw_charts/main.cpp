// Draws the two reference charts that the program shows (µy and ky) into PNG files:
//   draw_charts OUTPUT_DIR   writes uy.png (464 x 627) and ky.png (512 x 693)
// Run once; the pictures are committed under src/geometry/charts and compiled in as resources.
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>

namespace {
// Maps chart values to image pixels by straight proportion, with no clamping, so values outside
// the ranges land outside plot. x1 must differ from x0, and y1 from y0, because both differences
// are divisors.
struct Axes {
    QRectF plot;           // pixels
    double x0, x1, y0, y1; // values
    // Pixel y grows downwards, so the value y is measured up from the bottom edge. With the axes
    // of drawUy, (0, 0.65) gives pixel (58, 582) and (7, 1.0) gives (450, 40).
    QPointF map(double x, double y) const {
        return {plot.left() + (x - x0) / (x1 - x0) * plot.width(),
                plot.bottom() - (y - y0) / (y1 - y0) * plot.height()};
    }
};

// Fixed notation leaves at most one point to turn into a comma: 0.65 with two places becomes
// "0,65".
QString decimal(double v, int places) {
    return QString::number(v, 'f', places).replace('.', ',');
}

// Samples f at 201 evenly spaced points, both ends included, and strokes them as one polyline. f
// must be defined over the whole interval. The pen and brush set here stay on the painter
// afterwards.
void drawCurve(QPainter& p, const Axes& a, const std::function<double(double)>& f, double from, double to,
               const QColor& colour, double width = 2.2) {
    QPainterPath path;
    const int steps = 200;
    for (int i = 0; i <= steps; ++i) {
        const double x = from + (to - from) * i / steps;
        const QPointF pt = a.map(x, f(x));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// A curve falling smoothly from (x0, y0) to (x1, y1), steeper at the start.
std::function<double(double)> falling(double x0, double y0, double x1, double y1, double bend = 1.6) {
    return [=](double x) {
        const double t = (x - x0) / (x1 - x0);
        return y0 + (y1 - y0) * (1 - std::pow(1 - t, bend));
    };
}

void hatch(QPainter& p, const QRectF& r) {
    p.save();
    p.setClipRect(r);
    p.setPen(QPen(Qt::black, 0.8));
    // The 45-degree strokes start one height left of the rectangle, otherwise its upper left
    // corner would stay bare. The clip trims what sticks out.
    for (double x = r.left() - r.height(); x < r.right(); x += 4)
        p.drawLine(QPointF(x, r.bottom()), QPointF(x + r.height(), r.top()));
    p.restore();
}

void hatchPath(QPainter& p, const QPainterPath& path) {
    p.save();
    p.setClipPath(path);
    const QRectF r = path.boundingRect();
    p.setPen(QPen(Qt::black, 0.8));
    for (double x = r.left() - r.height(); x < r.right(); x += 4)
        p.drawLine(QPointF(x, r.bottom()), QPointF(x + r.height(), r.top()));
    // The clip has to go before the outline is drawn, since a stroke is centred on its path and
    // the clip would cut off its outer half.
    p.restore();
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// One fin-tip sketch: a hatched fin of the given shape over the hatched shaft surface.
void finSketch(QPainter& p, const QPointF& origin, int number, const QColor& colour) {
    const double w = 14, h = 34, gap = 8; // fin tip width, fin height above the tip, clearance
    // For the origin (200, 50) the tip spans x 219 to 233 at y 92, the fin starts at y 58 and the
    // shaft surface lies at y 100.
    const double cx = origin.x() + 26, tipY = origin.y() + h + 8;
    const double l = cx - w / 2, r = cx + w / 2, top = origin.y() + 8;
    QPainterPath fin;
    switch (number) {
    case 1: // one side straight, the other slanted
        fin.moveTo(l - 8, top);
        fin.lineTo(r, top);
        fin.lineTo(r, tipY);
        fin.lineTo(l, tipY);
        fin.closeSubpath();
        break;
    case 2: // the mirror of 1
        fin.moveTo(l, top);
        fin.lineTo(r + 8, top);
        fin.lineTo(r, tipY);
        fin.lineTo(l, tipY);
        fin.closeSubpath();
        break;
    case 3: // one bevelled corner
        fin.moveTo(l, top);
        fin.lineTo(r, top);
        fin.lineTo(r, tipY - 5);
        fin.lineTo(r - 5, tipY);
        fin.lineTo(l, tipY);
        fin.closeSubpath();
        break;
    case 4: // rounded corners
        // The rectangle starts 6 pixels higher than the other fins, and its upper corners are
        // rounded as well.
        fin.addRoundedRect(QRectF(l, top - 6, w, tipY - top + 6), 4, 4);
        break;
    case 5: // fully rounded tip
        fin.moveTo(l, top);
        fin.lineTo(r, top);
        fin.lineTo(r, tipY - w / 2);
        // Qt counts angles anticlockwise from three o'clock, so a sweep of -180 runs from the
        // right side through the bottom to the left. The arc begins exactly where the previous
        // line ended, at half a tip width above tipY.
        fin.arcTo(QRectF(l, tipY - w, w, w), 0, -180);
        fin.closeSubpath();
        break;
    case 6: // tapered on both sides
        fin.moveTo(l - 7, top);
        fin.lineTo(r + 7, top);
        fin.lineTo(r, tipY);
        fin.lineTo(l, tipY);
        fin.closeSubpath();
        break;
    default: // plain rectangle
        fin.addRect(QRectF(l, top, w, tipY - top));
        break;
    }
    hatchPath(p, fin);
    const QRectF shaft(origin.x(), tipY + gap, 52, 7);
    hatch(p, shaft);
    p.setPen(QPen(Qt::black, 1.2));
    p.drawLine(shaft.topLeft(), shaft.topRight());
    // Δ: the width of the tip.
    p.setPen(QPen(Qt::black, 0.8));
    // Two pixels below the tip, so that the fin's outline does not cover the line.
    p.drawLine(QPointF(l, tipY + 2), QPointF(r, tipY + 2));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(10);
    p.setFont(f);
    p.drawText(QPointF(l - 11, tipY + 5), QStringLiteral("Δ"));
    // The clearance is marked on the plain fin alone; the other sketches show just the tip width.
    if (number == 7) {
        p.drawLine(QPointF(r + 6, tipY), QPointF(r + 6, tipY + gap));
        p.drawText(QPointF(r + 9, tipY + gap - 1), QStringLiteral("δ"));
    }
    QFont n(QStringLiteral("DejaVu Sans"));
    n.setPixelSize(12);
    n.setBold(true);
    p.setFont(n);
    p.setPen(colour);
    // The number and colour match those of a curve, which is what ties a sketch to its curve.
    p.drawText(QPointF(origin.x() - 2, origin.y() + 14), QString::number(number));
}

void axisLabels(QPainter& p, const Axes& a, double xStep, int xPlaces, double yStep, int yPlaces) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(Qt::black);
    // Repeated adding of a step such as 0.05 gathers rounding error, and the small tolerance keeps
    // the last label from being lost. Steps must be positive or the loops would not end.
    for (double x = a.x0; x <= a.x1 + 1e-9; x += xStep) {
        const QPointF pt = a.map(x, a.y0);
        p.drawText(QRectF(pt.x() - 20, pt.y() + 4, 40, 14), Qt::AlignCenter, decimal(x, xPlaces));
    }
    for (double y = a.y0; y <= a.y1 + 1e-9; y += yStep) {
        const QPointF pt = a.map(a.x0, y);
        p.drawText(QRectF(pt.x() - 42, pt.y() - 7, 36, 14), Qt::AlignRight | Qt::AlignVCenter,
                   decimal(y, yPlaces));
    }
}

// An axis title in italics: main text, an optional subscript, optional text after it.
void axisTitle(QPainter& p, const QPointF& at, int size, const QString& main, const QString& sub = {},
               const QString& tail = {}) {
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setPixelSize(size);
    f.setItalic(true);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(at, main);
    // Each part is placed by the width of the text before it, measured in that text's own font. An
    // empty subscript has no width, so the tail would then follow the main text directly.
    const double w = QFontMetricsF(f).horizontalAdvance(main);
    QFont small = f;
    // Integer arithmetic: size 18 gives a subscript of 12 pixels lowered by 5, size 17 gives 11
    // lowered by 4.
    small.setPixelSize(size * 2 / 3);
    p.setFont(small);
    p.drawText(at + QPointF(w, size * 5 / 18), sub);
    p.setFont(f);
    p.drawText(at + QPointF(w + QFontMetricsF(small).horizontalAdvance(sub), 0), tail);
}

QImage drawUy() {
    QImage img(464, 627, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so it must be filled before anything is drawn.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const Axes a{QRectF(58, 40, 392, 542), 0, 7, 0.65, 1.0};
    struct Curve {
        int n;
        QColor colour;
        double x0, y0, x1, y1;
    };
    // Each y0 is the curve's highest value, which the grid calculation below relies on. Curve 7 is
    // drawn separately because it ends in a level stretch.
    const Curve curves[] = {
        {1, QColor(220, 0, 0), 1.0, 0.74, 3.3, 0.685},    {2, QColor(0, 0, 230), 0.7, 0.81, 3.3, 0.74},
        {3, QColor(0, 150, 0), 0.3, 0.80, 1.2, 0.74},     {4, QColor(0, 170, 230), 0.2, 0.99, 1.2, 0.95},
        {5, QColor(230, 200, 0), 0.2, 0.985, 1.2, 0.955}, {6, QColor(150, 0, 200), 0.7, 0.805, 3.3, 0.745}};
    // The grid lies only under the curves, in steps: each column up to its highest curve.
    auto highest = [&](double x) {
        double top = 0.68;
        for (const Curve& c : curves)
            if (x >= c.x0 - 0.5 && x <= c.x1 + 0.5) top = std::max(top, c.y0);
        if (x <= 4.5) top = std::max(top, 0.79);
        return std::ceil(top / 0.05 - 1e-9) * 0.05;
    };
    p.setPen(QPen(QColor(150, 150, 150), 0.8));
    for (int col = 0; col < 7; ++col) {
        const double top = highest(col + 0.5);
        for (double y = 0.65; y <= top + 1e-9; y += 0.05)
            p.drawLine(a.map(col, y), a.map(col + 1, y));
        // A vertical line borders two columns and must reach the top of the taller one.
        p.drawLine(a.map(col, 0.65), a.map(col, std::max(top, highest(col - 0.5))));
    }
    p.drawLine(a.map(7, 0.65), a.map(7, highest(6.5)));
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(a.map(0, 0.65), a.map(7, 0.65));
    p.drawLine(a.map(0, 0.65), a.map(0, 1.0));
    axisLabels(p, a, 1, 0, 0.05, 2);

    for (const Curve& c : curves)
        drawCurve(p, a, falling(c.x0, c.y0, c.x1, c.y1), c.x0, c.x1, c.colour);
    // The falling part is flat on reaching x = 4, so it joins the level 0.68 without a kink. It
    // must not be evaluated past 4.
    auto seven = [](double x) { return x < 4 ? falling(0.3, 0.79, 4, 0.68, 1.8)(x) : 0.68; };
    drawCurve(p, a, seven, 0.3, 7, Qt::black);
    // Numbers at the start of each curve.
    QFont nf(QStringLiteral("DejaVu Sans"));
    nf.setPixelSize(12);
    nf.setBold(true);
    p.setFont(nf);
    // In the order of curves. Curves 4 and 5, like 2 and 6, start less than 8 pixels apart, so
    // their numbers are pushed away from each other.
    const QPointF offsets[] = {{-12, 4}, {-12, -4}, {-12, 0}, {-12, 0}, {-12, 12}, {-12, 10}};
    for (int i = 0; i < 6; ++i) {
        const Curve& c = curves[i];
        p.setPen(c.colour);
        p.drawText(a.map(c.x0, c.y0) + offsets[i], QString::number(c.n));
    }
    p.setPen(Qt::black);
    p.drawText(a.map(5.5, 0.68) + QPointF(0, -6), QStringLiteral("7"));

    const QColor colours[7] = {curves[0].colour, curves[1].colour, curves[2].colour, curves[3].colour,
                               curves[4].colour, curves[5].colour, Qt::black};
    for (int i = 0; i < 7; ++i) {
        // Four sketches in the first row and three in the second, all above the grid, which
        // reaches no higher than 0.85 from column 2 on.
        const int row = i / 4, col = i % 4;
        finSketch(p, QPointF(200 + col * 62, 50 + row * 84), i + 1, colours[i]);
    }
    axisTitle(p, QPointF(14, 18), 18, QStringLiteral("μ"), QStringLiteral("y"));
    axisTitle(p, QPointF(400, 618), 17, QStringLiteral("δ/Δ"));
    return img;
}

QImage drawKy() {
    QImage img(512, 693, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The top value 2.6 is where the curve for infinite Z ends: 1 + 16 * 0.1.
    const Axes a{QRectF(62, 30, 372, 612), 0, 0.1, 1.0, 2.6};
    p.setPen(QPen(QColor(150, 150, 150), 0.8));
    for (double x = 0; x <= 0.1 + 1e-9; x += 0.02)
        p.drawLine(a.map(x, 1.0), a.map(x, 2.6));
    for (double y = 1.0; y <= 2.6 + 1e-9; y += 0.2)
        p.drawLine(a.map(0, y), a.map(0.1, y));
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(a.map(0, 1.0), a.map(0.1, 1.0));
    p.drawLine(a.map(0, 1.0), a.map(0, 2.6));
    axisLabels(p, a, 0.02, 2, 0.2, 1);

    // ky = sqrt(Z / (Z - (Z - 1) kappa)), kappa = 1 - 1 / (1 + 16 r)^2; Z = infinity gives 1 + 16 r.
    QFont lf(QStringLiteral("DejaVu Sans"));
    lf.setPixelSize(13);
    lf.setBold(true);
    // 0 stands for infinity. The other values go from the highest curve to the lowest.
    const double fins[] = {0, 20, 10, 6, 4, 3, 2};
    for (double z : fins) {
        // Every curve starts at 1, as kappa is 0 at r = 0. For z = 4 and r = 0.1, kappa is about
        // 0.852 and the result about 1.66.
        auto ky = [z](double r) {
            if (z == 0) return 1 + 16 * r;
            const double kappa = 1 - 1 / std::pow(1 + 16 * r, 2);
            return std::sqrt(z / (z - (z - 1) * kappa));
        };
        drawCurve(p, a, ky, 0, 0.1, QColor(0, 0, 220), 2.0);
        p.setFont(lf);
        p.setPen(QColor(220, 0, 0));
        const QString label = z == 0 ? QStringLiteral("Z=∞") : QStringLiteral("Z=%1").arg(z);
        p.drawText(a.map(0.1, ky(0.1)) + QPointF(6, 5), label);
    }
    p.setFont(lf);
    p.setPen(QColor(220, 0, 0));
    // With Z = 1 the formula is 1 everywhere, which coincides with the bottom axis, so a label is
    // enough.
    p.drawText(a.map(0.1, 1.0) + QPointF(6, 5), QStringLiteral("Z=1"));
    axisTitle(p, QPointF(16, 24), 18, QStringLiteral("k"), QStringLiteral("y"));
    axisTitle(p, QPointF(440, 684), 17, QStringLiteral("δ"), QStringLiteral("y"), QStringLiteral("/s"));
    return img;
}
} // namespace

int main(int argc, char* argv[]) {
    // Must exist before the drawing starts, because Qt needs the application object for fonts and
    // text measuring.
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    // If saving the first picture fails, the second is neither drawn nor saved and the exit code
    // is 1. Without an argument the current directory is used.
    const bool ok = drawUy().save(out.filePath(QStringLiteral("uy.png"))) &&
                    drawKy().save(out.filePath(QStringLiteral("ky.png")));
    return ok ? 0 : 1;
}
