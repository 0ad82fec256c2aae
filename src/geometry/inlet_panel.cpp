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
    // Down each seal's column as the fields stand: P, T, X of the front seal, then of the back.
    const int order[6] = {1, 2, 3, 6, 5, 4};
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
    bool changed = false;
    const auto store = [&] {
        if (!changed) return;
        emit inletStored(*group, Seal::Front, front);
        emit inletStored(*group, Seal::Back, back);
    };
    try {
        for (const Pairing& p : kPairs) {
            const QString text = field(p.field)->text();
            if (text == m_shown[p.field - 1]) continue; // nobody typed: the stored value stands
            TSteamState& state = p.front ? front : back;
            state.*p.value = textToFloat(text);
            m_shown[p.field - 1] = text;
            changed = true;
        }
    } catch (...) {
        store();
        throw;
    }
    store();
}

void InletPanel::ShowInletStates(const QString& buttonName) {
    ShowInletState(buttonName, Seal::Front);
    ShowInletState(buttonName, Seal::Back);
}

void InletPanel::ShowInletState(const QString& buttonName, Seal seal) {
    const auto group = findGroupInName(buttonName);
    if (!group) return;
    for (const Pairing& p : kPairs) {
        if (p.front != (seal == Seal::Front)) continue;
        const TSteamState& state = (p.front ? FrontInlet : BackInlet)[int(*group)];
        field(p.field)->setText(formatEditor(state.*p.value));
        m_shown[p.field - 1] = field(p.field)->text();
    }
}

bool InletPanel::typed() const {
    if (!findGroupInName(m_curInsideBtnName)) return false;
    for (int i = 0; i < 6; ++i)
        if (m_fields[i]->text() != m_shown[i]) return true;
    return false;
}
