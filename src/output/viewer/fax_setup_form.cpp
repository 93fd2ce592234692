/*
 * Builds the four-sheet fax setup dialog and keeps its sheets and fields in step with the chosen
 * cover page type. The values live in the widgets alone; nothing here checks or stores them. Which
 * tabs show depends on two states, the mask of allowed sheets and the cover type combo, and a
 * change of either ends in the same routine, which sets all four tabs anew. Each time the dialog
 * is shown it goes back to its first visible sheet.
 */
#include "output/viewer/fax_setup_form.h"

#include "frame/shared_dialogs.h"
#include "platform/printers.h"
#include "platform/service.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qm {

namespace {

// The parent owns the edit, so the form keeps a plain pointer and never deletes it. The name, read
// as Latin-1, becomes the object name by which findChild can locate the field.
QLineEdit* faxEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// State and zip codes are written in capitals on the cover page, whether
// typed or filled in.
void upperCaseAsTyped(QLineEdit* edit)
{
    // textChanged also fires for setText from code, which textEdited would not, so filled-in
    // values are covered too. The setText below fires it again; that second pass finds the text
    // already in capitals and returns, which ends the recursion.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        // setText moves the cursor to the end, so the position is saved and put back. Typing "a"
        // into "NY" after the N gives "NaY" with the cursor at 2; it becomes "NAY" with the cursor
        // still at 2, not at 3.
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(cursor);
    });
}

// The print queues: a fax goes out through a queue, never into a PDF file.
QStringList faxPrinterNames()
{
    // Without a registered Printers service the system's printers are asked directly, so the form
    // can also be built where no service was set up. The list is a copy, and taking the PDF entry
    // out of it changes nothing elsewhere.
    QStringList names = hasService<Printers>() ? service<Printers>().printerNames() : SystemPrinters().printerNames();
    names.removeAll(Printers::pdfPrinterName());
    return names;
}

} // namespace

