/*
 * Builds the modal company details dialog and carries an accepted edit back into the open company.
 * EditCompanyDetails reads the record into a CompanyDetails value, Fill puts that into the
 * widgets, and after OK Values gathers it again for writing. The constructor creates the pages
 * once; Fill must run before the dialog is shown, because several captions and length limits come
 * only from countryChanged. The country chosen there decides which tax and bank fields appear.
 * ValidateDetails stands between OK and closing, and filling_ keeps the letterhead and e-mail
 * handlers quiet while stored values are loaded.
 */
#include "app/company_details_form.h"

#include "frame/file_dialogs.h"
#include "frame/help.h"
#include "frame/messages.h"
#include "frame/msg_as_hint.h"
#include "frame/shared_dialogs.h"
#include "frame/text_keep.h"
#include "platform/service.h"
#include "settings/company_list.h"
#include "settings/debug_trace.h"
#include "settings/dir_manager.h"
#include "settings/ini_file_settings.h"
#include "store/country_defaults.h"
#include "store/tollis_system.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr int helpContextCompanyDetails = 27;

// Wraps its text, so a long sentence grows downwards instead of setting the dialog's minimum
// width.
QLabel* note(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// Empty text counts as 0; what is not a whole number counts as below 0, so
// the counter's own message names it.
qint64 counterValue(const QLineEdit* edit)
{
    // "" gives 0 and "125" gives 125. A lone "-", which the field's validator lets through, fails
    // to parse and gives -1; "-5" parses and stays -5.
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return 0;
    // A failed toLongLong returns 0, which would look like a real counter of 0; only the flag
    // tells the two apart.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : -1;
}

// Plain digits without group separators, so the text satisfies the counter validator and
// counterValue can read it back.
QString counterText(qint64 value)
{
    return QString::number(value);
}

} // namespace

// The pages are built before anything is connected: the build methods create the widgets and fill
// trimmedEdits_ and bankEdits_, which the loops below walk.
TCompanyDetailsForm::TCompanyDetailsForm(QWidget* parent) : TModalBaseForm(parent)
{
    setObjectName(QStringLiteral("CompanyDetailsForm"));
    MarkStoredText(this);
    setWindowTitle(QStringLiteral("Company Details"));
    SetHelpContext(this, helpContextCompanyDetails);

    mHint_ = new TMsgAsHint(this);

    pcForm_ = new QTabWidget(lcForm());
    pcForm_->setObjectName(QStringLiteral("pcForm"));
    auto* layout = new QVBoxLayout(lcForm());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcForm_);

    // General has to stay the first tab: showEvent takes index 0 to mean that the company name is
    // in view. The other pages are found by their DetailsPage value, not by position.
    buildGeneral();
    buildContact();
    buildTax();
    buildProcessing();
    buildBank();

    // Runs when a field is left or Return is pressed in it, never during typing, so a blank
    // between two words can be typed normally.
    for (QLineEdit* edit : trimmedEdits_)
        connect(edit, &QLineEdit::editingFinished, edit, [edit] {
            // The text is set only when it differs, because setText moves the cursor and drops the
            // field's undo history.
            const QString trimmed = edit->text().trimmed();
            if (trimmed != edit->text())
                edit->setText(trimmed);
        });
    // Fires only when the index really changes. Fill therefore blocks it and calls countryChanged
    // itself.
    connect(cbCountry_, &QComboBox::currentIndexChanged, this, [this] { countryChanged(); });
    connect(cbGSTRegistered_, &QCheckBox::toggled, this, [this] { changeInvoiceTypeEnabled(); });
    connect(cxShowRemit_, &QCheckBox::toggled, this, [this] { showRemitChanged(); });
    connect(cxAdobe_, &QCheckBox::toggled, this, [this] { showRemitChanged(); });
    // textChanged also fires for text set by code, unlike textEdited; that is why emailChanged
    // looks at filling_ first.
    connect(eEmail_Address_, &QLineEdit::textChanged, this, [this](const QString& text) { emailChanged(text); });
    // Setting the clamped value raises this signal a second time; that pass finds nothing left to
    // change, so the recursion ends there. During Fill the stored height is left as it is.
    connect(SpinLetterhead_, &QSpinBox::valueChanged, this, [this](int value) {
        if (!filling_ && ClampLetterheadHeight(value) != value)
            SpinLetterhead_->setValue(ClampLetterheadHeight(value));
    });
    // The filter sees a key before the field does, so a refused character never reaches the text.
    for (QLineEdit* edit : bankEdits_)
        edit->installEventFilter(this);
    eABN_Number_->installEventFilter(this);
    // A QLabel has no clicked signal; eventFilter turns a mouse release on the logo into a browse.
    eLogo_->installEventFilter(this);
}

// The edit starts as a child of the form and moves to its page when the caller adds it to that
// page's layout, so each caller must do so. Text longer than maxLength is cut by the edit itself.
// With trimmed set, the constructor later connects the edit to the trimming on exit.
QLineEdit* TCompanyDetailsForm::addEdit(const char* name, int maxLength, bool trimmed)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(maxLength);
    if (trimmed)
        trimmedEdits_ << edit;
    return edit;
}

