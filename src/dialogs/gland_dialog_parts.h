#pragma once
// What the gland dialog's two files share: the tables' columns, the connection keys and the list
// editor of a connection or a source header.
#include "calc/number_text.h"
#include "dialogs/gland_dialog.h"

#include <QComboBox>
#include <QStyledItemDelegate>
#include <QTableWidgetItem>
#include <algorithm>

namespace gland_dialog {
inline const QString kTypedKey = QStringLiteral("typed");
inline const QString kClosedKey = QStringLiteral("closed");
constexpr int kConnection = 4; // the connection table's column of the connection
// The orifice of a chamber's pipe to its header: area (mm²) and discharge coefficient, both empty
// where the pipe has none.
constexpr int kOrificeArea = 5, kOrificeCd = 6;

enum HeaderColumn {
    Id,
    Name,
    Free,
    P,
    T,
    X,
    From,
    CoolerT,
    WaterT,
    TMin,
    TMax,
    SuperheatMin,
    CondenserT,
    HeaderColumns
};
// The outer sections' table: the seal, whether it has one, the geometry's 7 values, stepped.
enum OuterColumn {
    OuterGroup,
    OuterSeal,
    OuterChamber,
    OuterPresent,
    OuterFirstValue,
    OuterStepped = OuterFirstValue + 7,
    OuterColumns
};

// The connection column edits as a list of "задана", "закрыта" and the headers by name; the cell
// keeps what the file calls the connection ("typed", "closed" or the header's id) under Qt::UserRole.
class ChoiceDelegate : public QStyledItemDelegate {
public:
    ChoiceDelegate(const std::vector<GlandDialog::Choice>& choices, const QString& name, QObject* parent)
        : QStyledItemDelegate(parent), m_choices(choices), m_name(name) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* box = new QComboBox(parent);
        for (const GlandDialog::Choice& c : m_choices)
            box->addItem(c.title, c.key);
        box->setAccessibleName(m_name);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* box = static_cast<QComboBox*>(editor);
        box->setCurrentIndex(std::max(0, box->findData(index.data(Qt::UserRole))));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* box = static_cast<QComboBox*>(editor);
        model->setData(index, box->currentData(), Qt::UserRole);
        model->setData(index, box->currentText());
    }

private:
    const std::vector<GlandDialog::Choice>& m_choices;
    QString m_name;
};

inline QString numberText(std::optional<double> v) {
    return v ? formatEditor(*v) : QString();
}

// A cell showing a number keeps the number to every digit (it shows 15) and the text it showed:
// read back untouched, it gives the number itself, never its rounding.
constexpr int kExactRole = Qt::UserRole + 1, kShownRole = Qt::UserRole + 2;
inline QTableWidgetItem* numberItem(std::optional<double> v) {
    auto* item = new QTableWidgetItem(numberText(v));
    if (v) item->setData(kExactRole, *v);
    item->setData(kShownRole, item->text());
    return item;
}

inline std::optional<std::optional<double>> cellNumber(const QTableWidgetItem* item) {
    if (item && item->data(kExactRole).isValid() && item->text() == item->data(kShownRole).toString())
        return std::optional<double>(item->data(kExactRole).toDouble());
    return parseOptionalNumber(item ? item->text() : QString());
}
} // namespace gland_dialog
