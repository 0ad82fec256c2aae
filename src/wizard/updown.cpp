/*
 * Puts two small arrow buttons beside a line edit and keeps the number in that field moving in
 * steps of one. The buttons and the field's own Up and Down keys, caught by an event filter, both
 * end in step(), which rereads the field, clamps and writes the text back.
 */
#include "wizard/updown.h"

#include "calc/number_text.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

UpDown::UpDown(QLineEdit* buddy, int min, int max, QWidget* parent)
    : QWidget(parent), m_buddy(buddy), m_min(min), m_max(max), m_position(min) {
    setObjectName(QStringLiteral("UpDown") + buddy->objectName());
    // Text that is no integer leaves the position at min.
    if (auto v = parseInteger(buddy->text())) m_position = std::clamp(*v, min, max);
    const QRect g = buddy->geometry();
    setGeometry(g.right() + 1, g.top(), 16, g.height());
    auto* up = new QToolButton(this);
    auto* down = new QToolButton(this);
    up->setObjectName(QStringLiteral("up"));
    down->setObjectName(QStringLiteral("down"));
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    up->setGeometry(0, 0, 16, g.height() / 2);
    // The lower button takes the odd pixel: a height of 21 gives 10 and 11.
    down->setGeometry(0, g.height() / 2, 16, g.height() - g.height() / 2);
    // The field is the tab stop; its Up and Down keys do what the arrows do.
    up->setFocusPolicy(Qt::NoFocus);
    down->setFocusPolicy(Qt::NoFocus);
    up->setAutoRepeat(true);
    down->setAutoRepeat(true);
    connect(up, &QToolButton::clicked, this, [this] { step(+1); });
    connect(down, &QToolButton::clicked, this, [this] { step(-1); });
    setEnabled(buddy->isEnabled());
    buddy->installEventFilter(this);
}

void UpDown::step(int delta) {
    // The arrows take up a typed number when there is one, as the buddy's owner reads it.
    if (auto v = parseInteger(m_buddy->text())) m_position = std::clamp(*v, m_min, m_max);
    // With max 10, a typed 50 first becomes 10 and a step up leaves it there.
    m_position = std::clamp(m_position + delta, m_min, m_max);
    m_buddy->setText(QString::number(m_position));
}

bool UpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_buddy && event->type() == QEvent::EnabledChange) setEnabled(m_buddy->isEnabled());
    if (watched == m_buddy && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            step(key == Qt::Key_Up ? +1 : -1);
            // Consumes the key, so the line edit does not act on it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
