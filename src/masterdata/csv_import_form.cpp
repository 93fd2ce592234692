/*
 * Shows the import dialog around one preview: LoadFile parses the chosen file into it, the grid
 * and counters are drawn from it, and the import button hands the same preview to CommitCsvImport.
 * The system must be set before the import type, which takes titles and field names from the
 * company, and both before the dialog is shown, since showing it opens the file dialog. Clearing
 * the grid also resets the preview, so a file that cannot be loaded leaves nothing to import.
 */
#include "masterdata/csv_import_form.h"

#include "frame/file_dialogs.h"
#include "frame/help.h"
#include "frame/messages.h"
#include "frame/shared_dialogs.h"
#include "masterdata/csv_import_commit.h"
#include "platform/service.h"
#include "settings/app_settings.h"
#include "store/company_file.h"
#include "store/tollis_system.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qm {

namespace {

// Qt keeps override cursors on a stack, so each one set needs exactly one restore. The destructor
// gives it on early returns and exceptions too; a copy would restore twice, hence the deleted
// copying.
class ImportWaitCursor
{
public:
    ImportWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~ImportWaitCursor() { QApplication::restoreOverrideCursor(); }
    ImportWaitCursor(const ImportWaitCursor&) = delete;
    ImportWaitCursor& operator=(const ImportWaitCursor&) = delete;
};

// The line column sorts by number, every other column by its text without
// regard to case.
class ImportGridItem : public QTableWidgetItem
{
public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem& other) const override
    {
        if (column() == TFrmCSVImport::gcLine)
            return data(Qt::DisplayRole).toInt() < other.data(Qt::DisplayRole).toInt();
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

const QColor importWarningColour(0xC0, 0x00, 0x00);
const QColor importKnownCodeColour(0xC8, 0xF0, 0xC8);
const QColor importUnknownCodeColour(0xF8, 0xC8, 0xC8);

// Columns are as wide as their content, but a long description does not
// push the rest of the preview out of sight.
constexpr int importWidestColumn = 400;

// The chart has no setting of its own and shares the customers' one. Without a settings service
// the name is empty and the file dialog starts in the documents folder.
QString importSettingFor(CsvImportType type)
{
    if (!hasService<TApplicationSettings>())
        return {};
    const TApplicationSettings& settings = GetApplicationSettings();
    return type == itItems ? settings.Last_Item_Import : settings.Last_Customer_Import;
}

// Mirrors importSettingFor, so a file picked for the chart also becomes the starting point of the
// next customer import.
void importKeepSetting(CsvImportType type, const QString& fileName)
{
    if (!hasService<TApplicationSettings>())
        return;
    TApplicationSettings& settings = GetApplicationSettings();
    (type == itItems ? settings.Last_Item_Import : settings.Last_Customer_Import) = fileName;
}

QLabel* importCounterLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Keeps room for the number while the label is empty, which is how showCounters displays zero.
    label->setMinimumWidth(40);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace

TFrmCSVImport::TFrmCSVImport(QWidget* parent) : TModalBaseForm(parent)
{
    setObjectName(QStringLiteral("FrmCSVImport"));
    setSizeGripEnabled(true);
    setMinimumSize(300, 200);
    resize(960, 560);

    csvGrid_ = new QTableWidget(lcForm());
    csvGrid_->setObjectName(QStringLiteral("csvGrid"));
    // The commit reads the preview and not the cells, so an edit in the grid would have no effect
    // on what is imported.
    csvGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    csvGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    csvGrid_->verticalHeader()->hide();
    csvGrid_->setWordWrap(true);
    lbFileFields_ = new QLabel(lcForm());
    lbFileFields_->setObjectName(QStringLiteral("lbFileFields"));
    lbFileFields_->setWordWrap(true);
    lbFileFields_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(lcForm());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lbFileFields_);
    layout->addWidget(csvGrid_);

    // The counters share the bottom row with the buttons.
    auto* counters = new QWidget(this);
    counters->setObjectName(QStringLiteral("pnlCounters"));
    auto* row = new QHBoxLayout(counters);
    row->setContentsMargins(0, 0, 0, 0);
    stCount_ = importCounterLabel(counters, QStringLiteral("stCount"));
    stAppend_ = importCounterLabel(counters, QStringLiteral("stappend"));
    stUpdate_ = importCounterLabel(counters, QStringLiteral("stupdate"));
    stWarning_ = importCounterLabel(counters, QStringLiteral("stWarning"));
    lbAppend_ = new QLabel(QStringLiteral("Add"), counters);
    lbUpdate_ = new QLabel(QStringLiteral("Update"), counters);
    row->addWidget(new QLabel(QStringLiteral("Lines found"), counters));
    row->addWidget(stCount_);
    row->addWidget(lbAppend_);
    row->addWidget(stAppend_);
    row->addWidget(lbUpdate_);
    row->addWidget(stUpdate_);
    row->addWidget(new QLabel(QStringLiteral("Warnings"), counters));
    row->addWidget(stWarning_);

    btnOpen_ = new QPushButton(QStringLiteral("&Open"), this);
    btnOpen_->setObjectName(QStringLiteral("BtnOpen"));
    okButton()->setText(QStringLiteral("&Import"));
    okButton()->setObjectName(QStringLiteral("BtnImport"));
    okButton()->setEnabled(false);
    // The base form's button row is found by its object name. The counters go in at the far left
    // first; the position of the import button is looked up after that, so the open button lands
    // directly before it.
    if (auto* buttons = findChild<QHBoxLayout*>(QStringLiteral("btnDlg"))) {
        buttons->insertWidget(0, counters);
        buttons->insertWidget(buttons->indexOf(okButton()), btnOpen_);
    }
    // An exception must not travel through Qt's signal dispatch, so the click runs inside Guarded.
    connect(btnOpen_, &QPushButton::clicked, this, [this] { Guarded([this] { BtnOpenClick(); }); });
    connect(this, &TModalBaseForm::helpRequested, this, [this] { ShowHelpContext(HelpContext(this)); });
    // Comes last because it fills the headers and counters and sets the state of the import
    // button, so all of these must exist.
    clearGrid();
}

void TFrmCSVImport::SetImportType(int type)
{
    preview_ = CsvImportPreview();
    // Any number other than the item or chart type counts as customers, so the rest of the dialog
    // deals with just three types.
    preview_.type = type == itItems ? itItems : (type == itChart ? itChart : itCustomers);
    if (system_) {
        preview_.titles = ImportColumnTitles(preview_.type, system_->Company());
        lbFileFields_->setText(ImportFileFieldsText(preview_.type, system_->Company()) + QLatin1Char('.'));
    }
    // Customers have help context 83 and items 84. The chart gets 0, which hides the help button
    // on the next line.
    SetHelpContext(this, preview_.type == itCustomers ? 83 : (preview_.type == itItems ? 84 : 0));
    helpButton()->setVisible(HelpContext(this) != 0 && HelpAvailable());
    // The remembered name only fills the caption and gives the file dialog its start. Nothing is
    // read from it, and fileChosen_ stays false until the user picks a file.
    fileName_ = importSettingFor(preview_.type);
    // Chart entries replace the whole chart, so counts of added and updated entries would mean
    // nothing there.
    const bool counted = preview_.type != itChart;
    lbAppend_->setVisible(counted);
    stAppend_->setVisible(counted);
    lbUpdate_->setVisible(counted);
    stUpdate_->setVisible(counted);
    // Must follow the titles set above, which it turns into the grid's headers.
    clearGrid();
    updateCaption();
}

void TFrmCSVImport::updateCaption()
{
    QString caption = ImportCaption(type());
    if (!fileName_.isEmpty())
        caption += QStringLiteral(" from ") + QDir::toNativeSeparators(fileName_);
    setWindowTitle(caption);
}

void TFrmCSVImport::showEvent(QShowEvent* e)
{
    TModalBaseForm::showEvent(e);
    // The user came for a file: the file dialog opens at once.
    if (!fileChosen_ && !openPosted_) {
        // Show events can come more than once; the flag lets only the first one open the file
        // dialog. The call is queued so that this event finishes and the import dialog is up
        // before the file dialog opens over it.
        openPosted_ = true;
        QMetaObject::invokeMethod(
            this, [this] { Guarded([this] { BtnOpenClick(); }); }, Qt::QueuedConnection);
    }
}

// Picking a file remembers its name, then loads it. Cancelling after an earlier choice changes
// nothing: file, caption and preview stay.
void TFrmCSVImport::BtnOpenClick()
{
    QString title;
    if (type() == itCustomers)
        title = QStringLiteral("Select Customer import file");
    else if (type() == itItems)
        title = QStringLiteral("Select Item import file");
    QFileDialog dialog(this, title);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // File names are case-sensitive here; spreadsheets on other systems
    // often write the extension in capitals.
    dialog.setNameFilters({QStringLiteral("CSV file (*.csv *.CSV)"), QStringLiteral("Text file (*.txt *.TXT)")});
    if (!fileName_.isEmpty()) {
        dialog.setDirectory(QFileInfo(fileName_).absolutePath());
        dialog.selectFile(fileName_);
    } else {
        dialog.setDirectory(UserDocumentsFolder());
    }
    if (ExecDialog(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        fileName_ = dialog.selectedFiles().constFirst();
        fileChosen_ = true;
        // Stored before the file is read, so even a file that is then refused is where the next
        // import starts.
        importKeepSetting(type(), fileName_);
        updateCaption();
        LoadFile(fileName_);
    } else if (!fileChosen_) {
        // No file has been read yet, so the remembered name is dropped; otherwise the caption
        // would name a file whose lines are not in the grid.
        fileName_.clear();
        updateCaption();
    }
}

// Empties the grid and the preview together, so they never disagree. Only the type and the titles
// survive; rows, counts, left-out lines and any refusal are gone, and showCounters then sets the
// import button to match.
void TFrmCSVImport::clearGrid()
{
    csvGrid_->setSortingEnabled(false);
    csvGrid_->clear();
    csvGrid_->setRowCount(0);
    QStringList headers = {QStringLiteral("Line"), QStringLiteral("Status"), QStringLiteral("Warnings")};
    headers += preview_.titles;
    csvGrid_->setColumnCount(int(headers.size()));
    csvGrid_->setHorizontalHeaderLabels(headers);
    const CsvImportType t = type();
    CsvImportPreview empty;
    empty.type = t;
    empty.titles = preview_.titles;
    preview_ = empty;
    showCounters();
}

// A missing file, an empty name or an unset system leaves an empty grid without a message; a file
// that exists but cannot be opened is reported.
void TFrmCSVImport::LoadFile(const QString& fileName)
{
    {
        // The inner block ends this wait cursor before the file is opened, so the message about a
        // failed open appears with the normal pointer.
        ImportWaitCursor wait;
        clearGrid();
        if (fileName.isEmpty() || !QFileInfo::exists(fileName) || !system_)
            return;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("Problem"), QStringLiteral("Problem\r\ncould not open\r\n") + fileName);
        return;
    }
    ImportWaitCursor wait;
    const QString text = DecodeImportText(file.readAll());
    file.close();
    preview_ = ParseImportLines(type(), *system_, SplitImportLines(text));
    if (!preview_.refusal.isEmpty()) {
        // The text is copied because clearGrid replaces the preview that holds it.
        const QString refusal = preview_.refusal;
        clearGrid();
        ShowWarning(ImportCaption(type()), refusal);
        return;
    }
    fillGrid();
    showCounters();
}

void TFrmCSVImport::fillGrid()
{
    // With sorting on, the table would move a row as soon as its cell in the sorted column is set,
    // and the remaining cells would land in another row.
    csvGrid_->setSortingEnabled(false);
    const int rowCount = int(preview_.rows.size());
    // Accepted rows come first and left-out lines after them: with 5 rows and 2 lines left out,
    // the latter fill rows 5 and 6. The sort by line number at the end moves them to their place
    // in the file.
    csvGrid_->setRowCount(rowCount + int(preview_.leftOut.size()));
    // The three columns of the dialog's own take 0 to 2, so this is column 4, the second of the
    // file's columns.
    const int chartColumn = gcFirstImport + 1; // the items' chart code
    // A line left out shows where it is in the file and why, in its place.
    for (int k = 0; k < preview_.leftOut.size(); ++k) {
        const CsvLeftOutLine& left = preview_.leftOut.at(k);
        auto* line = new ImportGridItem;
        line->setData(Qt::DisplayRole, left.line);
        csvGrid_->setItem(rowCount + k, gcLine, line);
        csvGrid_->setItem(rowCount + k, gcStatus, new ImportGridItem(QStringLiteral("Left out")));
        auto* warning = new ImportGridItem(left.reason);
        warning->setForeground(importWarningColour);
        csvGrid_->setItem(rowCount + k, gcWarnings, warning);
        // A left-out line has cells only in the first three columns; item() gives null for the
        // others.
        for (int c = 0; c < csvGrid_->columnCount(); ++c)
            if (QTableWidgetItem* cell = csvGrid_->item(rowCount + k, c))
                cell->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    for (int r = 0; r < preview_.rows.size(); ++r) {
        const CsvImportRow& row = preview_.rows.at(r);
        auto* line = new ImportGridItem;
        line->setData(Qt::DisplayRole, row.line);
        csvGrid_->setItem(r, gcLine, line);
        csvGrid_->setItem(r, gcStatus, new ImportGridItem(row.update ? QStringLiteral("Update") : QStringLiteral("Add")));
        auto* warnings = new ImportGridItem(row.warnings.join(QLatin1Char('\n')));
        if (!row.warnings.isEmpty())
            warnings->setForeground(importWarningColour);
        csvGrid_->setItem(r, gcWarnings, warnings);
        for (int c = 0; c < row.cells.size(); ++c) {
            auto* cell = new ImportGridItem(row.cells.at(c));
            // A code that was not read keeps the plain background; one that was read is shown as
            // known or unknown.
            if (gcFirstImport + c == chartColumn && row.chartCodeState != ChartCodeState::NotRead)
                cell->setBackground(row.chartCodeState == ChartCodeState::Known ? importKnownCodeColour : importUnknownCodeColour);
            csvGrid_->setItem(r, gcFirstImport + c, cell);
        }
        for (int c = 0; c < csvGrid_->columnCount(); ++c)
            if (QTableWidgetItem* cell = csvGrid_->item(r, c))
                cell->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    csvGrid_->resizeColumnsToContents();
    // Ten pixels of air are added before the limit applies: a content width of 250 becomes 260,
    // while 395 becomes 400 and not 405.
    for (int c = 0; c < csvGrid_->columnCount(); ++c)
        csvGrid_->setColumnWidth(c, std::min(csvGrid_->columnWidth(c) + 10, importWidestColumn));
    // The customer's name, or the item's chart code; the chart's second text
    // is not stored and stays out of sight, as does the chart code of an item
    // in a company without a chart.
    csvGrid_->setColumnWidth(chartColumn, 200);
    const bool hidden =
        type() == itChart || (type() == itItems && system_ && !system_->Company().Use_Chart_of_Accounts);
    // Set on every load, in both directions, so a column hidden for one type comes back for
    // another.
    csvGrid_->setColumnHidden(chartColumn, hidden);
    // Row heights depend on how the text wraps, so they are worked out after the column widths are
    // final.
    csvGrid_->resizeRowsToContents();
    csvGrid_->setSortingEnabled(true);
    // From here on a click on a header may reorder the rows, so a grid row number is no index into
    // the preview.
    csvGrid_->sortItems(gcLine);
    csvGrid_->horizontalHeader()->setSortIndicatorShown(false);
}

void TFrmCSVImport::showCounters()
{
    auto shown = [](int count) { return count ? QString::number(count) : QString(); };
    // Counts the accepted rows only; lines left out appear in the grid but not in this number.
    stCount_->setText(shown(int(preview_.rows.size())));
    stAppend_->setText(shown(preview_.adds));
    stUpdate_->setText(shown(preview_.updates));
    stWarning_->setText(shown(preview_.warnings));
    okButton()->setEnabled(preview_.CanImport());
}

void TFrmCSVImport::OkClicked()
{
    // Does not close the dialog by itself: BtnImportClick does so only after a commit, so a
    // refusal, a "Cancel" or a failure leaves it open.
    Guarded([this] { BtnImportClick(); });
}

void TFrmCSVImport::BtnImportClick()
{
    // The method is public and can be called while the button is disabled, so the condition is
    // tested again.
    if (!system_ || !preview_.CanImport())
        return;
    const QString caption = ImportCaption(type());
    const QString refusal = ItemImportRefusal(system_->Company(), preview_);
    if (!refusal.isEmpty()) {
        ShowWarning(caption, refusal);
        return;
    }
    // Only a chart import can make existing codes disappear, as it replaces all entries. Any such
    // codes go into the question, which then carries the warning icon.
    const QStringList missing = type() == itChart ? ChartCodesMissingFromImport(*system_, preview_) : QStringList();
    MessageRequest question = YesNoRequest(caption, ImportQuestion(preview_, missing), QStringLiteral("&Import"),
                                           QStringLiteral("Cancel"), false, mrYes);
    if (!missing.isEmpty())
        question.icon = DialogIcon::Warning;
    if (RunMessageDialog(question) != mrYes)
        return;

    // The handlers only collect the text. It is shown after the try block, when the wait cursor is
    // gone and the pointer is normal again.
    QString failure;
    QString unconfirmed;
    try {
        ImportWaitCursor wait;
        CommitCsvImport(*system_, preview_);
    } catch (const ESavedWithFault& e) {
        unconfirmed = e.message();
    } catch (const Exception& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    if (!failure.isEmpty()) {
        ShowError(caption, failure + QStringLiteral("\r\n\r\nNothing was imported; the company is as it was."));
        return;
    }
    // RunCSVImport reads this after the dialog closes to decide its result and the announcements.
    // It is set before the closing messages, so it holds whatever they do.
    committed_ = true;
    if (!unconfirmed.isEmpty())
        ShowWarning(caption, unconfirmed + QStringLiteral("\r\n\r\nThe import is in the company file and stays in "
                                                          "the company; it need not be imported again."));
    else if (type() == itChart)
        ShowInformation(caption, QStringLiteral("Chart of Accounts successfully updated"));
    done(mrOk);
}

} // namespace qm
