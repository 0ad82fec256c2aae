/*
 * Lays out the scheme for the present groups, one row each. BuildScheme sizes the grid lists and
 * the canvas, then buildRow draws a cylinder with its front seal to the left and its back seal to
 * the right, and places buttons, chamber fields and result grids over the drawing. Widgets and
 * lines share one set of coordinates, measured from Xc and the row's top. Chamber fields are also
 * entered in two lookups, by name and by field, and pass edits on to chamberEdited and
 * chamberLeft.
 */
#include "calc/chamber_state.h"
#include "geometry/geometry_panel.h"
#include "geometry/string_grid.h"
#include "model/turbine.h"
#include "routines/control_names.h"
#include "scheme/result_grids.h"
#include "scheme/scheme_view.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

std::vector<QTableWidget*> FrontGrids, BackGrids;

namespace {
constexpr int kButtonHeight = 25;
constexpr int kFieldHeight = 21;
constexpr int kRowPitch = 210;

// Positions count from 1, which gives 50, 260, 470.
int rowTop(int position) {
    return 50 + kRowPitch * (position - 1);
}
} // namespace

int SchemeView::centreX() const {
    int Xc = frameGeometry().width() / 2;
    // Only when a front seal would reach past the left edge: move right just enough.
    int leftmost = 0;
    for (Group g : presentGroups(Turbine.get())) {
        const int F = frontCount(groupCylinder(Turbine.get(), g));
        if (F >= 1) leftmost = std::min(leftmost, Xc - 80 * F - 40);
    }
    // With Xc = 300 and four front chambers the grid would start at 300 - 320 - 40 = -60, so 360
    // is returned and the grid starts at 0.
    return Xc - leftmost;
}

StringGrid* SchemeView::createResultGrid(int left, int top, int chambers) {
    auto* grid = new StringGrid(m_picture);
    grid->move(left, top);
    grid->setRowCount(2);
    // One title column, then a column for each section and each chamber. Three chambers give 7
    // columns in a grid 300 wide: 40 for the titles, 240 for the data and 20 to spare.
    grid->setColumnCount(2 * chambers + 1);
    // The old grid's 39-pixel columns took 40 with their grid line; here the line is inside the
    // column. Column 0 gives up the frame's width, so every data column starts at the left edge
    // of its item's 40-pixel place.
    grid->horizontalHeader()->setDefaultSectionSize(40);
    grid->setColumnWidth(0, 40 - grid->frameWidth());
    grid->setFixedColumn(true);
    grid->setCell(0, 0, QStringLiteral("Z,шт."));
    grid->setCell(0, 1, QStringLiteral("G,кг/c"));
    grid->resize(80 * chambers + 60, 24 * 2 + 10);
    grid->setShowGrid(true);
    // Three significant digits must fit a column.
    QFont font = grid->font();
    font.setPixelSize(9);
    grid->setFont(font);
    grid->setTextElideMode(Qt::ElideNone);
    grid->show();
    return grid;
}

void SchemeView::nameResultGrid(QTableWidget* grid, Group group, Seal seal, int frontCount, int sealCount) {
    grid->setAccessibleName(gridTitle(group, seal));
    auto* g = static_cast<StringGrid*>(grid);
    for (int row = 0; row < g->rowCount(); ++row)
        for (int column = 0; column < g->columnCount(); ++column) {
            // The titles are stored on the items, and item() returns null for a cell that has
            // none, so empty cells get an item first.
            if (!g->item(row, column)) g->setCell(column, row, QString());
            const QString title = resultCellTitle(group, seal, column, row, frontCount, sealCount);
            g->item(row, column)->setData(Qt::AccessibleDescriptionRole, title);
            g->item(row, column)->setData(Qt::ToolTipRole, title);
        }
}

