/*
 * Runs three dialogs of letter writing: choosing a letter template, choosing customers and output
 * for a mail merge, and setting a letter's paper and margins. Each one fills its widgets in the
 * constructor, keeps dependent widgets in step through signals, and does its final work in
 * OkClicked before handing on to the base class. The merge dialog keeps rows_ parallel to the
 * table rows, and whatever reorders one must reorder the other. The page layout dialog shows whole
 * millimetres but takes and returns twips.
 */
#include "output/letters/letter_dialogs.h"

#include "frame/help.h"
#include "frame/msg_as_hint.h"
#include "store/customer_list.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

namespace {

constexpr int kSelectLetterHelp = 79;
constexpr int kMailMergeHelp = 96;

} // namespace

QString BlankLetterEntry()
{
    // The entry is recognised by this text alone: documentChanged and OkClicked compare the
    // current choice with it.
    return QStringLiteral("<Start with a blank document>");
}

QStringList LetterTemplateNames(const QString& folder)
{
    // A folder that does not exist gives an empty list. The suffix is matched in any case, and
    // only the last one is cut off, so "Offer.2.rtf" is listed as "Offer.2".
    QStringList names;
    const QDir dir(folder);
    // Hidden files are left out as the system's own files are.
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase))
        if (info.suffix().compare(QLatin1String("rtf"), Qt::CaseInsensitive) == 0)
            names << info.completeBaseName();
    return names;
}

TSelectLetterForm::TSelectLetterForm(const QString& folder, QWidget* parent) : TModalBaseForm(parent), folder_(folder)
{
    setObjectName(QStringLiteral("TSelectLetterForm"));
    SetHelpContext(this, kSelectLetterHelp);
    connect(this, &TModalBaseForm::helpRequested, this, [this] { ShowHelpContext(HelpContext(this)); });

    auto* layout = new QVBoxLayout(lcForm());
    auto* form = new QFormLayout;
    cbDocuments_ = new QComboBox(this);
    cbDocuments_->setObjectName(QStringLiteral("cbDocuments"));
    cbDocuments_->setMinimumWidth(320);
    cbDocuments_->addItems(LetterTemplateNames(folder));
    cbDocuments_->addItem(BlankLetterEntry());
    // Picks the first template, or the blank entry when the folder holds none.
    cbDocuments_->setCurrentIndex(0);
    form->addRow(QStringLiteral("Letters:"), cbDocuments_);
    layout->addLayout(form);

    lgMergeOptions_ = new QGroupBox(QStringLiteral("Merge Printing Options"), this);
    lgMergeOptions_->setObjectName(QStringLiteral("lgMergeOptions"));
    auto* options = new QVBoxLayout(lgMergeOptions_);
    cbPrintImmediately_ = new QCheckBox(QStringLiteral("&Print letter(s) immediately (without editing)"), this);
    cbPrintImmediately_->setObjectName(QStringLiteral("cbPrintImmediately"));
    cbPrintEnvelopes_ = new QCheckBox(QStringLiteral("Print &envelope(s) as well"), this);
    cbPrintEnvelopes_->setObjectName(QStringLiteral("cbPrintEnvelopes"));
    cbPrintLabels_ = new QCheckBox(QStringLiteral("Print &address label(s) as well"), this);
    cbPrintLabels_->setObjectName(QStringLiteral("cbPrintLabels"));
    options->addWidget(cbPrintImmediately_);
    options->addWidget(cbPrintEnvelopes_);
    options->addWidget(cbPrintLabels_);
    layout->addWidget(lgMergeOptions_);

    // Hidden parts keep their place so that the dialog does not jump.
    for (QWidget* w : {static_cast<QWidget*>(lgMergeOptions_), static_cast<QWidget*>(cbPrintEnvelopes_),
                       static_cast<QWidget*>(cbPrintLabels_)}) {
        // sizePolicy() returns a copy, so the changed policy has to be set back on the widget.
        QSizePolicy p = w->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        w->setSizePolicy(p);
    }
    lgMergeOptions_->setVisible(false);
    cbPrintEnvelopes_->setVisible(false);
    cbPrintLabels_->setVisible(false);
    okButton()->setText(QStringLiteral("Write Letter..."));

    // Connected only after the list is filled, so no signal runs the handlers while the widgets
    // they use are still missing. That is why documentChanged is called by hand below to set the
    // first state.
    connect(cbDocuments_, &QComboBox::currentIndexChanged, this, [this] { documentChanged(); });
    connect(cbPrintImmediately_, &QCheckBox::toggled, this, [this] { printImmediatelyChanged(); });
    documentChanged();
    SizeToFit();
}

