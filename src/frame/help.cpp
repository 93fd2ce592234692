/*
 * Looks for the program's guide once, when a HelpFile is built, and opens it through a HelpViewer
 * on request. The free functions let screens ask for help without holding that object: they go
 * through the installed HelpFile service and do nothing when there is none. A form's context
 * number travels with the widget as a dynamic property.
 */
#include "frame/help.h"

#include "frame/shared_dialogs.h"
#include "platform/help_file_name.h"
#include "platform/help_viewer.h"
#include "platform/service.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>
#include <QWidget>

namespace qm {

namespace {

const char* helpContextProperty = "qmHelpContext";

} // namespace

// The folder is joined to the name as it stands, so it has to end with a separator. For
// "Ledger.exe" the names tried are "Ledger_Guide.chm" and then "Ledger_Guide.html".
HelpFile::HelpFile(const QString& exeFolder, const QString& exeName, HelpViewer* viewer)
    : fileName_(exeFolder + QFileInfo(exeName).completeBaseName() + QStringLiteral("_Guide.chm")),
      viewer_(viewer)
{
    QString found = FindHelpFile(exeFolder, QFileInfo(fileName_).fileName());
    // The guide shipped with the program is a web page, which every desktop
    // opens; a compiled help file beside the program still comes first.
    if (found.isEmpty())
        found = FindHelpFile(exeFolder, QFileInfo(exeName).completeBaseName() + QStringLiteral("_Guide.html"));
    if (!found.isEmpty())
        fileName_ = found;
    available_ = !found.isEmpty();
    // A viewer passed in stays the caller's; the destructor deletes only the one created here.
    if (!viewer_)
        viewer_ = ownViewer_ = new DesktopHelpViewer;
}

HelpFile::~HelpFile() { delete ownViewer_; }

void HelpFile::ShowHelpContext(int context)
{
    // The number only decides whether help opens: each nonzero context shows the same contents.
    if (context != 0)
        ShowHelpContents();
}

void HelpFile::ShowHelpContents()
{
    // When no guide was found nothing happens at all; the message is for a guide that exists but
    // could not be opened.
    if (available_ && !viewer_->showHelp(fileName_))
        ShowError(QStringLiteral("Help"),
                  QStringLiteral("No program on this desktop could open the guide.\r\rThe guide is the file ")
                      + QDir::toNativeSeparators(fileName_)
                      + QLatin1Char('.'));
}

void SetHelpContext(QWidget* form, int context)
{
    if (form)
        form->setProperty(helpContextProperty, context);
}

int HelpContext(const QWidget* form)
{
    // A form that was never given a context also yields 0, which ShowHelpContext ignores.
    return form ? form->property(helpContextProperty).toInt() : 0;
}

bool HelpAvailable() { return hasService<HelpFile>() && service<HelpFile>().HelpAvailable(); }

void ShowHelpContext(int context)
{
    if (hasService<HelpFile>())
        service<HelpFile>().ShowHelpContext(context);
}

void ShowHelpContents()
{
    if (hasService<HelpFile>())
        service<HelpFile>().ShowHelpContents();
}

} // namespace qm