void TCompanyDetailsForm::buildGeneral()
{
    // Created without a parent; addTab at the end of the method hands the page to the tab widget,
    // which then owns it.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsGeneral"));
    auto* form = new QFormLayout(page);
    form->addRow(note(QStringLiteral("This information will be printed on your documents."), page));

    eCompany_Name_ = addEdit("eCompany_Name", 60, true);
    eAddress_L1_ = addEdit("eAddress_L1", 60, true);
    eAddress_L2_ = addEdit("eAddress_L2", 60, true);
    eAddress_L3_ = addEdit("eAddress_L3", 60, true);
    // The three street lines are not trimmed on exit, and Values reads them as typed, so leading
    // blanks in them survive a round trip.
    eStreet1_ = addEdit("eStreet1", 60, false);
    eStreet2_ = addEdit("eStreet2", 60, false);
    eStreet3_ = addEdit("eStreet3", 60, false);
    eAddress_L4_ = addEdit("eAddress_L4", 60, true);
    form->addRow(QStringLiteral("&Name:"), eCompany_Name_);
    form->addRow(QStringLiteral("&Mailing:"), eAddress_L1_);
    form->addRow(QString(), eAddress_L2_);
    form->addRow(QString(), eAddress_L3_);
    form->addRow(QStringLiteral("&Street:"), eStreet1_);
    form->addRow(QString(), eStreet2_);
    form->addRow(QString(), eStreet3_);
    form->addRow(QString(), eAddress_L4_);

    cbCountry_ = new QComboBox(page);
    cbCountry_->setObjectName(QStringLiteral("cbCountry"));
    // The position is the country number: 0 Australia, 1 New Zealand, 2 United Kingdom. Country
    // returns the index as it stands, so reordering the items would change what a stored number
    // means.
    cbCountry_->addItems({QStringLiteral("Australia"), QStringLiteral("New Zealand"), QStringLiteral("United Kingdom")});
    form->addRow(QStringLiteral("C&ountry:"), cbCountry_);
    cbUseChartOfAccounts_ = new QCheckBox(QStringLiteral("Use Chart of Accounts?"), page);
    cbUseChartOfAccounts_->setObjectName(QStringLiteral("cbUseChartOfAccounts"));
    form->addRow(QString(), cbUseChartOfAccounts_);

    eLogo_ = new QLabel(page);
    eLogo_->setObjectName(QStringLiteral("eLogo"));
    // The size is fixed because showLogo scales the picture to the label's width and height, also
    // before any layout has run.
    eLogo_->setFixedSize(240, 80);
    eLogo_->setFrameShape(QFrame::StyledPanel);
    eLogo_->setAlignment(Qt::AlignCenter);
    eLogo_->setCursor(Qt::PointingHandCursor);
    auto* browse = new QPushButton(QStringLiteral("Browse"), page);
    browse->setObjectName(QStringLiteral("BtnBrowseLogo"));
    auto* clear = new QPushButton(QStringLiteral("Clear"), page);
    clear->setObjectName(QStringLiteral("BtnClearLogo"));
    auto* logoRow = new QHBoxLayout;
    logoRow->addWidget(eLogo_);
    auto* logoButtons = new QVBoxLayout;
    logoButtons->addWidget(browse);
    logoButtons->addWidget(clear);
    logoButtons->addStretch(1);
    logoRow->addLayout(logoButtons);
    logoRow->addStretch(1);
    form->addRow(QStringLiteral("Logo:"), logoRow);
    form->addRow(note(QStringLiteral("The image can be the letterhead, with all contact details, or just the company "
                                     "logo."),
                      page));
    form->addRow(note(QStringLiteral("The placement of the image is determined by the document style."), page));
    connect(browse, &QPushButton::clicked, this, [this] { Guarded([this] { browseLogo(); }); });
    connect(clear, &QPushButton::clicked, this, [this] { clearLogo(); });

    SpinLetterhead_ = new QSpinBox(page);
    SpinLetterhead_->setObjectName(QStringLiteral("SpinLetterhead"));
    // Wide enough for a stored height up to 100 to show unchanged; whatever
    // the user sets is held to 10..60. The value follows only finished input,
    // so typing "45" does not pass through 4.
    SpinLetterhead_->setRange(0, 999);
    SpinLetterhead_->setKeyboardTracking(false);
    auto* heightRow = new QHBoxLayout;
    heightRow->addWidget(SpinLetterhead_);
    heightRow->addWidget(new QLabel(QStringLiteral("mm. Height of pre-printed letterhead, or letterhead image."), page));
    heightRow->addStretch(1);
    form->addRow(QStringLiteral("Letterhead height:"), heightRow);
    form->addRow(note(QStringLiteral("The letterhead height must be between 10mm and 60mm."), page));

    // Indexed by the enum so that ValidateDetails can bring up the page a failed check names,
    // wherever its tab stands.
    pages_[int(DetailsPage::General)] = page;
    pcForm_->addTab(page, QStringLiteral("G&eneral"));
}

void TCompanyDetailsForm::buildContact()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsContactDetails"));
    auto* form = new QFormLayout(page);
    form->addRow(note(QStringLiteral("This information will be printed on your documents."), page));
    eContact_Name_ = addEdit("eContact_Name", 60, true);
    eTelephone_No_ = addEdit("eTelephone_No", 60, true);
    eFax_No_ = addEdit("eFax_No", 60, true);
    eWebsite_Address_ = addEdit("eWebsite_Address", 60, true);
    eEmail_Address_ = addEdit("eEmail_Address", 60, true);
    form->addRow(QStringLiteral("Contact &Name:"), eContact_Name_);
    form->addRow(QStringLiteral("&Telephone:"), eTelephone_No_);
    form->addRow(QStringLiteral("&Fax:"), eFax_No_);
    form->addRow(QStringLiteral("&Website:"), eWebsite_Address_);
    form->addRow(QStringLiteral("E-&mail:"), eEmail_Address_);
    pages_[int(DetailsPage::Contact)] = page;
    pcForm_->addTab(page, QStringLiteral("&Contact"));
}

