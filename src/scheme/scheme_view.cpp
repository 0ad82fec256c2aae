// The scheme as drawn and as the routines see it (SchemePort): the picture, chamber texts, result
// cells, and the marks drawn over sections and chambers.
#include "scheme/scheme_view.h"

#include "geometry/string_grid.h"
#include "routines/control_names.h"
#include "scheme/result_grids.h"

#include <QLineEdit>
#include <QPainter>

// Maps a seal and index, or a chamber field's name, to a control, then reads its text or paints
// marks around it. Mark positions are offsets from the field's own geometry, so they follow
// wherever the field was placed. Marks go into m_canvas, and m_picture->update() then schedules a
// repaint in which paintEvent shows the canvas. A name or index that finds nothing gives an empty
// result or leaves the drawing alone. The marking methods use m_picture unchecked once a field is
// found, so it must be set before fields are registered.
StringGrid* SchemeView::grid(Seal seal, int gridIndex) const {
    const auto& grids = seal == Seal::Front ? FrontGrids : BackGrids;
    if (gridIndex < 0 || gridIndex >= int(grids.size())) return nullptr;
    // The cast is unchecked: whatever fills these lists must put only StringGrid objects in them.
    return static_cast<StringGrid*>(grids[gridIndex]);
}

int SchemeView::gridColumnCount(Seal seal, int gridIndex) const {
    const StringGrid* g = grid(seal, gridIndex);
    return g ? g->columnCount() : 0;
}

QString SchemeView::cellText(Seal seal, int gridIndex, int column, int row) const {
    StringGrid* g = grid(seal, gridIndex);
    return g ? g->cell(column, row) : QString();
}

void SchemeView::setCellText(Seal seal, int gridIndex, int column, int row, const QString& text) {
    if (StringGrid* g = grid(seal, gridIndex)) g->setCell(column, row, text);
}

// Both arrows sit 30 px above the field's top, at mirrored offsets for the two seals. For a front
// field at (200, 300), Right is anchored at (230, 270) and Left at (270, 270); any other mark
// whitens x 230 to 271, y 265 to 280, which covers both anchors.
void SchemeView::markSection(Seal seal, const QString& chamberField, FlowMark mark) {
    const QLineEdit* field = this->chamberField(chamberField);
    if (!field) return;
    const int L = field->x(), T = field->y();
    if (seal == Seal::Front) {
        if (mark == FlowMark::Right)
            DrawArrowRight(L + 30, T - 30);
        else if (mark == FlowMark::Left)
            DrawArrowLeft(L + 70, T - 30);
        else {
            m_canvas.brushColor = Qt::white;
            m_canvas.fillRect(L + 30, T - 35, L + 71, T - 20);
        }
    } else {
        if (mark == FlowMark::Left)
            DrawArrowLeft(L, T - 30);
        else if (mark == FlowMark::Right)
            DrawArrowRight(L - 40, T - 30);
        else {
            m_canvas.brushColor = Qt::white;
            m_canvas.fillRect(L - 39, T - 35, L + 10, T - 20);
        }
    }
    m_picture->update();
}

// Any mark but Down draws the up arrow; removing one is left to clearChamberMark.
void SchemeView::markChamber(const QString& chamberField, ChamberMark mark) {
    const QLineEdit* field = this->chamberField(chamberField);
    if (!field) return;
    const int x = field->x() + field->width() / 2, y = field->y();
    if (mark == ChamberMark::Down)
        DrawArrowDown(x, y - 75);
    else
        DrawArrowUp(x, y - 60);
    m_picture->update();
}

void SchemeView::clearChamberMark(const QString& chamberField) {
    const QLineEdit* field = this->chamberField(chamberField);
    if (!field) return;
    const int x = field->x() + field->width() / 2, y = field->y();
    // Where either arrow is drawn (from y - 75 to y - 60).
    m_canvas.brushColor = Qt::white;
    m_canvas.fillRect(x - 5, y - 75, x + 6, y - 59);
    m_picture->update();
}

QRect SchemeView::chokedMarkRect(Seal seal, const QString& chamberField) const {
    const QLineEdit* field = this->chamberField(chamberField);
    if (!field) return {};
    const int L = field->x(), T = field->y();
    // Between the casing line (T - 49) and the arrow's box (from T - 35), across the section.
    const int left = seal == Seal::Front ? L + 36 : L - 44;
    // QRect built from two points includes both corners, so the box is 39 by 12 px. A front field
    // at (100, 200) gives x 136 to 174 and y 152 to 163.
    return QRect(QPoint(left, T - 48), QPoint(left + 38, T - 37));
}

void SchemeView::markChoked(Seal seal, const QString& chamberField, bool choked) {
    const QRect r = chokedMarkRect(seal, chamberField);
    // An unknown field yields a null rectangle, which counts as empty.
    if (r.isEmpty()) return;
    // Whitening first lets a repeated call replace the text instead of drawing over it, and is all
    // that unmarking needs.
    m_canvas.brushColor = Qt::white;
    m_canvas.fillRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    if (choked)
        m_canvas.text(r.left(), r.top(), r.right() + 1, r.bottom() + 1, QStringLiteral("кр"), Qt::red);
    m_picture->update();
}

SchemePicture::SchemePicture(Canvas& canvas, QWidget* parent) : QWidget(parent), m_canvas(canvas) {
    setObjectName(QStringLiteral("Image1"));
    setAutoFillBackground(false);
}

void SchemePicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // On a scaled display the drawing is replayed through the painter, since enlarging the stored
    // image would blur it.
    if (devicePixelRatioF() > 1) {
        painter.setRenderHint(QPainter::Antialiasing);
        m_canvas.replay(painter);
    } else {
        painter.drawImage(0, 0, m_canvas.image());
    }
    // Runs last so it lies on top; the test matters because calling an empty std::function throws.
    if (overlay) overlay(painter);
}

// An unknown name and a blank field both give an empty string.
QString SchemeView::fieldText(const QString& name) const {
    const QLineEdit* field = chamberField(name);
    return field ? field->text() : QString();
}

std::optional<std::pair<Group, int>> SchemeView::chamberOf(const QLineEdit* field) const {
    // The pointer serves only as a key and is not dereferenced, so a foreign line edit is harmless
    // here.
    const auto place = m_chamberOfField.constFind(field);
    if (place == m_chamberOfField.constEnd()) return std::nullopt;
    return *place;
}

QLineEdit* SchemeView::chamberField(const QString& name) const {
    // QHash::value returns null for a missing name without inserting it.
    return m_chamberFields.value(name);
}

QPoint SchemeView::chamberPipePoint(Group group, int chamber) const {
    const QLineEdit* field = chamberField(controlName(group, ControlKind::Field, chamber));
    if (!field) return {};
    // The field sits 10 px above the bottom of the lower profile (Yg + 100); the upper box's top
    // is at Yg - 20.
    const QRect r = field->geometry();
    // bottom() is the last pixel row inside, hence the + 1. With y 270 and height 20: 289 + 1 + 10
    // = 300 = Yg + 100, and 300 - 120 = 180 = Yg - 20.
    return {r.center().x(), r.bottom() + 1 + 10 - 120};
}
