/*
 * Carries out the window's requests with Qt's own message boxes, file dialog and desktop services;
 * the boxes and the dialog block until the user has answered.
 */
#include "chmregtool/help_fix_desktop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace qm {

void SystemHelpFixDesktop::showMessage(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.exec();
}

void SystemHelpFixDesktop::showFailure(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.exec();
}

QString SystemHelpFixDesktop::chooseHelpFile(QWidget* parent, const QString& folder)
{
    QFileDialog dialog(parent, QString(), folder, QStringLiteral("Help files (*.html *.htm *.chm)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A name typed without an extension is completed, so guide becomes guide.html.
    dialog.setDefaultSuffix(QStringLiteral("html"));
    // Cancelling and an empty selection both give an empty text, which the caller takes as "keep
    // the present path".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void SystemHelpFixDesktop::openUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

} // namespace qm
