#include "geometry/inlet_panel.h"

#include "routines/control_names.h"
#include "calc/number_text.h"
#include "model/turbine.h"

#include <QLabel>
#include <QLineEdit>

namespace {
struct FieldLayout {
    int number, left, top, labelWidth;
    const char* label;
};
// The С of °С is Cyrillic; P, T, X, t and x are Latin.
const FieldLayout kFields[6] = {
    {1, 304, 8, 252, "P перед передним уплотнением, [бар] "},
    {2, 304, 32, 241, "T перед передним уплотнением, [°С] "},
    {3, 304, 56, 258, "X перед передним уплотнением, [доля] "},
    {6, 640, 8, 236, "P перед задним уплотнением, [бар] "},
    {5, 640, 32, 219, "t перед задним уплотнением, [°С] "},
    {4, 640, 56, 240, "x перед задним уплотнением, [доля] "},
};

// Field number to the inlet value it holds, in the order the fields are stored.
struct Pairing {
    int field;
    bool front;
    double TSteamState::*value;
};
const Pairing kPairs[6] = {{1, true, &TSteamState::P},  {2, true, &TSteamState::T},
                           {3, true, &TSteamState::X},  {6, false, &TSteamState::P},
                           {5, false, &TSteamState::T}, {4, false, &TSteamState::X}};
} // namespace

InletPanel::InletPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel2"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFixedHeight(90);
    QFont labelFont(QStringLiteral("MS Sans Serif"));
    labelFont.setPixelSize(13);
    for (const FieldLayout& field : kFields) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("LabeledEdit%1").arg(field.number));
        edit->setGeometry(field.left, field.top, 49, 21);
        auto* label = new QLabel(QString::fromUtf8(field.label), this);
        label->setObjectName(QStringLiteral("LabeledEdit%1Label").arg(field.number));
        label->setFont(labelFont);
        label->setGeometry(field.left - field.labelWidth - 3, field.top + 4, field.labelWidth, 13);
        label->setBuddy(edit);
        m_fields[field.number - 1] = edit;
        connect(edit, &QLineEdit::textEdited, this, &InletPanel::edited);
    }
    // In the free space right of the fields: the panel itself does not move a control for it.
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("InletTitle"));
    m_title->setGeometry(704, 8, 400, 15);
    const int order[6] = {2, 1, 3, 4, 5, 6};
    for (int i = 0; i + 1 < 6; ++i)
        QWidget::setTabOrder(field(order[i]), field(order[i + 1]));
}

void InletPanel::OnInsideBtnClick(const QString& buttonName) {
    StoreInletStates(m_curInsideBtnName);
    for (QLineEdit* f : m_fields)
        f->setText(QStringLiteral("0"));
    m_curInsideBtnName = buttonName;
    const auto group = findGroupInName(buttonName);
    m_title->setText(group ? controlTitle(*group, ControlKind::Button, -1, 0) : QString());
    ShowInletStates(m_curInsideBtnName);
}

void InletPanel::StoreInletStates(const QString& buttonName) {
    const auto group = findGroupInName(buttonName);
    if (!group) return;
    // A field that is no number stops the store where it stands, as it always has: the states
    // as far as they were read are stored.
    TSteamState front = FrontInlet[int(*group)], back = BackInlet[int(*group)];
    const auto store = [&] {
        emit inletStored(*group, Seal::Front, front);
        emit inletStored(*group, Seal::Back, back);
    };
    try {
        for (const Pairing& p : kPairs) {
            TSteamState& state = p.front ? front : back;
            state.*p.value = textToFloat(field(p.field)->text());
        }
    } catch (...) {
        store();
        throw;
    }
    store();
}

void InletPanel::ShowInletStates(const QString& buttonName) {
    const auto group = findGroupInName(buttonName);
    if (!group) return;
    for (const Pairing& p : kPairs) {
        const TSteamState& state = (p.front ? FrontInlet : BackInlet)[int(*group)];
        field(p.field)->setText(formatEditor(state.*p.value));
    }
}
