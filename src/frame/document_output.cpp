/*
 * Passes a record to the installed document viewer, or tells the user in a message why nothing
 * appeared.
 */
#include "frame/document_output.h"

#include "frame/shared_dialogs.h"

namespace qm {

QString DocumentNotShownCaption()
{
    return QStringLiteral("Document Viewer");
}

QString DocumentNotShownText(const QString& documentName, bool saved)
{
    const QString notShown = QStringLiteral("could not be shown: the document viewer is not available.");
    // Both places are filled in one call, so a percent sign in the document's name is not taken
    // for a place marker.
    if (saved) return QStringLiteral("The %1 has been saved, but it %2").arg(documentName, notShown);
    return QStringLiteral("The %1 %2").arg(documentName, notShown);
}

bool ShowDocumentOrTell(QWidget* parent, const OutputRecord& record, const QString& documentName, bool saved)
{
    if (HasDocumentOutput()) {
        service<DocumentOutput>().ViewDocument(parent, record);
        // True means the viewer was called, whatever the user did there.
        return true;
    }
    ShowInformation(DocumentNotShownCaption(), DocumentNotShownText(documentName, saved));
    return false;
}

} // namespace qm