void TCompanyDetailsForm::buildTax()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsTaxDetails"));
    auto* form = new QFormLayout(page);
    eGST_Number_ = addEdit("eGST_Number", 30, true);
    eABN_Number_ = addEdit("eABN_Number", 14, true);
    eACN_Number_ = addEdit("eACN_Number", 30, true);
    // Left without text, as are the registration box and the six invoice labels below: their
    // wording depends on the country and is set in countryChanged.
    lblGST_Number_ = new QLabel(page);
    lblABN_Number_ = new QLabel(QStringLiteral("ABN Number:"), page);
    lblACN_Number_ = new QLabel(QStringLiteral("ACN Number:"), page);
    form->addRow(lblGST_Number_, eGST_Number_);
    form->addRow(lblABN_Number_, eABN_Number_);
    form->addRow(lblACN_Number_, eACN_Number_);
    cbGSTRegistered_ = new QCheckBox(page);
    cbGSTRegistered_->setObjectName(QStringLiteral("cbGSTRegistered"));
    form->addRow(QString(), cbGSTRegistered_);

    GroupBox1_ = new QGroupBox(QStringLiteral("Invoice Type:"), page);
    GroupBox1_->setObjectName(QStringLiteral("GroupBox1"));
    // Radio buttons with the same parent exclude each other, so both must be children of the group
    // box for one choice to clear the other.
    rbExclusive_ = new QRadioButton(QStringLiteral("Exclusive"), GroupBox1_);
    rbExclusive_->setObjectName(QStringLiteral("rbExclusive"));
    rbInclusive_ = new QRadioButton(QStringLiteral("Inclusive"), GroupBox1_);
    rbInclusive_->setObjectName(QStringLiteral("rbInclusive"));
    auto* group = new QGridLayout(GroupBox1_);
    group->addWidget(rbExclusive_, 0, 0);
    group->addWidget(rbInclusive_, 0, 1);
    for (int i = 0; i < 6; ++i) {
        invoiceTypeLabels_[i] = new QLabel(GroupBox1_);
        invoiceTypeLabels_[i]->setObjectName(QStringLiteral("lblInvoiceType%1").arg(i + 1));
        // Labels 0 to 2 fill rows 1 to 3 under Exclusive, and 3 to 5 the same rows under
        // Inclusive. For i = 4 the row is 1 + 4 % 3 = 2 and the column 4 / 3 = 1.
        group->addWidget(invoiceTypeLabels_[i], 1 + i % 3, i / 3);
    }
    form->addRow(GroupBox1_);
    pages_[int(DetailsPage::Tax)] = page;
    // A provisional caption; countryChanged replaces it with the tax word of the country.
    pcForm_->addTab(page, QStringLiteral("GST"));
}

void TCompanyDetailsForm::buildProcessing()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsRefce"));
    auto* form = new QFormLayout(page);
    cbAging_ = new QComboBox(page);
    cbAging_->setObjectName(QStringLiteral("cbAging"));
    // The index is the aging period that Fill takes from the details and Values gives back, so the
    // order of these items is part of the stored data.
    cbAging_->addItems(
        {QStringLiteral("7 Days"), QStringLiteral("14 Days"), QStringLiteral("30 Days"), QStringLiteral("Calendar Months")});
    form->addRow(QStringLiteral("Preferred &Aging Period:"), cbAging_);
    form->addRow(note(QStringLiteral("Please enter the last reference numbers used for each type of document."), page));
    // One validator serves all four counters and belongs to the form. It admits an optional minus
    // and digits, and also an empty field, so ValidateDetails still has to judge the value.
    const auto* validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), this);
    auto counter = [&](const char* name) {
        // Nine characters allow at most 999999999, far inside qint64. No trimming on exit is
        // needed, as the validator refuses blanks while typing.
        QLineEdit* edit = addEdit(name, 9, false);
        edit->setValidator(validator);
        return edit;
    };
    eInvoice_Ref_ = counter("eInvoice_Ref");
    eQuote_Ref_ = counter("eQuote_Ref");
    eReceipt_Ref_ = counter("eReceipt_Ref");
    eCN_Ref_ = counter("eCN_Ref");
    form->addRow(QStringLiteral("&Invoice:"), eInvoice_Ref_);
    form->addRow(QStringLiteral("&Quote:"), eQuote_Ref_);
    form->addRow(QStringLiteral("&Receipt:"), eReceipt_Ref_);
    form->addRow(QStringLiteral("Cre&dit Note:"), eCN_Ref_);
    cxAdobe_ = new QCheckBox(QStringLiteral("Use the desktop's PDF viewer"), page);
    cxAdobe_->setObjectName(QStringLiteral("cxAdobe"));
    form->addRow(QStringLiteral("Preview Documents:"), cxAdobe_);
    pages_[int(DetailsPage::Processing)] = page;
    pcForm_->addTab(page, QStringLiteral("&Processing"));
}

