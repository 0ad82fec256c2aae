/*
 * Keeps calculation messages as rows of a docked list, each row showing a composed line and
 * carrying the plain text and its place in the item's data roles. add() fills the roles, texts()
 * reads the plain text back, and opening a row turns its stored place into placeActivated. The
 * check box is restored from QSettings and saved on each toggle; listOnly() merely reports it, so
 * leaving out the boxes is up to the caller.
 */
#include "window/message_list.h"

#include <QCheckBox>
#include <QListWidget>
#include <QSettings>
#include <QVBoxLayout>

namespace {
const char* const kListOnlyKey = "messages/listOnly";
}

MessageList::MessageList(QWidget* parent) : QDockWidget(QStringLiteral("Сообщения расчёта"), parent) {
    setObjectName(QStringLiteral("MessageList"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    m_list = new QListWidget(body);
    m_list->setObjectName(QStringLiteral("MessageListItems"));
    m_list->setAccessibleName(QStringLiteral("Сообщения последнего расчёта"));
    m_listOnly = new QCheckBox(QStringLiteral("Показывать сообщения только здесь, без окон"), body);
    m_listOnly->setObjectName(QStringLiteral("MessagesListOnly"));
    m_listOnly->setChecked(QSettings().value(QLatin1String(kListOnlyKey), false).toBool());
    // Connected after setChecked, so restoring the stored state does not write it back.
    connect(m_listOnly, &QCheckBox::toggled, this,
            [](bool on) { QSettings().setValue(QLatin1String(kListOnlyKey), on); });
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const int group = item->data(Qt::UserRole + 1).toInt();
        if (group >= 0)
            emit placeActivated(group, item->data(Qt::UserRole + 2).toInt(),
                                item->data(Qt::UserRole + 3).toInt());
    });
    layout->addWidget(m_list);
    layout->addWidget(m_listOnly);
    setWidget(body);
}

void MessageList::clear() {
    m_list->clear();
}

void MessageList::add(const QString& where, const QString& text, const QString& detail, int group,
                      int chamber, int section) {
    QString shown = where.isEmpty() ? text : where + QStringLiteral(": ") + text;
    if (!detail.isEmpty()) shown += QStringLiteral(": ") + detail;
    auto* item = new QListWidgetItem(shown, m_list);
    // The activation handler in the constructor and texts() read these same role offsets, so they
    // must change together. A group of -1 marks a message without a place, which opens nothing.
    item->setData(Qt::UserRole, text);
    item->setData(Qt::UserRole + 1, group);
    item->setData(Qt::UserRole + 2, chamber);
    item->setData(Qt::UserRole + 3, section);
    if (group >= 0) item->setToolTip(QStringLiteral("Двойной щелчок или Enter: перейти к месту"));
}

QStringList MessageList::texts() const {
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out << m_list->item(i)->data(Qt::UserRole).toString();
    return out;
}

int MessageList::count() const {
    return m_list->count();
}

bool MessageList::listOnly() const {
    return m_listOnly->isChecked();
}
