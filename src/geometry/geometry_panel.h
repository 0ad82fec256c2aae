#pragma once
#include "model/turbine.h"

#include <QFrame>
#include <array>

class QDialog;
class QLabel;

// The carry-over coefficient of a straight-through labyrinth: ky = sqrt(Z / (Z - (Z - 1) kappa)),
// kappa = 1 - 1 / (1 + 16 delta / s)^2, with delta the clearance and s the fin pitch (same unit).
double kyOfStraightThroughSeal(double clearance, double finPitch, double finCount);
class QPushButton;
class QRadioButton;
class SchemePort;
class StringGrid;

// The geometry panel at the bottom of the scheme window: one section's geometry in a one-row
// grid, the stepped / straight-through choice, the template and the chart buttons.
class GeometryPanel : public QFrame {
    Q_OBJECT
public:
    GeometryPanel(SchemePort& scheme, QWidget* parent);
    void setChartWindows(QDialog* uy, QDialog* ky);
    void writeTitles();

    // Section button click, after the inlet panel was stored and hidden.
    void OnBtnClick(const QString& buttonName);
    // Stores what was typed over what the panel showed: a cell nobody typed into keeps the stored
    // value to every digit (the cells show 15), and a section nobody typed into stores nothing.
    // False when a cell was not a number (after its message): nothing more is stored.
    bool ApplyGeometry(const QString& buttonName);
    void LoadGeometry(const QString& buttonName);
    static int SectionNumber(const QString& buttonName);

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    // "ky по графику": ky of a straight-through section from its clearance, fin pitch and fin count
    // (the relation the ky chart is drawn with), typed into the ky cell; 1 for a stepped section.
    void kyFromChart();
    // The row of values: each one a rule forbids in red, with the rule as its tooltip.
    void markFaults();

    const QString& CurBtnName() const { return m_curBtnName; }
    // The panel holds typing not stored yet.
    bool typed() const;
    StringGrid* grid() const { return StringGrid1; }
    bool TemplateStepped = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The engineer typed into the grid or chose the other seal type.
    void edited();
    // A store: the section's record as the panel holds it, for the document to take (stored).
    void sectionStored(Group group, int section, const TSealGeometry& record);

public:
    std::array<double, 7> GeometryTemplate{};

private:
    SchemePort& m_scheme;
    QString m_curBtnName;
    // What the panel showed of the section: the cells' texts and the seal type.
    QString m_shownButton;
    std::array<QString, 7> m_shownCells;
    bool m_shownStepped = false;
    StringGrid* StringGrid1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QLabel* m_title; // which section the panel shows
    QDialog* m_uyChart = nullptr;
    QDialog* m_kyChart = nullptr;
};