void TSelectLetterForm::documentChanged()
{
    const bool blank = cbDocuments_->currentText() == BlankLetterEntry();
    lgMergeOptions_->setVisible(!blank);
    // Moving to another template ticks this again even if the user had cleared it; the blank entry
    // clears it.
    cbPrintImmediately_->setChecked(!blank && cbDocuments_->count() > 1);
    // toggled is sent only when the tick changes. Going from one template to another with the box
    // already ticked sends nothing, so the update is made directly.
    printImmediatelyChanged();
}

void TSelectLetterForm::printImmediatelyChanged()
{
    const bool on = cbPrintImmediately_->isChecked();
    // Hiding these boxes does not clear their ticks.
    cbPrintEnvelopes_->setVisible(on);
    cbPrintLabels_->setVisible(on);
    okButton()->setText(on ? QStringLiteral("Merge Print") : QStringLiteral("Write Letter..."));
}

void TSelectLetterForm::OkClicked()
{
    const QString name = cbDocuments_->currentText();
    // Stays empty for the blank entry, which is how a blank document differs from a template.
    fileName_.clear();
    if (name != BlankLetterEntry()) {
        // The file as the folder spells its extension.
        const QDir dir(folder_);
        // The list shows names without their extension, so the folder is searched again for the
        // real file. If two files differ only in the case of the extension, the last one listed is
        // taken.
        for (const QFileInfo& info : dir.entryInfoList(QDir::Files))
            if (info.completeBaseName() == name && info.suffix().compare(QLatin1String("rtf"), Qt::CaseInsensitive) == 0)
                fileName_ = info.filePath();
        // Nothing matched, for example because the file was removed while the dialog was open. A
        // path is still formed, so a chosen template does not look like the blank entry.
        if (fileName_.isEmpty())
            fileName_ = dir.filePath(name + QStringLiteral(".RTF"));
    }
    TModalBaseForm::OkClicked();
}

QString MergeInfoText(bool toPrinter, bool envelopes, bool labels)
{
    // Printer with both extras reads " Merge to printer, print envelopes and labels"; with labels
    // alone it ends in ", print labels".
    QString text = toPrinter ? QStringLiteral(" Merge to printer") : QStringLiteral(" Merge to preview");
    if (envelopes)
        text += QStringLiteral(", print envelopes");
    if (labels)
        text += envelopes ? QStringLiteral(" and labels") : QStringLiteral(", print labels");
    return text;
}