// The sheets must be added in the order of the Sheet enum: addTab numbers them 0 to 3 as they
// come, and those numbers are what applySheetVisibility() and SheetVisible() use. A sheet inserted
// between two others needs its enum entry, and its bit in the mask, at the same place.
TFaxSetupForm::TFaxSetupForm(QWidget* parent) : TModalBaseForm(parent)
{
    setObjectName(QStringLiteral("FaxSetupForm"));
    setWindowTitle(QStringLiteral("Fax Setup"));
    // A bitset starts with all bits clear, which would hide every sheet; setting them allows all
    // four until SetVisibleTabs() says otherwise.
    visibleTabs_.set();

    Pages = new QTabWidget(lcForm());
    Pages->setObjectName(QStringLiteral("PageControl"));
    // Every sheet's tab stays in sight: the dialog is as wide as they need.
    Pages->setUsesScrollButtons(false);
    auto* formLayout = new QVBoxLayout(lcForm());
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(Pages);

    // General
    auto* general = new QWidget;
    general->setObjectName(QStringLiteral("GeneralSheet"));
    auto* recipientBox = new QGroupBox(QStringLiteral("Recipient's Info"), general);
    auto* recipient = new QFormLayout(recipientBox);
    RecipientNameEdit = faxEdit("RecipientNameEdit", recipientBox);
    FaxNumberEdit = faxEdit("FaxNumberEdit", recipientBox);
    recipient->addRow(QStringLiteral("Name:"), RecipientNameEdit);
    recipient->addRow(QStringLiteral("Fax:"), FaxNumberEdit);
    auto* senderBox = new QGroupBox(QStringLiteral("Sender's Info"), general);
    auto* sender = new QFormLayout(senderBox);
    SenderNameEdit = faxEdit("SenderNameEdit", senderBox);
    SenderCompanyEdit = faxEdit("SenderCompanyEdit", senderBox);
    SenderDeptEdit = faxEdit("SenderDeptEdit", senderBox);
    BillingCodeEdit = faxEdit("BillingCodeEdit", senderBox);
    sender->addRow(QStringLiteral("Name:"), SenderNameEdit);
    sender->addRow(QStringLiteral("Company:"), SenderCompanyEdit);
    sender->addRow(QStringLiteral("Dept:"), SenderDeptEdit);
    sender->addRow(QStringLiteral("Bill Code:"), BillingCodeEdit);
    FaxPrinterCombo = new QComboBox(general);
    FaxPrinterCombo->setObjectName(QStringLiteral("FaxPrinterCombo"));
    // The local fax service takes index 0, so a print queue's index in the combo is one higher
    // than in the queue list: the first queue is entry 1, the second entry 2.
    FaxPrinterCombo->addItem(LocalFaxPrinter());
    FaxPrinterCombo->addItems(faxPrinterNames());
    FaxPrinterCombo->setCurrentIndex(0);
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(recipientBox);
    generalLayout->addWidget(senderBox);
    generalLayout->addWidget(new QLabel(QStringLiteral("\"Printer\" for Fax Capture"), general));
    generalLayout->addWidget(FaxPrinterCombo);
    generalLayout->addStretch(1);
    // The sheet was created without a parent; addTab hands it to the tab widget, which then owns
    // it. The same holds for the other three.
    Pages->addTab(general, QStringLiteral("General"));

    // Cover Page (General)
    auto* cover = new QWidget;
    cover->setObjectName(QStringLiteral("CoverPageGeneralSheet"));
    auto* coverLayout = new QFormLayout(cover);
    CoverPageTypeCombo = new QComboBox(cover);
    CoverPageTypeCombo->setObjectName(QStringLiteral("CoverPageTypeCombo"));
    // The entries follow TCoverPageType: None is 0, Local 1, Server 2. Keep None first, as an
    // index above 0 is taken to mean that there is a cover page.
    CoverPageTypeCombo->addItems({QStringLiteral("None"), QStringLiteral("Local"), QStringLiteral("Server")});
    CoverPageNameEdit = faxEdit("CoverPageNameEdit", cover);
    BrowseButton = new QPushButton(QStringLiteral("Browse"), cover);
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(CoverPageNameEdit, 1);
    fileRow->addWidget(BrowseButton);
    SubjectEdit = faxEdit("SubjectEdit", cover);
    NoteEdit = new QPlainTextEdit(cover);
    NoteEdit->setObjectName(QStringLiteral("NoteEdit"));
    coverLayout->addRow(QStringLiteral("Type:"), CoverPageTypeCombo);
    coverLayout->addRow(QStringLiteral("File Name:"), fileRow);
    coverLayout->addRow(QStringLiteral("Subject:"), SubjectEdit);
    coverLayout->addRow(QStringLiteral("Note:"), NoteEdit);
    Pages->addTab(cover, QStringLiteral("Cover Page (General)"));

    // Cover Page (Recipient)
    auto* rec = new QWidget;
    rec->setObjectName(QStringLiteral("CoverPageRecipientSheet"));
    auto* recLayout = new QFormLayout(rec);
    RecNameEdit = faxEdit("RecNameEdit", rec);
    RecTitleEdit = faxEdit("RecTitleEdit", rec);
    RecDepartmentEdit = faxEdit("RecDepartmentEdit", rec);
    RecCompanyEdit = faxEdit("RecCompanyEdit", rec);
    RecOfficeLocationEdit = faxEdit("RecOfficeLocationEdit", rec);
    RecStreetAddressEdit = faxEdit("RecStreetAddressEdit", rec);
    RecCityEdit = faxEdit("RecCityEdit", rec);
    RecStateEdit = faxEdit("RecStateEdit", rec);
    RecZipEdit = faxEdit("RecZipEdit", rec);
    RecCountryEdit = faxEdit("RecCountryEdit", rec);
    RecHomePhoneEdit = faxEdit("RecHomePhoneEdit", rec);
    RecOfficePhoneEdit = faxEdit("RecOfficePhoneEdit", rec);
    RecFaxNumberEdit = faxEdit("RecFaxNumberEdit", rec);
    upperCaseAsTyped(RecStateEdit);
    upperCaseAsTyped(RecZipEdit);
    auto* cityRow = new QHBoxLayout;
    // The stretch factors 3, 1 and 1 give the city about three fifths of the spare width, and the
    // state and zip one fifth each.
    cityRow->addWidget(RecCityEdit, 3);
    cityRow->addWidget(RecStateEdit, 1);
    cityRow->addWidget(RecZipEdit, 1);
    recLayout->addRow(QStringLiteral("Name:"), RecNameEdit);
    recLayout->addRow(QStringLiteral("Title:"), RecTitleEdit);
    recLayout->addRow(QStringLiteral("Dept:"), RecDepartmentEdit);
    recLayout->addRow(QStringLiteral("Company:"), RecCompanyEdit);
    recLayout->addRow(QStringLiteral("Office Location:"), RecOfficeLocationEdit);
    recLayout->addRow(QStringLiteral("Street Address:"), RecStreetAddressEdit);
    recLayout->addRow(QStringLiteral("City, State, Zip:"), cityRow);
    recLayout->addRow(QStringLiteral("Country:"), RecCountryEdit);
    recLayout->addRow(QStringLiteral("Home Phone:"), RecHomePhoneEdit);
    recLayout->addRow(QStringLiteral("Office Phone:"), RecOfficePhoneEdit);
    recLayout->addRow(QStringLiteral("Fax Number:"), RecFaxNumberEdit);
    Pages->addTab(rec, QStringLiteral("Cover Page (Recipient)"));

    // Cover Page (Sender)
    auto* sdr = new QWidget;
    sdr->setObjectName(QStringLiteral("CoverPageSenderSheet"));
    auto* sdrLayout = new QFormLayout(sdr);
    SdrNameEdit = faxEdit("SdrNameEdit", sdr);
    SdrTitleEdit = faxEdit("SdrTitleEdit", sdr);
    SdrDepartmentEdit = faxEdit("SdrDepartmentEdit", sdr);
    SdrCompanyEdit = faxEdit("SdrCompanyEdit", sdr);
    SdrOfficeLocationEdit = faxEdit("SdrOfficeLocationEdit", sdr);
    SdrAddressEdit = faxEdit("SdrAddressEdit", sdr);
    SdrHomePhoneEdit = faxEdit("SdrHomePhoneEdit", sdr);
    SdrOfficePhoneEdit = faxEdit("SdrOfficePhoneEdit", sdr);
    SdrFaxNumberEdit = faxEdit("SdrFaxNumberEdit", sdr);
    sdrLayout->addRow(QStringLiteral("Name:"), SdrNameEdit);
    sdrLayout->addRow(QStringLiteral("Title:"), SdrTitleEdit);
    sdrLayout->addRow(QStringLiteral("Dept:"), SdrDepartmentEdit);
    sdrLayout->addRow(QStringLiteral("Company:"), SdrCompanyEdit);
    sdrLayout->addRow(QStringLiteral("Office Location:"), SdrOfficeLocationEdit);
    sdrLayout->addRow(QStringLiteral("Address:"), SdrAddressEdit);
    sdrLayout->addRow(QStringLiteral("Home Phone:"), SdrHomePhoneEdit);
    sdrLayout->addRow(QStringLiteral("Office Phone:"), SdrOfficePhoneEdit);
    sdrLayout->addRow(QStringLiteral("Fax Number:"), SdrFaxNumberEdit);
    Pages->addTab(sdr, QStringLiteral("Cover Page (Sender)"));

    connect(CoverPageTypeCombo, &QComboBox::currentIndexChanged, this, [this] { coverTypeChanged(); });
    connect(BrowseButton, &QPushButton::clicked, this, [this] { BrowseCoverPage(); });
    // The combo already stands at None and no change signal is coming, so the first state is set
    // by hand: cover page fields disabled, recipient and sender tabs hidden. It must come after
    // all the sheets are added, as it touches their widgets and tab numbers.
    coverTypeChanged();
    // 460 by 440 is a minimum for each side on its own: a size hint of 500 by 400 gives 500 by
    // 440.
    resize(sizeHint().expandedTo(QSize(460, 440)));
}

