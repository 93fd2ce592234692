#pragma once

#include "platform/registry.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QUrl;

namespace qm {

class HelpFixDesktop;

// The utility's one window: the help file's path, a browse button and the button
// that adds the file to the list of help locations the computer allows. The rules live in
// help_registry_fix.h; this only collects the path and shows the answer.
class TForm1 : public QDialog
{
    Q_OBJECT

public:
    // programFolder: where the tool itself is, the help file's folder when
    // Qmark never recorded its own; empty for the running program's folder.
    TForm1(RegistryFolders folders, HelpFixDesktop& desktop, QWidget* parent = nullptr,
           const QString& programFolder = QString());

    // The help file in the edit, which explains what this tool is for.
    QUrl guideAddress() const;

private slots:
    void btnBrowseClick();
    void btnModifyClick();
    void btnCloseClick();
    void urlMicrosoftKBClick();

private:
    void FormCreate();

    RegistryFolders folders_;
    HelpFixDesktop& desktop_;
    QString programFolder_;
    QString folder_;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* urlMicrosoftKB = nullptr;
    QLineEdit* edtFilename = nullptr;
    QPushButton* btnBrowse = nullptr;
    QPushButton* btnModify = nullptr;
    QPushButton* btnClose = nullptr;
};

} // namespace qm
