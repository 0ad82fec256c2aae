// The scheme window as the routines see it (SchemePort): chamber texts, result cells, and the
// marks drawn over sections and chambers.
#include "scheme/form2.h"

#include "calc/chamber_state.h"
#include "calc/geometry_rules.h"
#include "calc/messages.h"
#include "calc/number_text.h"
#include "calc/turbine_run.h"
#include "geometry/geometry_panel.h"
#include "geometry/inlet_panel.h"
#include "geometry/string_grid.h"
#include "geometry/virtual_keys.h"
#include "model/turbine.h"
#include "project/file_io.h"
#include "project/gland_output.h"
#include "project/project_file.h"
#include "project/settings.h"
#include "routines/control_names.h"
#include "routines/grid_layout.h"
#include "routines/group_run.h"
#include "scheme/cases_dialog.h"
#include "scheme/diagnosis_dialog.h"
#include "scheme/document.h"
#include "scheme/manual.h"
#include "scheme/message_list.h"
#include "scheme/properties_dialog.h"
#include "scheme/report.h"
#include "scheme/result_grids.h"
#include "scheme/study_dialog.h"
#include "scheme/tolerance_dialog.h"

#include <QActionGroup>
#include <QApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>
#include <utility>

// The entry can itself be null when the seal has no chambers, so callers test the returned
// pointer. The cast holds because buildRow stores only what createResultGrid makes, a StringGrid;
// another kind of table in these lists would still compile but break here.
StringGrid* Form2::grid(Seal seal, int gridIndex) const {
    const auto& grids = seal == Seal::Front ? FrontGrids : BackGrids;
    if (gridIndex < 0 || gridIndex >= int(grids.size())) return nullptr;
    return static_cast<StringGrid*>(grids[gridIndex]);
}

QString Form2::fieldText(const QString& name) const {
    const QLineEdit* field = chamberField(name);
    if (!field) return QString();
    // A field showing a solved state rounded stands for the state to every digit.
    const auto place = m_chamberOfField.constFind(field);
    // The strings must match in full. Once the engineer changes the text it differs from the
    // rounded form, and the field's own text is returned instead of the project's.
    if (place != m_chamberOfField.constEnd() && field->text() == shownText(place->first, place->second))
        return m_document->project().group(place->first).chamberText(place->second);
    return field->text();
}

int Form2::gridColumnCount(Seal seal, int gridIndex) const {
    const StringGrid* g = grid(seal, gridIndex);
    return g ? g->columnCount() : 0;
}

QString Form2::cellText(Seal seal, int gridIndex, int column, int row) const {
    StringGrid* g = grid(seal, gridIndex);
    return g ? g->cell(column, row) : QString();
}

void Form2::setCellText(Seal seal, int gridIndex, int column, int row, const QString& text) {
    if (StringGrid* g = grid(seal, gridIndex)) g->setCell(column, row, text);
}

void Form2::markSection(Seal seal, const QString& chamberField, FlowMark mark) {
    const QLineEdit* field = this->chamberField(chamberField);
    if (!field) return;
    // The field shares its coordinates with the lines drawn by buildRow, so its corner anchors the
    // marks. In a front seal the section lies right of the chamber field, from L + 35 to L + 75;
    // in a back seal it lies left, from L - 45 to L - 5.
    const int L = field->x(), T = field->y();
    if (seal == Seal::Front) {
        // A left arrow runs backwards from its start point, hence L + 70 against L + 30: both
        // directions take up the same 40 pixels.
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

void Form2::markChamber(const QString& chamberField, ChamberMark mark) {
    const QLineEdit* field = this->chamberField(chamberField);
    if (!field) return;
    // DrawArrowDown puts its tip 15 pixels below the start and DrawArrowUp 15 above, so starts 15
    // apart make both fill the same place.
    const int x = field->x() + field->width() / 2, y = field->y();
    if (mark == ChamberMark::Down)
        DrawArrowDown(x, y - 75);
    else
        DrawArrowUp(x, y - 60);
    m_picture->update();
}

void Form2::clearChamberMark(const QString& chamberField) {
    const QLineEdit* field = this->chamberField(chamberField);
    if (!field) return;
    const int x = field->x() + field->width() / 2, y = field->y();
    // Where either arrow is drawn (from y - 75 to y - 60).
    m_canvas.brushColor = Qt::white;
    m_canvas.fillRect(x - 5, y - 75, x + 6, y - 59);
    m_picture->update();
}

QRect Form2::chokedMarkRect(Seal seal, const QString& chamberField) const {
    const QLineEdit* field = this->chamberField(chamberField);
    if (!field) return {};
    const int L = field->x(), T = field->y();
    // Between the casing line (T - 49) and the arrow's box (from T - 35), across the section.
    const int left = seal == Seal::Front ? L + 36 : L - 44;
    // A QRect made from two points includes both, so this is 39 by 12 pixels. In front it covers L
    // + 36 to L + 74, just inside the section's edges at L + 35 and L + 75.
    return QRect(QPoint(left, T - 48), QPoint(left + 38, T - 37));
}

void Form2::markChoked(Seal seal, const QString& chamberField, bool choked) {
    const QRect r = chokedMarkRect(seal, chamberField);
    // A missing field gives a default QRect, which is empty, so nothing is drawn for it.
    if (r.isEmpty()) return;
    m_canvas.brushColor = Qt::white;
    // The old mark is wiped in both cases, so a repeated call does not draw over itself and false
    // alone removes it. The + 1 turns QRect's inclusive edges into the far bounds passed to the
    // canvas.
    m_canvas.fillRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    if (choked)
        m_canvas.text(r.left(), r.top(), r.right() + 1, r.bottom() + 1, QStringLiteral("кр"), Qt::red);
    m_picture->update();
}