void TCompanyDetailsForm::buildBank()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsBank"));
    auto* form = new QFormLayout(page);
    form->addRow(note(QStringLiteral("This information is printed on the deposit supplement and remittance advice."), page));
    eBankName_ = addEdit("eBankName", 60, true);
    eBranchName_ = addEdit("eBranchName", 60, true);
    eAddress1_ = addEdit("eAddress1", 60, true);
    eAddress2_ = addEdit("eAddress2", 60, true);
    eAccountName_ = addEdit("eAccountName", 60, true);
    form->addRow(QStringLiteral("&Bank:"), eBankName_);
    form->addRow(QStringLiteral("B&ranch:"), eBranchName_);
    form->addRow(QStringLiteral("A&ddress:"), eAddress1_);
    form->addRow(QString(), eAddress2_);
    form->addRow(QStringLiteral("Account &Name:"), eAccountName_);

    // This row and the UK row each have a container widget, so countryChanged can hide a whole
    // row, labels included, with one call.
    lcAccountNumber_ = new QWidget(page);
    lcAccountNumber_->setObjectName(QStringLiteral("lcAccountNumber"));
    auto* row = new QHBoxLayout(lcAccountNumber_);
    row->setContentsMargins(0, 0, 0, 0);
    eBankCode_ = addEdit("eBankCode", 2, true);
    // The length of 20 here and for the account is provisional: countryChanged sets the country's
    // own limits on both.
    eBankBranch_ = addEdit("eBankBranch", 20, true);
    eAccount_ = addEdit("eAccount", 20, true);
    eSuffix_ = addEdit("eSuffix", 3, true);
    lblBankCode_ = new QLabel(QStringLiteral("Account Number:"), lcAccountNumber_);
    lblBankBranch_ = new QLabel(lcAccountNumber_);
    lblAccount_ = new QLabel(lcAccountNumber_);
    lblSuffix_ = new QLabel(QStringLiteral("-"), lcAccountNumber_);
    // The casts give the braced list one element type; labels and edits are different classes, and
    // the type could not be deduced otherwise.
    for (QWidget* w : {static_cast<QWidget*>(lblBankCode_), static_cast<QWidget*>(eBankCode_),
                       static_cast<QWidget*>(lblBankBranch_), static_cast<QWidget*>(eBankBranch_),
                       static_cast<QWidget*>(lblAccount_), static_cast<QWidget*>(eAccount_),
                       static_cast<QWidget*>(lblSuffix_), static_cast<QWidget*>(eSuffix_)})
        row->addWidget(w);
    row->addStretch(1);
    form->addRow(lcAccountNumber_);

    lcUKAccountNumber_ = new QWidget(page);
    lcUKAccountNumber_->setObjectName(QStringLiteral("lcUKAccountNumber"));
    auto* ukRow = new QHBoxLayout(lcUKAccountNumber_);
    ukRow->setContentsMargins(0, 0, 0, 0);
    eUKBankBranch_ = addEdit("eUKBankBranch", 6, true);
    eUKAccount_ = addEdit("eUKAccount", 8, true);
    ukRow->addWidget(new QLabel(QStringLiteral("Sort Code:"), lcUKAccountNumber_));
    ukRow->addWidget(eUKBankBranch_);
    ukRow->addWidget(new QLabel(QStringLiteral("Account Number:"), lcUKAccountNumber_));
    ukRow->addWidget(eUKAccount_);
    ukRow->addStretch(1);
    form->addRow(lcUKAccountNumber_);
    // This list decides both which fields get the event filter and which ones eventFilter sends to
    // bankKeyFilter. A new bank field left out of it would accept any character.
    bankEdits_ = {eBankCode_, eBankBranch_, eAccount_, eSuffix_, eUKBankBranch_, eUKAccount_};

    cxShowRemit_ = new QCheckBox(QStringLiteral("Show remittance advice on invoices and statements?"), page);
    cxShowRemit_->setObjectName(QStringLiteral("cxShowRemit"));
    cxShowBank_ = new QCheckBox(QStringLiteral("Include your bank details on the remittance advice?"), page);
    cxShowBank_->setObjectName(QStringLiteral("cxShowBank"));
    form->addRow(cxShowRemit_);
    form->addRow(cxShowBank_);
    pages_[int(DetailsPage::Bank)] = page;
    pcForm_->addTab(page, QStringLiteral("&Bank"));
}

