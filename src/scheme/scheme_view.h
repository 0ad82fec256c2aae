#pragma once
// The scheme as drawn: one row per cylinder group with its body, its seals' section buttons,
// chamber fields and result grids on the canvas, the marks a run leaves, and the interface the
// routines write through. It holds no project and knows no document: what the engineer does with a
// button or a field goes to the window's handlers below.
#include "model/turbine.h"
#include "routines/scheme_port.h"
#include "scheme/canvas.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class StringGrid;

// The picture of the scheme: the canvas at its own size, white beyond it. The scheme's controls
// are its children, so control positions and canvas coordinates are the same numbers.
class SchemePicture : public QWidget {
    Q_OBJECT
public:
    SchemePicture(Canvas& canvas, QWidget* parent);
    // Drawn over the canvas: what changes without the scheme being built again (the headers).
    std::function<void(QPainter&)> overlay;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Canvas& m_canvas;
};

class SchemeView : public QWidget, public SchemePort {
    Q_OBJECT
public:
    explicit SchemeView(QWidget* parent = nullptr) : QWidget(parent) {}

    bool isBuilt() const { return m_built; }
    // Draws the present groups of Turbine, once, into the picture.
    void BuildScheme();

    // What the engineer does on the scheme, for the window to act on.
    virtual void OnInsideBtnClick(QPushButton* sender) = 0; // a group's body
    virtual void OnBtnClick(QPushButton* sender) = 0;       // a section's button

    // Drawing primitives on the scheme's canvas.
    void DrawArrowDown(int X, int Y);
    void DrawArrowUp(int X, int Y);
    void DrawArrowRight(int X, int Y);
    void DrawArrowLeft(int X, int Y);
    QPushButton* DrawOneFlowCylinder(int X, int Y);
    QPushButton* DrawTwoFlowCylinder(int X, int Y);
    QPushButton* DrawLoopCylinder(int X, int Y);

    Canvas& canvas() { return m_canvas; }
    SchemePicture* picture() const { return m_picture; }
    // Where a pipe meets a chamber: the middle of the top of its upper box.
    QPoint chamberPipePoint(Group group, int chamber) const;

    // SchemePort
    QString fieldText(const QString& name) const override;
    int gridColumnCount(Seal seal, int gridIndex) const override;
    QString cellText(Seal seal, int gridIndex, int column, int row) const override;
    void setCellText(Seal seal, int gridIndex, int column, int row, const QString& text) override;
    void markSection(Seal seal, const QString& chamberField, FlowMark mark) override;
    void markChamber(const QString& chamberField, ChamberMark mark) override;
    // A closed chamber of a gland system: no arrow over it.
    void clearChamberMark(const QString& chamberField);
    void markChoked(Seal seal, const QString& chamberField, bool choked) override;
    // The place of a section's choked mark: the free steam path above its arrow.
    QRect chokedMarkRect(Seal seal, const QString& chamberField) const;
    // A chamber field by its name, without searching the window's children; null when none.
    QLineEdit* chamberField(const QString& name) const;

protected:
    // A chamber field was typed into, or left (Enter too).
    virtual void chamberEdited() = 0;
    virtual void chamberLeft() = 0;
    // The field's own menu, before it is shown: what the window adds for the chamber.
    virtual void extendChamberMenu(QMenu& menu, Group group, int chamber) = 0;
    // The chamber a field stands for, or nothing for another line edit.
    std::optional<std::pair<Group, int>> chamberOf(const QLineEdit* field) const;
    const QHash<const QLineEdit*, std::pair<Group, int>>& chamberFields() const { return m_chamberOfField; }
    QList<QLineEdit*> chamberFieldList() const { return m_chamberFields.values(); }
    StringGrid* grid(Seal seal, int gridIndex) const;

    Canvas m_canvas;
    SchemePicture* m_picture = nullptr;
    bool m_built = false;

private:
    QPushButton* createGroupButton(int X, int Y);
    // A row's controls: the group's body, a section's button, a chamber's field.
    QPushButton* createGroupBody(Group group, const TCylinder* cylinder, int Xc, int Yg);
    void createSectionButton(Group group, int n, int F, int left, int Yg);
    void createChamberField(Group group, int n, int F, int left, int Yg);
    StringGrid* createResultGrid(int left, int top, int chambers);
    static void nameResultGrid(QTableWidget* grid, Group group, Seal seal, int frontCount, int sealCount);
    void buildRow(int position, int Xc);
    int centreX() const;

    QHash<QString, QLineEdit*> m_chamberFields;
    QHash<const QLineEdit*, std::pair<Group, int>> m_chamberOfField;
};