TDoMailMergeForm::TDoMailMergeForm(TCustomers& customers, qint32 cashSaleCustomer,
                                   const QList<const TCustomer*>& ticked, QWidget* parent)
    : TModalBaseForm(parent)
{
    setObjectName(QStringLiteral("TDoMailMergeForm"));
    setWindowTitle(QStringLiteral("Perform Mail Merge"));
    SetHelpContext(this, kMailMergeHelp);
    connect(this, &TModalBaseForm::helpRequested, this, [this] { ShowHelpContext(HelpContext(this)); });

    auto* layout = new QVBoxLayout(lcForm());
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbSelectAll_ = bar->addAction(QStringLiteral("Select All"));
    tbSelectAll_->setToolTip(QStringLiteral("Select all customers"));
    bar->addSeparator();
    tbToPrinter_ = bar->addAction(QStringLiteral("To Printer"));
    tbToPrinter_->setToolTip(QStringLiteral("Merge to printer"));
    tbToPreview_ = bar->addAction(QStringLiteral("To Preview"));
    tbToPreview_->setToolTip(QStringLiteral("Merge to Preview"));
    // An action group is exclusive by default, so checking one destination unchecks the other.
    auto* destination = new QActionGroup(this);
    for (QAction* a : {tbToPrinter_, tbToPreview_}) {
        a->setCheckable(true);
        destination->addAction(a);
    }
    bar->addSeparator();
    tbEnvelopes_ = bar->addAction(QStringLiteral("Envelopes"));
    tbEnvelopes_->setToolTip(QStringLiteral("Print envelopes afterwards"));
    tbLabels_ = bar->addAction(QStringLiteral("Labels"));
    tbLabels_->setToolTip(QStringLiteral("Print labels afterwards"));
    tbEnvelopes_->setCheckable(true);
    tbLabels_->setCheckable(true);
    layout->addWidget(bar);
    lInfo_ = new QLabel(this);
    lInfo_->setObjectName(QStringLiteral("lInfo"));
    layout->addWidget(lInfo_);

    // rows_ holds pointers to the customers in the caller's collection, which must outlive the
    // dialog. Customers tagged for deletion and the cash sale customer are left out.
    for (int i = 0; i < customers.Count(); ++i) {
        TCustomer* c = customers.Customer_At(i);
        if (c->Rec.Tagged_For_Deletion || c->Rec.LRN == cashSaleCustomer)
            continue;
        rows_ << c;
    }
    gdCustomers_ = new QTableWidget(int(rows_.size()), 3, this);
    gdCustomers_->setObjectName(QStringLiteral("gdCustomers"));
    gdCustomers_->setHorizontalHeaderLabels({QString(), QStringLiteral("Code"), QStringLiteral("Name")});
    gdCustomers_->verticalHeader()->hide();
    gdCustomers_->setSelectionBehavior(QAbstractItemView::SelectRows);
    gdCustomers_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    gdCustomers_->setColumnWidth(0, 28);
    gdCustomers_->setColumnWidth(1, 90);
    for (int row = 0; row < rows_.size(); ++row) {
        auto* tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Compares pointers, so the ticked customers must be the very objects held in the
        // collection, not copies of them.
        tick->setCheckState(ticked.contains(rows_[row]) ? Qt::Checked : Qt::Unchecked);
        gdCustomers_->setItem(row, 0, tick);
        for (int col : {1, 2}) {
            auto* item = new QTableWidgetItem(col == 1 ? rows_[row]->Rec.Code.text() : rows_[row]->Rec.Name.text());
            // Without the editable flag the code and name are read-only in the table.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            gdCustomers_->setItem(row, col, item);
        }
    }
    // The table's own sorting would move the cells and leave rows_ behind, so header clicks go to
    // SortBy. The tick column does not sort.
    connect(gdCustomers_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column == 1 || column == 2)
            SortBy(column);
    });
    layout->addWidget(gdCustomers_, 1);

    connect(tbSelectAll_, &QAction::triggered, this, [this] { SelectAll(); });
    for (QAction* a : {tbToPrinter_, tbToPreview_, tbEnvelopes_, tbLabels_})
        connect(a, &QAction::toggled, this, [this] { updateInfo(); });
    // Comes last because it checks an action and writes to lInfo_, so both must exist. It also
    // makes sure that one destination is checked from the start.
    SetDestination(TApplicationSettings::mdPrinter);
    resize(520, 480);
}

void TDoMailMergeForm::SetDestination(TApplicationSettings::TMergeDestination destination)
{
    (destination == TApplicationSettings::mdPreview ? tbToPreview_ : tbToPrinter_)->setChecked(true);
    // Needed when the action was already checked, since toggled is then not sent.
    updateInfo();
}

TApplicationSettings::TMergeDestination TDoMailMergeForm::Destination() const
{
    // Asks only the preview action, so the printer is the answer whenever preview is not checked.
    return tbToPreview_->isChecked() ? TApplicationSettings::mdPreview : TApplicationSettings::mdPrinter;
}

void TDoMailMergeForm::SetEnvelopes(bool on)
{
    tbEnvelopes_->setChecked(on);
    updateInfo();
}

bool TDoMailMergeForm::Envelopes() const
{
    return tbEnvelopes_->isChecked();
}

void TDoMailMergeForm::SetLabels(bool on)
{
    tbLabels_->setChecked(on);
    updateInfo();
}

bool TDoMailMergeForm::Labels() const
{
    return tbLabels_->isChecked();
}