// Loads the widgets first and adapts them to the country last, since countryChanged may empty bank
// fields whose loaded text does not fit the country's limits.
void TCompanyDetailsForm::Fill(const CompanyDetails& d, bool countryChoosable, int presetCountry)
{
    // While this is set, the letterhead height is not clamped and the e-mail text is not filtered:
    // stored values appear unchanged until the user edits them.
    filling_ = true;
    eCompany_Name_->setText(d.companyName);
    eAddress_L1_->setText(d.addressMail1);
    eAddress_L2_->setText(d.addressMail2);
    eAddress_L3_->setText(d.addressMail3);
    eStreet1_->setText(d.street1);
    eStreet2_->setText(d.street2);
    eStreet3_->setText(d.street3);
    eAddress_L4_->setText(d.addressL4);
    cbUseChartOfAccounts_->setChecked(d.useChartOfAccounts);
    SpinLetterhead_->setValue(d.letterheadHeight);
    eContact_Name_->setText(d.contactName);
    eTelephone_No_->setText(d.telephoneNo);
    eFax_No_->setText(d.faxNo);
    eWebsite_Address_->setText(d.websiteAddress);
    eEmail_Address_->setText(d.emailAddress);
    eGST_Number_->setText(d.gstNumber);
    eABN_Number_->setText(d.abnNumber);
    eACN_Number_->setText(d.acnNumber);
    cbGSTRegistered_->setChecked(d.gstRegistered);
    rbInclusive_->setChecked(d.gstInclusive);
    rbExclusive_->setChecked(!d.gstInclusive);
    cbAging_->setCurrentIndex(d.agingPeriod);
    eInvoice_Ref_->setText(counterText(d.invoiceRef));
    eQuote_Ref_->setText(counterText(d.quoteRef));
    eReceipt_Ref_->setText(counterText(d.receiptRef));
    eCN_Ref_->setText(counterText(d.creditNoteRef));
    cxAdobe_->setChecked(d.externalPreview);
    eBankName_->setText(d.bankName);
    eBranchName_->setText(d.branchName);
    eAddress1_->setText(d.bankAddress1);
    eAddress2_->setText(d.bankAddress2);
    eAccountName_->setText(d.accountName);
    eBankCode_->setText(d.bankCode);
    eBankBranch_->setText(d.bankBranch);
    eAccount_->setText(d.account);
    eSuffix_->setText(d.suffix);
    eUKBankBranch_->setText(d.ukBankBranch);
    eUKAccount_->setText(d.ukAccount);
    cxShowRemit_->setChecked(d.showRemittance);
    cxShowBank_->setChecked(d.showBankDetails);
    SetChosenLogo(d.logoFile);

    cbCountry_->setEnabled(countryChoosable);
    // For a company still to be set up the preset wins over the record: with presetCountry 1 the
    // combo shows New Zealand even if the record holds 0. Otherwise the record's country is shown
    // in a disabled combo.
    const int country = countryChoosable ? presetCountry : d.country;
    // Blocked so that the layout is worked out once, below, and not while the form is half loaded.
    const QSignalBlocker block(cbCountry_);
    // A number outside 0 to 2 falls back to 0, so the combo is never left without a choice.
    cbCountry_->setCurrentIndex(country >= 0 && country <= 2 ? country : 0);
    filling_ = false;
    // Called outright because the signal is blocked, and because it would stay silent anyway for a
    // country that is already selected, such as 0 on a new form; the captions would then remain
    // blank.
    countryChanged();
    changeInvoiceTypeEnabled();
    showRemitChanged();
}

// Reads the fields of hidden rows too, so bank or tax numbers the current country does not show
// are kept, unless countryChanged has emptied them.
CompanyDetails TCompanyDetailsForm::Values() const
{
    // Trims again although the fields trim on exit: text set by code, or still being typed, has
    // not been through editingFinished.
    auto t = [](const QLineEdit* e) { return e->text().trimmed(); };
    CompanyDetails d;
    d.companyName = t(eCompany_Name_);
    d.addressMail1 = t(eAddress_L1_);
    d.addressMail2 = t(eAddress_L2_);
    d.addressMail3 = t(eAddress_L3_);
    d.street1 = eStreet1_->text();
    d.street2 = eStreet2_->text();
    d.street3 = eStreet3_->text();
    d.addressL4 = t(eAddress_L4_);
    d.country = Country();
    d.useChartOfAccounts = cbUseChartOfAccounts_->isChecked();
    d.letterheadHeight = SpinLetterhead_->value();
    d.contactName = t(eContact_Name_);
    d.telephoneNo = t(eTelephone_No_);
    d.faxNo = t(eFax_No_);
    d.websiteAddress = t(eWebsite_Address_);
    d.emailAddress = t(eEmail_Address_);
    d.gstNumber = t(eGST_Number_);
    d.abnNumber = t(eABN_Number_);
    d.acnNumber = t(eACN_Number_);
    d.gstRegistered = cbGSTRegistered_->isChecked();
    d.gstInclusive = rbInclusive_->isChecked();
    // A combo with nothing selected reports -1, which counts here as the first period.
    d.agingPeriod = std::max(0, cbAging_->currentIndex());
    d.invoiceRef = counterValue(eInvoice_Ref_);
    d.quoteRef = counterValue(eQuote_Ref_);
    d.receiptRef = counterValue(eReceipt_Ref_);
    d.creditNoteRef = counterValue(eCN_Ref_);
    d.externalPreview = cxAdobe_->isChecked();
    d.bankName = t(eBankName_);
    d.branchName = t(eBranchName_);
    d.bankAddress1 = t(eAddress1_);
    d.bankAddress2 = t(eAddress2_);
    d.accountName = t(eAccountName_);
    d.bankCode = t(eBankCode_);
    d.bankBranch = t(eBankBranch_);
    d.account = t(eAccount_);
    d.suffix = t(eSuffix_);
    d.ukBankBranch = t(eUKBankBranch_);
    d.ukAccount = t(eUKAccount_);
    d.showRemittance = cxShowRemit_->isChecked();
    d.showBankDetails = cxShowBank_->isChecked();
    // The path as chosen, not a copy; the file itself is copied only after OK, in
    // EditCompanyDetails.
    d.logoFile = chosenLogo_;
    return d;
}

int TCompanyDetailsForm::Country() const
{
    // A combo without a selection gives -1; the callers rely on a number from 0 up.
    return std::max(0, cbCountry_->currentIndex());
}

QWidget* TCompanyDetailsForm::Page(DetailsPage page) const
{
    return pages_[int(page)];
}

