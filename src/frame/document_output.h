#pragma once

#include "platform/service.h"
#include "store/document_archive.h"

#include <QList>
#include <QString>

class QWidget;

namespace qm {

// The document viewer as the entry and list screens reach it. The output
// layer implements it and main installs it, so the screens that print never
// depend on that layer.
class DocumentOutput
{
  public:
    virtual ~DocumentOutput() = default;

    // Shows one document modally in the viewer, from which the user prints,
    // saves, e-mails or faxes it; the viewer marks what it output printed
    // and announces that. The record may be a header that is in no list (an
    // entry screen's preview): it is rendered as it stands and never marked.
    virtual void ViewDocument(QWidget* parent, const OutputRecord& record) = 0;

    // Many documents in one run, from the lists and the customer screen:
    // shown one after another, printed as one job, e-mailed with one message
    // per customer, or faxed one by one. Each document is marked printed only
    // once it was really output.
    enum class Mode { View, Print, Email, Fax };
    virtual void OutputDocuments(QWidget* parent, const QList<OutputRecord>& records, Mode mode) = 0;
};

// True once main has installed the viewer.
inline bool HasDocumentOutput()
{
    return hasService<DocumentOutput>();
}

// What the screens do with a document to show: the viewer when there is one;
// without it the user is told that the document could not be shown (and,
// after a save, that it was saved all the same). documentName is the
// document in the user's words ("invoice"); returns whether it was shown.
bool ShowDocumentOrTell(QWidget* parent, const OutputRecord& record, const QString& documentName, bool saved);

// The texts of that message.
QString DocumentNotShownCaption();
QString DocumentNotShownText(const QString& documentName, bool saved);

} // namespace qm
