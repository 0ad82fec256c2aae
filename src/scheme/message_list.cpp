/*
 * A dock window that lists the messages of a calculation and holds the check box for reading them
 * there only. Each item shows its origin and text but also keeps the bare text apart, and the
 * check box state goes to QSettings as soon as it is toggled.
 */
#include "scheme/message_list.h"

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
    // Restored before the signal is connected, so opening the window does not write the setting
    // back.
    m_listOnly->setChecked(QSettings().value(QLatin1String(kListOnlyKey), false).toBool());
    connect(m_listOnly, &QCheckBox::toggled, this,
            [](bool on) { QSettings().setValue(QLatin1String(kListOnlyKey), on); });
    layout->addWidget(m_list);
    layout->addWidget(m_listOnly);
    setWidget(body);
}

void MessageList::clear() {
    m_list->clear();
}

void MessageList::add(const QString& where, const QString& text) {
    auto* item = new QListWidgetItem(where.isEmpty() ? text : where + QStringLiteral(": ") + text, m_list);
    // texts() reads this back, so the messages come without the origin shown in front of them.
    item->setData(Qt::UserRole, text);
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