QLineEdit* TCompanyDetailsForm::Field(DetailsField field) const
{
    // Links a failed check to the widget its message points at. There is no default case, so
    // compilers that check enum switches can report a DetailsField added without one.
    switch (field) {
    case DetailsField::CompanyName: return eCompany_Name_;
    case DetailsField::EmailAddress: return eEmail_Address_;
    case DetailsField::InvoiceRef: return eInvoice_Ref_;
    case DetailsField::QuoteRef: return eQuote_Ref_;
    case DetailsField::ReceiptRef: return eReceipt_Ref_;
    case DetailsField::CreditNoteRef: return eCN_Ref_;
    case DetailsField::BankCode: return eBankCode_;
    case DetailsField::BankBranch: return eBankBranch_;
    case DetailsField::Account: return eAccount_;
    case DetailsField::Suffix: return eSuffix_;
    case DetailsField::UKBankBranch: return eUKBankBranch_;
    case DetailsField::UKAccount: return eUKAccount_;
    case DetailsField::ABNNumber: return eABN_Number_;
    case DetailsField::GSTNumber: return eGST_Number_;
    }
    return nullptr;
}

// Judges the same values that would be saved, together with the used numbers and the name test
// supplied through SetUsedNumbers and SetNameTaken. Only one failure is shown at a time.
bool TCompanyDetailsForm::ValidateDetails()
{
    const std::optional<DetailsCheck> failure = ValidateCompanyDetails(Values(), used_, nameTaken_);
    if (!failure)
        return true;
    // The page comes to the front before the message, which points at a field that would otherwise
    // lie on a hidden tab.
    pcForm_->setCurrentWidget(Page(failure->page));
    mHint_->ShowMsg(Field(failure->field), failure->message);
    return false;
}