QPushButton* SchemeView::createGroupBody(Group group, const TCylinder* cylinder, int Xc, int Yg) {
    // Any class name but the two tested is drawn as a loop cylinder, so a new cylinder class needs
    // its own branch here.
    const std::string className = cylinder->ClassName();
    QPushButton* groupButton = className == "TOneFlowCylinder"   ? DrawOneFlowCylinder(Xc, Yg)
                               : className == "TTwoFlowCylinder" ? DrawTwoFlowCylinder(Xc, Yg)
                                                                 : DrawLoopCylinder(Xc, Yg);
    groupButton->setObjectName(controlName(group, ControlKind::Button));
    // The middle letter of the ЦCД caption is the Latin C, as the program always showed it.
    const QString captions[3] = {SingleCylinder ? QString() : QStringLiteral("ЦНД"),
                                 QStringLiteral("Ц"
                                                "C"
                                                "Д"),
                                 QStringLiteral("ЦВД")};
    // Indexed by the value of Group, so the captions must keep its order.
    groupButton->setText(captions[int(group)]);
    const QString groupButtonTitle = controlTitle(group, ControlKind::Button, -1, 0);
    groupButton->setAccessibleName(groupButtonTitle);
    groupButton->setToolTip(groupButtonTitle);
    return groupButton;
}

void SchemeView::createSectionButton(Group group, int n, int F, int left, int Yg) {
    auto* b = new QPushButton(m_picture);
    b->setObjectName(controlName(group, ControlKind::Button, n));
    const QString title = controlTitle(group, ControlKind::Button, n, F);
    b->setAccessibleName(title);
    b->setToolTip(title + QStringLiteral(": геометрия"));
    b->setGeometry(left + (40 - 30) / 2, Yg + 100 - kButtonHeight - 10, 30, kButtonHeight);
    connect(b, &QPushButton::clicked, this, [this, b] { OnBtnClick(b); });
    b->show();
}

void SchemeView::createChamberField(Group group, int n, int F, int left, int Yg) {
    auto* e = new QLineEdit(m_picture);
    e->setObjectName(controlName(group, ControlKind::Field, n));
    m_chamberFields.insert(e->objectName(), e);
    // The top comes to Yg + 69. The marks over the scheme are offset from this corner (the casing
    // line at Yg + 20 is their T - 49), so moving the field means changing those offsets too.
    e->setGeometry(left + (40 - 30) / 2, Yg + 100 - kFieldHeight - 10, 30, kFieldHeight);
    e->setText(QStringLiteral("0;0;0"));
    const QString title = controlTitle(group, ControlKind::Field, n, F);
    e->setAccessibleName(title);
    // The whole text and how the calculation will read it, kept up to date as it is typed.
    auto describe = [e, title] {
        e->setToolTip(
            QStringLiteral("%1: p;t;x\n«%2»\n%3").arg(title, e->text(), describeChamberText(e->text())));
    };
    // The text was set before the signal is connected, so the first tooltip is made by hand.
    describe();
    // textChanged also fires when code sets the text, which keeps the tooltip right; textEdited
    // fires only for the user's own changes, so filling the field from code does not reach
    // chamberEdited.
    connect(e, &QLineEdit::textChanged, e, describe);
    connect(e, &QLineEdit::textEdited, this, [this] { chamberEdited(); });
    // Leaving the field (or Enter) makes its text the document's: one edit to undo.
    m_chamberOfField.insert(e, {group, n});
    // editingFinished also comes on Enter while the field keeps the focus; the focus test then
    // leaves the cursor where it is.
    connect(e, &QLineEdit::editingFinished, this, [this, e] {
        chamberLeft();
        // A field too narrow for its text shows where the text starts, the pressure.
        if (!e->hasFocus()) e->setCursorPosition(0);
    });
    // Its menu also sets how the gland system pipes the chamber.
    e->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(e, &QLineEdit::customContextMenuRequested, this, [this, e, group, n](const QPoint& at) {
        // Qt hands ownership of this menu to the caller, and exec returns once it closes, hence
        // the delete at the end.
        QMenu* menu = e->createStandardContextMenu();
        extendChamberMenu(*menu, group, n);
        menu->exec(e->mapToGlobal(at));
        delete menu;
    });
    e->show();
}

