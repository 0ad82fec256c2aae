#include "window/manual.h"

#include <QDialog>
#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

// The manual's resource lives in a static library: it is registered before its first use (at
// global scope, where the macro declares its function).
static void initManualResource() {
    Q_INIT_RESOURCE(manual);
}

QDialog* showManual(QWidget* parent) {
    initManualResource();
    auto* dialog = parent->findChild<QDialog*>(QStringLiteral("Manual"), Qt::FindDirectChildrenOnly);
    if (!dialog) {
        dialog = new QDialog(parent);
        dialog->setObjectName(QStringLiteral("Manual"));
        dialog->setWindowTitle(QStringLiteral("Руководство"));
        dialog->resize(760, 640);
        auto* browser = new QTextBrowser(dialog);
        browser->setObjectName(QStringLiteral("ManualBrowser"));
        browser->setAccessibleName(QStringLiteral("Руководство"));
        browser->setOpenExternalLinks(false);
        // Its pictures stand beside it.
        browser->setSearchPaths({QStringLiteral(":/manual")});
        QFile file(QStringLiteral(":/manual/manual.html"));
        if (file.open(QIODevice::ReadOnly)) browser->setHtml(QString::fromUtf8(file.readAll()));
        auto* layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}