void TCompanyDetailsForm::showEvent(QShowEvent* e)
{
    TModalBaseForm::showEvent(e);
    // A spontaneous show comes from the window system, for instance on restoring a minimised
    // window; centring again would move the dialog from where the user put it.
    if (e->spontaneous())
        return;
    // At first start there is no main window on screen to be centred on.
    const QWidget* owner = parentWidget();
    // On a free area of 1920 by 1040 at the origin, a dialog of 600 by 500 has its corner put at
    // (959 - 299, 519 - 249) = (660, 270).
    if (!owner || !owner->isVisible() || owner->isMinimized()) {
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
    // The user starts with the company's name: what is typed goes there, and
    // a blank typed is a blank in it, never a press of OK.
    activateWindow();
    // Only with General in front is the name field visible and able to take the focus.
    if (pcForm_->currentIndex() == 0) {
        eCompany_Name_->setFocus(Qt::ActiveWindowFocusReason);
        // Puts the cursor behind the name without selecting it, so the first key typed adds to the
        // name instead of replacing it.
        eCompany_Name_->end(false);
    }
}

void TCompanyDetailsForm::OkClicked()
{
    // The last field's own exit work (trimming) runs before the checks.
    okButton()->setFocus(Qt::OtherFocusReason);
    // After a failed check the base handler is not called, and the dialog stays open with
    // everything the user entered.
    if (ValidateDetails())
        TModalBaseForm::OkClicked();
}

// Brings captions, visibility and length limits into line with the chosen country. It works from
// the combo alone, so it can be run again at any time; what it clears from bank fields does not
// come back when the country is changed back.
void TCompanyDetailsForm::countryChanged()
{
    const int country = Country();
    const CountryLayout layout = LayoutForCountry(country);
    // Visibility follows the widget tree only once the dialog is shown, so
    // the hidden state is set on each widget itself.
    for (QWidget* w : {static_cast<QWidget*>(lblGST_Number_), static_cast<QWidget*>(eGST_Number_)})
        w->setHidden(!layout.taxNumberVisible);
    for (QWidget* w : {static_cast<QWidget*>(lblABN_Number_), static_cast<QWidget*>(eABN_Number_),
                       static_cast<QWidget*>(lblACN_Number_), static_cast<QWidget*>(eACN_Number_)})
        w->setHidden(!layout.abnAcnVisible);
    lcAccountNumber_->setHidden(!layout.auNzBankVisible);
    lcUKAccountNumber_->setHidden(!layout.ukBankVisible);
    GroupBox1_->setHidden(!layout.invoiceTypeVisible);

    const TaxCaptions captions = TaxCaptionsFor(TaxWordFor(country));
    // The tab is looked up from its page, so the caption lands right even if tabs are moved.
    pcForm_->setTabText(pcForm_->indexOf(Page(DetailsPage::Tax)), captions.page);
    lblGST_Number_->setText(captions.numberLabel);
    cbGSTRegistered_->setText(captions.registered);
    // The captions must hold six entries in the order buildTax placed the labels: three for
    // Exclusive, then three for Inclusive.
    for (int i = 0; i < 6; ++i)
        invoiceTypeLabels_[i]->setText(captions.invoiceTypeLabels.at(i));

    // Code and suffix are hidden one by one because branch and account beside them in the same row
    // may have to stay.
    for (QWidget* w : {static_cast<QWidget*>(lblBankCode_), static_cast<QWidget*>(eBankCode_),
                       static_cast<QWidget*>(lblSuffix_), static_cast<QWidget*>(eSuffix_)})
        w->setHidden(!layout.codeAndSuffixVisible);
    lblBankBranch_->setText(layout.branchCaption);
    lblAccount_->setText(layout.accountCaption);
    // Text that is too long is emptied, not shortened: with a limit of 9, a 12-digit account
    // becomes blank instead of a plausible but wrong 9-digit one. The check has to come before
    // setMaxLength, which would cut the text itself. Text of exactly the limit stays.
    auto limit = [](QLineEdit* edit, int maxLength) {
        if (edit->text().size() > maxLength)
            edit->clear();
        edit->setMaxLength(maxLength);
    };
    limit(eBankBranch_, layout.branchMaxLength);
    limit(eAccount_, layout.accountMaxLength);
    // Hiding alone would not do: Values reads hidden fields too, and the old code and suffix would
    // be saved with the new country's account.
    if (layout.emptyCodeAndSuffix) {
        eBankCode_->clear();
        eSuffix_->clear();
    }
}

// Greys out the choice without changing it, so the invoice type is still returned by Values and is
// there again when the box is ticked.
void TCompanyDetailsForm::changeInvoiceTypeEnabled()
{
    const bool on = cbGSTRegistered_->isChecked();
    rbExclusive_->setEnabled(on);
    rbInclusive_->setEnabled(on);
    for (QLabel* label : invoiceTypeLabels_)
        label->setEnabled(on);
}

void TCompanyDetailsForm::showRemitChanged()
{
    const bool on = cxShowRemit_->isChecked();
    // Bank details have no place without the remittance advice, so the tick is removed along with
    // it. Turning the advice on again enables the box but leaves it unticked.
    if (!on)
        cxShowBank_->setChecked(false);
    cxShowBank_->setEnabled(on);
}

void TCompanyDetailsForm::emailChanged(const QString& text)
{
    if (filling_)
        return;
    const EmailFilterResult filtered = FilterEmailText(text);
    // Replaced only when something was filtered out; otherwise each key typed in the middle of the
    // address would send the cursor to the end.
    if (filtered.text != text) {
        // Without the block, setText would run this handler again for the filtered text.
        const QSignalBlocker block(eEmail_Address_);
        eEmail_Address_->setText(filtered.text);
        eEmail_Address_->setCursorPosition(int(filtered.text.size()));
    }
    if (!filtered.removed.isEmpty())
        mHint_->ShowMsg(eEmail_Address_, EmailFilterHint(filtered.removed));
}

// Fill, browseLogo and clearLogo all come through here, which keeps the picture shown and the path
// returned by Values in step.
void TCompanyDetailsForm::SetChosenLogo(const QString& fileName)
{
    chosenLogo_ = fileName;
    showLogo();
}

void TCompanyDetailsForm::showLogo()
{
    QPixmap picture;
    if (!chosenLogo_.isEmpty() && QFileInfo(chosenLogo_).isFile())
        picture.load(chosenLogo_);
    // No logo, a missing file and an unreadable picture all end in an empty box. chosenLogo_ is
    // kept, so failing to show a picture does not change the choice.
    if (picture.isNull()) {
        eLogo_->clear();
        return;
    }
    // Fitted into the box with its proportions kept.
    QPixmap fitted = picture.scaledToWidth(eLogo_->width(), Qt::SmoothTransformation);
    // Width first, height only if needed: 480 by 320 becomes 240 by 160, which is too tall for 80,
    // so it ends as 120 by 80. The second scaling starts from the original to avoid blurring
    // twice. Small pictures are enlarged the same way.
    if (fitted.height() > eLogo_->height())
        fitted = picture.scaledToHeight(eLogo_->height(), Qt::SmoothTransformation);
    eLogo_->setPixmap(fitted);
}

void TCompanyDetailsForm::browseLogo()
{
    // Starts in the folder of the present logo, or in the user's documents without one. Cancelling
    // returns an empty name, which leaves the choice alone.
    const QString chosen = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open"), chosenLogo_.isEmpty() ? UserDocumentsFolder() : QFileInfo(chosenLogo_).path(),
        QStringLiteral("Pictures (*.bmp *.jpg *.jpeg *.png *.gif);;All files (*)"));
    if (!chosen.isEmpty())
        SetChosenLogo(chosen);
}

void TCompanyDetailsForm::clearLogo()
{
    // Clears only the dialog's choice; the company's logo file is not touched before OK.
    SetChosenLogo(QString());
}

