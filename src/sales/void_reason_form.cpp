/*
 * Runs the voiding of a document from the first check to the save. SalesVoidEntry wraps a record
 * in a TDocumentVoid, and the free VoidDocument turns away what cannot be voided before it opens
 * the dialog. The dialog owns the TDocumentVoid from LoadDocument on and applies it when the user
 * confirms with a reason. The change is then announced and a save is posted to the main window.
 */
#include "sales/void_reason_form.h"

#include "core/day_dates.h"
#include "frame/help.h"
#include "frame/messages.h"
#include "frame/msg_as_hint.h"
#include "frame/shared_dialogs.h"
#include "frame/text_keep.h"
#include "sales/document_changes.h"
#include "store/document_void.h"
#include "store/tollis_system.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace qm {

namespace {

// A disabled edit takes neither focus nor typing, yet LoadDocument can still fill it with setText.
QLineEdit* shownOnly(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setEnabled(false);
    // Disabled, yet read in the window's own colours.
    QPalette p = edit->palette();
    p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::WindowText));
    p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Active, QPalette::Window));
    edit->setPalette(p);
    return edit;
}

} // namespace

TVoidReasonForm::TVoidReasonForm(TTollisSystem& system, QObject* mainWindow, QWidget* parent)
    : TModalBaseForm(parent), system_(system), mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("VoidReasonForm"));
    MarkStoredText(this);
    setWindowTitle(QStringLiteral("Document Void"));
    okButton()->setText(QStringLiteral("Void"));

    eCustomer_ = shownOnly(lcForm());
    eCustomer_->setObjectName(QStringLiteral("eCustomer"));
    eDate_ = shownOnly(lcForm());
    eDate_->setObjectName(QStringLiteral("eDate"));
    eAmount_ = shownOnly(lcForm());
    eAmount_->setObjectName(QStringLiteral("eAmount"));
    eAmount_->setAlignment(Qt::AlignRight);
    docList_ = new QListWidget(lcForm());
    docList_->setObjectName(QStringLiteral("DocList"));
    // The affected documents are only there to be read, so the list takes no selection and is
    // skipped by the keyboard.
    docList_->setSelectionMode(QAbstractItemView::NoSelection);
    docList_->setFocusPolicy(Qt::NoFocus);
    docList_->setFixedHeight(90);
    eVoidReason_ = new QLineEdit(lcForm());
    eVoidReason_->setObjectName(QStringLiteral("eVoidReason"));
    label1_ = new QLabel(QStringLiteral("Please note: Voiding this document is permanent and cannot be un-done "),
                         lcForm());
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setWordWrap(true);
    QFont bold = label1_->font();
    bold.setFamily(QStringLiteral("Verdana"));
    bold.setBold(true);
    label1_->setFont(bold);

    auto* form = new QFormLayout(lcForm());
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("Customer"), eCustomer_);
    form->addRow(QStringLiteral("Date"), eDate_);
    form->addRow(QStringLiteral("Amount"), eAmount_);
    auto* affected = new QLabel(QStringLiteral("Affected"), lcForm());
    affected->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->addRow(affected, docList_);
    form->addRow(QStringLiteral("Reason"), eVoidReason_);
    form->addRow(label1_);

    eVoidReason_->setFocus();
    setMinimumWidth(420);
    connect(this, &TModalBaseForm::helpRequested, this, [this] { ShowHelpContext(HelpContext(this)); });
}

TVoidReasonForm::~TVoidReasonForm() = default;

// Takes ownership of the void and must run before OkClicked can do anything. With null only the
// list is emptied.
void TVoidReasonForm::LoadDocument(std::unique_ptr<TDocumentVoid> voiding)
{
    voiding_ = std::move(voiding);
    docList_->clear();
    if (!voiding_) return;
    const TCustomer* customer = voiding_->Customer();
    // The customer record may be missing; the document can still be shown and voided.
    eCustomer_->setText(customer ? customer->Rec.Name.text() : QStringLiteral("NOT FOUND"));
    eDate_->setText(FormatJulDate(voiding_->DocumentDate(), u"dd/mm/yy"));
    eAmount_->setText(FormatMoney(system_.Company(), MoneyMask, true, voiding_->Amount(), true));
    docList_->addItems(voiding_->Affected());
    setWindowTitle(voiding_->Caption());
    SetHelpContext(this, voiding_->HelpContext());
    helpButton()->setVisible(HelpAvailable());
}