void SchemeView::buildRow(int position, int Xc) {
    const Group group = presentGroups(Turbine.get())[position - 1];
    const TCylinder* cylinder = groupCylinder(Turbine.get(), group);
    const int Yg = rowTop(position);
    Canvas& c = m_canvas;
    createGroupBody(group, cylinder, Xc, Yg);
    const int F = frontCount(cylinder), B = backCount(cylinder);
    const auto makeButton = [&](int n, int left) { createSectionButton(group, n, F, left, Yg); };
    const auto makeField = [&](int n, int left) { createChamberField(group, n, F, left, Yg); };

    // Each step goes 80 pixels further left: a 40-pixel section, then a 40-pixel chamber. For i =
    // 2, button 1 is placed from Xc - 120 and field 1 from Xc - 160.
    for (int i = 1; i <= F; ++i) {
        const int a = Xc - 80 * (i - 1);
        c.line(a, Yg + 60, a - 40, Yg + 60);
        c.line(a - 40, Yg + 60, a - 40, Yg + 100);
        makeButton(i - 1, a - 40);
        c.line(a - 40, Yg + 100, a - 80, Yg + 100);
        makeField(i - 1, a - 80);
        c.line(a - 80, Yg + 100, a - 80, Yg + 60);
    }
    // The upper casing line: at Yg + 20 over a section, raised to Yg - 20 over a chamber.
    for (int i = 1; i <= F; ++i) {
        const int a = Xc - 80 * (i - 1);
        c.line(a, Yg + 20, a - 40, Yg + 20);
        c.line(a - 40, Yg + 20, a - 40, Yg - 20);
        c.line(a - 40, Yg - 20, a - 80, Yg - 20);
        c.line(a - 80, Yg - 20, a - 80, Yg + 20);
    }
    // A seal without chambers has no items and no grid.
    FrontGrids[position - 1] = F >= 1 ? createResultGrid(Xc - 80 * F - 40, Yg + 120, F) : nullptr;
    if (F >= 1) nameResultGrid(FrontGrids[position - 1], group, Seal::Front, F, F);

    for (int i = 1; i <= B; ++i) {
        const int b = Xc + 70 + 80 * (i - 1);
        c.line(b, Yg + 60, b + 40, Yg + 60);
        c.line(b + 40, Yg + 60, b + 40, Yg + 100);
        // The back seal carries on the front's numbering: with F = 3 its first section and chamber
        // are number 3. The max keeps a negative count from shifting them.
        makeButton(std::max(F, 0) + i - 1, b);
        c.line(b + 40, Yg + 100, b + 80, Yg + 100);
        makeField(std::max(F, 0) + i - 1, b + 40);
        c.line(b + 80, Yg + 100, b + 80, Yg + 60);
    }
    BackGrids[position - 1] = B >= 1 ? createResultGrid(Xc + 30, Yg + 120, B) : nullptr;
    if (B >= 1) nameResultGrid(BackGrids[position - 1], group, Seal::Back, F, B);
    for (int i = 1; i <= B; ++i) {
        const int b = Xc + 70 + 80 * (i - 1);
        c.line(b, Yg + 20, b + 40, Yg + 20);
        c.line(b + 40, Yg + 20, b + 40, Yg - 20);
        c.line(b + 40, Yg - 20, b + 80, Yg - 20);
        c.line(b + 80, Yg - 20, b + 80, Yg + 20);
    }
}

void SchemeView::BuildScheme() {
    const std::vector<Group> groups = presentGroups(Turbine.get());
    const int count = int(groups.size());
    // buildRow writes into these lists by index, so they need their full length first.
    FrontGrids.assign(count, nullptr);
    BackGrids.assign(count, nullptr);

    const int Xc = centreX();
    // The canvas reaches as far as the scheme does; the picture fills the rest with white.
    int width = 1, height = 1;
    for (int k = 1; k <= count; ++k) {
        const int B = backCount(groupCylinder(Turbine.get(), groups[k - 1]));
        // The result grid reaches furthest right: it starts at Xc + 30 and is 80 * B + 60 wide,
        // which gives the 90. The last 10 is margin.
        width = std::max(width, Xc + 90 + 80 * std::max(B, 0) + 10);
        // The grid starts 120 below the row's top and is 58 high, with 10 for margin; three rows
        // need 470 + 188 = 658.
        height = std::max(height, rowTop(k) + 120 + 58 + 10);
    }
    m_canvas.resize(width, height);
    m_canvas.penColor = Qt::black;
    m_canvas.brushColor = Qt::white;
    m_picture->setMinimumSize(width, height);

    for (int k = 1; k <= count; ++k)
        buildRow(k, Xc);
    m_built = true;
    m_picture->update();
}