// Handles both halves of a key stroke in a bank field: the press decides whether the character may
// enter, the release whether the focus moves on. Returning true swallows the key.
bool TCompanyDetailsForm::bankKeyFilter(QLineEdit* edit, QEvent* e)
{
    auto* key = static_cast<QKeyEvent*>(e);
    // Control is followed by its own press and release, because BankCharacterPasses is later told
    // whether it is held.
    if (key->key() == Qt::Key_Control) {
        ctrlHeld_ = e->type() == QEvent::KeyPress;
        return false;
    }
    // By the release the typed character is already in the field, so the length compared with the
    // maximum includes it.
    if (e->type() == QEvent::KeyRelease) {
        if (BankKeyMovesFocus(key->key(), Country(), int(edit->text().size()), edit->maxLength())) {
            QWidget* next = edit->nextInFocusChain();
            // The focus chain is a ring, so the walk ends at the field itself if nothing else
            // qualifies. Fields hidden for this country, disabled ones and those Tab does not
            // reach are passed over.
            while (next != edit && !(next->isVisibleTo(this) && next->isEnabled() &&
                                     (next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus))
                next = next->nextInFocusChain();
            next->setFocus(Qt::TabFocusReason);
        }
        return false;
    }
    // Keys that type nothing (arrows, Home, Delete...) and the dialog's own
    // keys pass; every typed character is judged.
    QChar ch;
    // Control with a letter is turned into its control code, as the event's text may be empty for
    // such keys: Ctrl+C gives 3 and Ctrl+V gives 22.
    if (key->modifiers().testFlag(Qt::ControlModifier) && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
        ch = QChar(char16_t(key->key() - Qt::Key_A + 1));
    else if (!key->text().isEmpty())
        ch = key->text().at(0);
    else
        return false;
    // Tab, Return, line feed and Escape carry text as well, but they drive the dialog and must not
    // be judged as input.
    switch (ch.unicode()) {
    case u'\t':
    case u'\r':
    case u'\n':
    case 0x1B: return false;
    default: break;
    }
    return !BankCharacterPasses(ch, ctrlHeld_, Country());
}

bool TCompanyDetailsForm::abnKeyFilter(QEvent* e)
{
    auto* key = static_cast<QKeyEvent*>(e);
    // Any other key goes on to the field as usual.
    if (!IsSampleAbnKey(key->key(), key->modifiers(), TestingSwitch()))
        return false;
    // Press and release are both swallowed, so the key itself types nothing; the sample number is
    // put in on the release.
    if (e->type() == QEvent::KeyRelease)
        eABN_Number_->setText(QLatin1String(SampleABN));
    return true;
}

bool TCompanyDetailsForm::eventFilter(QObject* watched, QEvent* e)
{
    const bool keyEvent = e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease;
    if (keyEvent) {
        // When the form's own filter lets a key pass, the base class still gets its turn; when it
        // takes the key, the base class is not asked.
        if (watched == eABN_Number_)
            return abnKeyFilter(e) || TModalBaseForm::eventFilter(watched, e);
        if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && bankEdits_.contains(edit))
            return bankKeyFilter(edit, e) || TModalBaseForm::eventFilter(watched, e);
    }
    if (watched == eLogo_ && e->type() == QEvent::MouseButtonRelease) {
        Guarded([this] { browseLogo(); });
        return true;
    }
    return TModalBaseForm::eventFilter(watched, e);
}

// Returns true only when the user accepted and the record was changed. The order after OK matters:
// the record is written first, then the logo and list entry, and only then are the screens told.
bool EditCompanyDetails(TTollisSystem& system, TCompanyListManager& companies, TDirManager& dirs,
                        const QString& presetName, QObject* mainWindow)
{
    const TProcLogger log = LogEnter(QStringLiteral("EditCompanyDetails"));
    Company_Rec& company = system.Company();
    const QString logo = dirs.GetLogoFileName();
    CompanyDetails details = ReadCompanyDetails(company, presetName);
    // The logo is a file of the company, not part of the record, so its path is added here; it is
    // also what the choice is compared with after OK.
    details.logoFile = logo;

    // The country is chosen once, when the company is set up; it decides the
    // tax word and the tax categories made for it.
    const bool countryChoosable = TestingSwitch() || company.Company_Name.isEmpty();
    const int presetCountry = hasService<TIniFileSettings>() ? GetIniFileSettings().Country : 0;

    // A null or non-widget mainWindow gives a dialog without a parent, which showEvent then
    // centres on the screen.
    TCompanyDetailsForm form(qobject_cast<QWidget*>(mainWindow));
    form.Fill(details, countryChoosable, presetCountry);
    form.SetUsedNumbers(HighestUsedNumbers(system));
    // The lambda holds the list by reference, which is sound because the form lives no longer than
    // this call.
    form.SetNameTaken([&companies](const QString& name) { return companies.NameExists(name, true); });
    // Nothing reaches the record before OK, so Cancel leaves the company
    // exactly as it was.
    if (form.Execute() != mrOk)
        return false;

    const CompanyDetails values = form.Values();
    // Taken before the record is written; afterwards the old period could no longer be compared.
    const quint8 agingBefore = company.Preferred_Aging_Period;
    WriteCompanyDetails(values, company);
    // The case-insensitive comparison keeps an unchanged logo from being copied onto itself. A
    // copy that fails is only logged, and the other details are still kept.
    if (values.logoFile.compare(logo, Qt::CaseInsensitive) != 0 && !ReplaceLogoFile(dirs, values.logoFile))
        DebugMsg(QStringLiteral("The logo %1 could not be copied; the company keeps its logo").arg(values.logoFile));
    // The company list keeps its own copy of the name; it is taken from the record after the
    // write, so both show the same text.
    if (TCompanyListItem* item = companies.FindByGUID(system.CompanyKey()))
        item->CompanyName = company.Company_Name.text();

    // Sent after the record is written, so a screen that reads it on this message finds the new
    // details. The second message goes out only when the aging period changed.
    system.BroadcastMessage(WM_COMPANY_DETAILS_CHANGED, ckRefresh, nullptr);
    if (company.Preferred_Aging_Period != agingBefore)
        system.BroadcastMessage(WM_PROCESSING_DATE_CHANGED, ckRefresh, nullptr);
    // The changes are so far only in memory; this asks the main window to save them. Without a
    // main window nothing here requests a save.
    if (mainWindow)
        PostProgramMessage(mainWindow, WM_SAVE_DATA);
    return true;
}

} // namespace qm