void TDoMailMergeForm::updateInfo()
{
    lInfo_->setText(MergeInfoText(Destination() == TApplicationSettings::mdPrinter, Envelopes(), Labels()));
}

void TDoMailMergeForm::SetTicked(int row, bool ticked)
{
    // The row must exist: item() returns null outside the table and the result is used unchecked.
    // The constructor gives every row its tick cell.
    gdCustomers_->item(row, 0)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

bool TDoMailMergeForm::IsTicked(int row) const
{
    return gdCustomers_->item(row, 0)->checkState() == Qt::Checked;
}

void TDoMailMergeForm::SelectAll()
{
    // Works as a switch: with two of three rows ticked it ticks all three, and a second click
    // clears them all. The state has to be read in full before the first row is changed.
    bool all = true;
    for (int row = 0; row < gdCustomers_->rowCount(); ++row)
        all = all && IsTicked(row);
    for (int row = 0; row < gdCustomers_->rowCount(); ++row)
        SetTicked(row, !all);
}

void TDoMailMergeForm::SortBy(int column)
{
    // Ticks live only in the table cells, so they are saved beside their customers before any cell
    // is overwritten.
    QList<std::pair<TCustomer*, bool>> state;
    for (int row = 0; row < rows_.size(); ++row)
        state.append({rows_[row], IsTicked(row)});
    // Names that differ only in case count as equal and fall back to the code: "smith" with code
    // B2 comes after "Smith" with code A1. Rows equal in the code too keep their present order.
    std::stable_sort(state.begin(), state.end(), [column](const auto& a, const auto& b) {
        const QString ca = a.first->Rec.Code.text(), cb = b.first->Rec.Code.text();
        if (column == 2) {
            const int byName = a.first->Rec.Name.text().compare(b.first->Rec.Name.text(), Qt::CaseInsensitive);
            if (byName != 0)
                return byName < 0;
        }
        return ca.compare(cb, Qt::CaseInsensitive) < 0;
    });
    // The cells stay where they are and take new contents. Customer, tick, code and name are
    // written together so that each row again describes one customer.
    for (int row = 0; row < state.size(); ++row) {
        rows_[row] = state[row].first;
        SetTicked(row, state[row].second);
        gdCustomers_->item(row, 1)->setText(rows_[row]->Rec.Code.text());
        gdCustomers_->item(row, 2)->setText(rows_[row]->Rec.Name.text());
    }
}

QList<TCustomer*> TDoMailMergeForm::TickedCustomers() const
{
    // Follows the order on screen, so sorting the table changes the order of the result.
    QList<TCustomer*> out;
    for (int row = 0; row < rows_.size(); ++row)
        if (IsTicked(row))
            out << rows_[row];
    return out;
}

void TDoMailMergeForm::OkClicked()
{
    if (TickedCustomers().isEmpty()) {
        msgHint()->ShowMsg(gdCustomers_, QStringLiteral("Please select at least one customer for the mail merge"));
        return;
    }
    // Writes both ways, so an unticked customer loses an earlier selection. Customers left out of
    // the table keep theirs, and nothing is written when the check above fails.
    for (int row = 0; row < rows_.size(); ++row)
        rows_[row]->Rec.Selected = IsTicked(row);
    TModalBaseForm::OkClicked();
}

namespace {

struct LetterPaper
{
    const char* name;
    int width;  // twips, portrait
    int height;
};
// The order matters: paper i becomes combo entries 2 * i for portrait and 2 * i + 1 for landscape,
// and Page() counts back the same way.
const LetterPaper kLetterPapers[] = {{"A4", 11906, 16838}, {"A5", 8391, 11906}, {"Letter", 12240, 15840}, {"Legal", 12240, 20160}};

int letterMmToTwips(int mm)
{
    // There are 1440 twips to the inch, so 20 mm is 1133.86 and rounds to 1134. Converted back,
    // that gives 20 mm again.
    return qRound(mm * 1440.0 / 25.4);
}

int letterTwipsToMm(int twips)
{
    return qRound(twips * 25.4 / 1440.0);
}

} // namespace

TLetterPageLayoutForm::TLetterPageLayoutForm(const PageSetup& page, QWidget* parent)
    : TModalBaseForm(parent), page_(page)
{
    setObjectName(QStringLiteral("TLetterPageLayoutForm"));
    setWindowTitle(QStringLiteral("Page Layout"));
    auto* form = new QFormLayout(lcForm());
    cbPaper_ = new QComboBox(this);
    cbPaper_->setObjectName(QStringLiteral("cbPaper"));
    for (const LetterPaper& paper : kLetterPapers) {
        cbPaper_->addItem(QStringLiteral("%1 portrait").arg(QLatin1String(paper.name)));
        cbPaper_->addItem(QStringLiteral("%1 landscape").arg(QLatin1String(paper.name)));
    }
    int current = -1;
    for (int i = 0; i < int(std::size(kLetterPapers)); ++i) {
        // Sizes must match to the twip. A page of 11906 x 8391 fails here for A5 but matches the
        // swapped test below, giving entry 3, A5 landscape.
        if (page.paperWidth == kLetterPapers[i].width && page.paperHeight == kLetterPapers[i].height)
            current = 2 * i;
        if (page.paperWidth == kLetterPapers[i].height && page.paperHeight == kLetterPapers[i].width)
            current = 2 * i + 1;
    }
    if (current < 0) {
        // A paper of the letter's own stays offered as it is.
        cbPaper_->addItem(QStringLiteral("Custom (%1 x %2 mm)")
                              .arg(letterTwipsToMm(page.paperWidth))
                              .arg(letterTwipsToMm(page.paperHeight)));
        // The added entry comes after all the standard ones, and Page() knows it by that position.
        current = cbPaper_->count() - 1;
    }
    cbPaper_->setCurrentIndex(current);
    form->addRow(QStringLiteral("&Paper:"), cbPaper_);
    const QStringList captions{QStringLiteral("&Left margin (mm):"), QStringLiteral("&Right margin (mm):"),
                               QStringLiteral("&Top margin (mm):"), QStringLiteral("&Bottom margin (mm):")};
    // Left, right, top, bottom: the captions, these values, margins_ and the reads in Page() all
    // share this order.
    const int values[] = {page.marginLeft, page.marginRight, page.marginTop, page.marginBottom};
    for (int side = 0; side < 4; ++side) {
        margins_[side] = new QSpinBox(this);
        // The range must be set before the value, as a spin box starts with an upper limit of 99.
        // A margin above 100 mm is shown as 100.
        margins_[side]->setRange(0, 100);
        margins_[side]->setValue(letterTwipsToMm(values[side]));
        form->addRow(captions[side], margins_[side]);
    }
    SizeToFit();
}

PageSetup TLetterPageLayoutForm::Page() const
{
    // Starts from the page passed in, so settings this dialog does not offer are carried over.
    PageSetup page = page_;
    const int paper = cbPaper_->currentIndex();
    // Entry 5 is paper 2, Letter, and odd, so landscape: 15840 x 12240. The custom entry lies past
    // this limit and keeps the exact twips of the original page rather than the rounded
    // millimetres in its caption.
    if (paper < 2 * int(std::size(kLetterPapers))) {
        const LetterPaper& p = kLetterPapers[paper / 2];
        const bool landscape = paper % 2 == 1;
        page.paperWidth = landscape ? p.height : p.width;
        page.paperHeight = landscape ? p.width : p.height;
    }
    page.marginLeft = letterMmToTwips(margins_[0]->value());
    page.marginRight = letterMmToTwips(margins_[1]->value());
    page.marginTop = letterMmToTwips(margins_[2]->value());
    page.marginBottom = letterMmToTwips(margins_[3]->value());
    return page;
}

void TLetterPageLayoutForm::OkClicked()
{
    // Tests the same page the caller will read, after rounding to twips. Width comes before
    // height, so one hint appears at a time, at the left margin for width and the top margin for
    // height.
    const PageSetup page = Page();
    // At least two centimetres of text each way.
    if (page.textWidth() < letterMmToTwips(20)) {
        msgHint()->ShowMsg(margins_[0], QStringLiteral("The margins leave no room for the text"));
        return;
    }
    if (page.textHeight() < letterMmToTwips(20)) {
        msgHint()->ShowMsg(margins_[2], QStringLiteral("The margins leave no room for the text"));
        return;
    }
    TModalBaseForm::OkClicked();
}

} // namespace qm