void TVoidReasonForm::OkClicked()
{
    // Without a loaded document, or with one that can no longer be voided, the click has no effect
    // and the dialog stays open.
    if (!voiding_ || !voiding_->CanVoid()) return;
    if (eVoidReason_->text().trimmed().isEmpty()) {
        // The window title is the caption set by LoadDocument and ends this sentence, so captions
        // have to read well after "to".
        ShowInformation(QStringLiteral("Enter Reason"), QStringLiteral("Please enter a reason to ") + windowTitle());
        eVoidReason_->setFocus();
        return;
    }
    // Declared outside the try so that only Apply is covered by the catch: a failure while
    // announcing must not be reported as a void that did not happen.
    VoidOutcome outcome;
    try {
        // Trimming serves only the empty test above: a reason of three blanks is refused, but "
        // wrong customer " is passed on with its blanks.
        outcome = voiding_->Apply(MakeVoidStamp(eVoidReason_->text()));
    } catch (const Exception& e) {
        // Nothing has changed; the user may cancel or try again.
        ShowErrorMessage(e.message());
        return;
    }
    // Announcing comes after Apply has succeeded, and the save is posted only after that, so a
    // failed void causes neither.
    AnnounceVoid(system_, outcome);
    // The QPointer turns null when the main window is destroyed, in which case no save is posted.
    if (mainWindow_) PostProgramMessage(mainWindow_, WM_SAVE_DATA);
    // Reached only after a successful void, which is what lets VoidDocument read mrOk as "voided".
    TModalBaseForm::OkClicked();
}

bool VoidDocument(QWidget* parent, TTollisSystem& system, QObject* mainWindow, std::unique_ptr<TDocumentVoid> voiding)
{
    // Two kinds of refusal: this one is silent, while a text from Refusal is shown to the user
    // under the document's caption. Both return false without opening the dialog.
    if (!voiding || !voiding->CanVoid()) return false;
    if (const QString refusal = voiding->Refusal(); !refusal.isEmpty()) {
        ShowInformation(voiding->Caption(), refusal);
        return false;
    }
    TVoidReasonForm form(system, mainWindow, parent);
    // From here on the local pointer is empty, so caption and refusal have to be read before the
    // move.
    form.LoadDocument(std::move(voiding));
    return form.Execute() == mrOk;
}

bool SalesVoidEntry::VoidDocument(QWidget* parent, const Ledger_Rec* entry)
{
    TTollisSystem& system = TollisSystem();
    // The qm:: prefix is needed because the member functions of the same name hide the free
    // function. The system is fetched anew on each call instead of being kept.
    return qm::VoidDocument(parent, system, mainWindow_, std::make_unique<TDocumentVoid>(system, entry));
}

bool SalesVoidEntry::VoidDocument(QWidget* parent, Invoice_Header_Rec* invoice)
{
    TTollisSystem& system = TollisSystem();
    return qm::VoidDocument(parent, system, mainWindow_, std::make_unique<TDocumentVoid>(system, invoice));
}

bool SalesVoidEntry::VoidDocument(QWidget* parent, Receipt_Header_Rec* receipt)
{
    TTollisSystem& system = TollisSystem();
    return qm::VoidDocument(parent, system, mainWindow_, std::make_unique<TDocumentVoid>(system, receipt));
}

bool SalesVoidEntry::VoidDocument(QWidget* parent, Credit_Note_Header_Rec* creditNote)
{
    TTollisSystem& system = TollisSystem();
    return qm::VoidDocument(parent, system, mainWindow_, std::make_unique<TDocumentVoid>(system, creditNote));
}

} // namespace qm