// Bit n of the mask stands for sheet n. With bits 0 and 2 set and a cover type of Local, the
// General and recipient sheets show; with None, just General.
void TFaxSetupForm::SetVisibleTabs(std::bitset<4> tabs)
{
    visibleTabs_ = tabs;
    applySheetVisibility();
}

// Tells whether the sheet's tab is shown in the tab bar, not whether it is the current one.
bool TFaxSetupForm::SheetVisible(Sheet sheet) const
{
    return Pages->isTabVisible(sheet);
}

// Disabled fields keep their text, so switching to None and back loses nothing, and a reader of
// the form has to look at the type before using them.
void TFaxSetupForm::coverTypeChanged()
{
    const bool withCover = CoverPageTypeCombo->currentIndex() > 0;
    // The casts give the braced list a single element type; without them the mixed pointer types
    // would not compile.
    for (QWidget* w : {static_cast<QWidget*>(CoverPageNameEdit), static_cast<QWidget*>(BrowseButton),
                       static_cast<QWidget*>(SubjectEdit), static_cast<QWidget*>(NoteEdit)})
        w->setEnabled(withCover);
    applySheetVisibility();
}

// Reads both states afresh, so the mask and the cover type may be set in either order. Hidden tabs
// keep their index, which is why the Sheet values stay valid whatever is hidden.
void TFaxSetupForm::applySheetVisibility()
{
    const bool withCover = CoverPageTypeCombo->currentIndex() > 0;
    Pages->setTabVisible(shGeneral, visibleTabs_[shGeneral]);
    Pages->setTabVisible(shCoverGeneral, visibleTabs_[shCoverGeneral]);
    Pages->setTabVisible(shCoverRecipient, withCover && visibleTabs_[shCoverRecipient]);
    Pages->setTabVisible(shCoverSender, withCover && visibleTabs_[shCoverSender]);
}

void TFaxSetupForm::BrowseCoverPage()
{
    const QString current = CoverPageNameEdit->text().trimmed();
    // A name of blanks counts as empty after trimming, so the search falls through to the cover
    // page folder and then to the home folder.
    const QString start = !current.isEmpty() ? current : !coverPageDir_.isEmpty() ? coverPageDir_ : QDir::homePath();
    QFileDialog dialog(this, QStringLiteral("Cover Page"), start,
                       QStringLiteral("Fax cover pages (*.cov);;All Files (*)"));
    dialog.setObjectName(QStringLiteral("CoverPageDlg"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Leaving the dialog any other way keeps the file name as it was.
    if (ExecDialog(dialog) != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    // ExistingFile mode lets the user pick a single file, so the first entry is the whole choice.
    if (!chosen.isEmpty())
        CoverPageNameEdit->setText(chosen.first());
}

void TFaxSetupForm::showEvent(QShowEvent* e)
{
    TModalBaseForm::showEvent(e);
    // With General not allowed, for instance, the dialog opens on sheet 1 if that one shows. If no
    // tab is visible the current index is left alone.
    for (int sheet = 0; sheet < SheetCount; ++sheet) {
        if (Pages->isTabVisible(sheet)) {
            Pages->setCurrentIndex(sheet);
            break;
        }
    }
    okButton()->setFocus(Qt::OtherFocusReason);
}

} // namespace qm
