#pragma once

#include "frame/label_envelope_launchers.h"
#include "masterdata/customer_screen_rules.h"
#include "masterdata/master_list_screen.h"

#include <QHash>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QAbstractItemView;
class QAction;
class QCheckBox;
class QMenu;
class QSplitter;
class QTableView;
class QTableWidget;

class QFont;

namespace qm {

class CustomerGridModel;
class TCustomer;
class TCustomerView;
class TGridManager;
struct Ledger_Rec;

// The home screen: the customers with their aged balances above, filtered by
// the title band's combo, and the ledger of the one selected customer below
// with its running balance. From its tasks and pop-ups the user maintains the
// customers and starts every document, output and report for them; each of
// those goes through a program message to the main window or an entry point
// that main installs, and is offered only when it is there.
class TCustomerForm : public TMasterListForm
{
    Q_OBJECT
public:
    explicit TCustomerForm(QWidget* parent = nullptr);
    ~TCustomerForm() override;

    bool ReleaseOnHide() const override;
    void SelectionChanged() override;
    void UpdateTasks() override;
    void FormShow() override;
    QString EntityName(bool capitalise, bool plural) const;

    // Opens a link the user followed (mailto, http and https only);
    // replaceable so that tests open nothing.
    using UrlOpener = std::function<void(const QUrl&)>;
    static void SetUrlOpener(UrlOpener opener);

    // Customer actions.
    void AddCustomerExecute();
    void EditCustomerExecute();
    void EditCustomerRow(int row);
    void DeleteCustomerExecute();
    void UndeleteExecute();
    void SelectAllExecute();
    void AddDocumentExecute(int message);
    void AttachNotesExecute();
    void EMailExecute();
    void WriteLetterExecute();
    void AddressLabelsExecute();
    void EnvelopeExecute();
    void PrintStatementsExecute();
    void LedgerReportExecute();
    void CustomerDoubleClicked(int row);

    // Ledger actions.
    void OutputLedgerDocuments(int mode);
    void AttachLedgerNotesExecute();
    void DeleteDocumentExecute();
    void ViewLedgerDocsExecute();

    // The customers of the selected rows (without the cash-sale customer
    // unless asked), marked Selected and handed to the common data module.
    QList<TCustomer*> SelectedCustomerList(bool includeCashSale) const;
    const TCustomer* SelectedCustomer() const;
    int FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int index);
    LedgerShowOptions ShowOptions() const;

    QTableView* gdCustomers() const { return gdCustomers_; }
    CustomerGridModel* customerModel() const { return customerModel_; }
    QTableWidget* gdLedger() const { return gdLedger_; }
    QCheckBox* chLetters() const { return chLetters_; }
    QCheckBox* chQuotes() const { return chQuotes_; }
    QCheckBox* chStatements() const { return chStatements_; }
    QCheckBox* chVoided() const { return chVoided_; }
    QMenu* customerMenu() const { return pmCustomer_; }
    QMenu* ledgerMenu() const { return pmLedger_; }

    QAction* acAddCustomer() const { return acAddCustomer_; }
    QAction* acEditCustomer() const { return acEditCustomer_; }
    QAction* acDeleteCustomer() const { return acDeleteCustomer_; }
    QAction* acUndelete() const { return acUndelete_; }
    QAction* acWriteLetter() const { return acWriteLetter_; }
    QAction* acPrintStatements() const { return acPrintStatements_; }
    QAction* acEMail() const { return acEMail_; }
    QAction* acAttachNotes() const { return acAttachNotes_; }
    QAction* acReprint() const { return acReprint_; }
    QAction* acEmailDocs() const { return acEmailDocs_; }
    QAction* acFaxDocuments() const { return acFaxDocuments_; }
    QAction* acAttachLedgerNotes() const { return acAttachLedgerNotes_; }
    QAction* acDeleteDocument() const { return acDeleteDocument_; }
    QAction* acSelectAll() const { return acSelectAll_; }
    QAction* acLearn() const { return acLearn_; }
    QAction* acWriteGrid() const { return acWriteGrid_; }
    QAction* acListCustomers() const { return acListCustomers_; }
    QAction* acAgedBalances() const { return acAgedBalances_; }
    QAction* acDetailedAged() const { return acDetailedAged_; }
    QAction* acOverdueList() const { return acOverdueList_; }
    QAction* acLedger() const { return acLedger_; }
    QAction* acAddressLabels() const { return acAddressLabels_; }
    QAction* acEnvelope() const { return acEnvelope_; }
    QAction* miAddInvoice() const { return miAddInvoice_; }
    QAction* miAddQuote() const { return miAddQuote_; }
    QAction* miAddReceipt() const { return miAddReceipt_; }
    QAction* miAddCreditNote() const { return miAddCreditNote_; }

    // The ledger rows that count as selected, top down, and their entries.
    QList<int> SelectedLedgerRows() const;
    QList<const Ledger_Rec*> SelectedLedgerEntries() const;
    // Runs the idle update now (the tests and the actions that re-check).
    void UpdateNow();

protected:
    bool HandleMessage(ProgramMessage& message) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Labels or envelopes for the selected customers (not the cash-sale one).
    void printForSelection(CustomerPrint what);
    void buildActions();
    void buildLayout();
    void setupCustomerGrid();
    // The customers' grid: rows selected, counted and measured.
    const TCustomer* customerOfRow(int row) const;
    QList<int> countedRows() const;
    QList<const TCustomer*> countedCustomers() const;
    QList<const TCustomer*> gridSelectedCustomers() const;
    // What a customer owes whatever the session date, which decides whether
    // it may be deleted.
    std::function<Money(const TCustomer&)> owedBy();
    bool selectOnlyRow(int row);
    void customersChanged(ProgramMessage& message);
    // Row heights are fitted for the rows on screen only, as they come into
    // view: measuring every row of a large list costs more than the user
    // should wait for a new filter.
    void fitVisibleRows();
    void fitCustomerRow(int row);
    // True when the rows were fitted too, to new widths of the rich columns.
    bool fitColumns();
    int textWidth(const QFont& font, const QString& text);
    void applyFilter(int index);
    void fillLedgerRow(int row);
    void updateTitle();
    void updateFilterTexts();
    void updatePeriodHeaders();
    void bindCompany();
    void catchUpCustomers();
    void refreshRecentInvoices();
    void rebindLedgerGrid();
    void filterChanged();
    void updateLedgerActions();
    void showOfferedTasks();
    void postToMain(int message, quint32 wParam, const TCustomer* customer);
    void writeGrids();
    bool linkClicked(QAbstractItemView* grid, const QPoint& position, QString& href) const;
    const Ledger_Rec* ledgerEntryOfRow(int row) const;

    CustomerGridModel* customerModel_ = nullptr;
    QTableView* gdCustomers_ = nullptr;
    std::unique_ptr<TGridManager> ledger_;
    RecordOrder ledgerOrder_;
    QTableWidget* gdLedger_ = nullptr;
    QSplitter* gridSplitter_ = nullptr;
    QCheckBox* chLetters_ = nullptr;
    QCheckBox* chQuotes_ = nullptr;
    QCheckBox* chStatements_ = nullptr;
    QCheckBox* chVoided_ = nullptr;
    QMenu* pmCustomer_ = nullptr;
    QMenu* pmLedger_ = nullptr;
    int filterIndex_ = 0;
    QSet<qint32> recent_;
    bool fillingCombo_ = false;
    bool fittingRows_ = false;
    bool fittingColumns_ = false;
    QHash<QString, int> textWidths_; // by font and text
    bool columnsSizedByUser_ = false;
    bool ledgerMouseDown_ = false;
    bool busy_ = false;
    // The ledger grid was emptied while hidden and is read again when shown.
    bool ledgerStale_ = false;
    // A new company or session date came while hidden: the customers are
    // aged and their rows chosen when the screen is next shown, once, rather
    // than at every message (a start sends three).
    bool customersStale_ = false;
    LedgerActionStates ledgerStates_;
    LedgerSelectionScan ledgerScan_;

    QAction* acAddCustomer_ = nullptr;
    QAction* acEditCustomer_ = nullptr;
    QAction* acDeleteCustomer_ = nullptr;
    QAction* acUndelete_ = nullptr;
    QAction* acWriteLetter_ = nullptr;
    QAction* acPrintStatements_ = nullptr;
    QAction* acEMail_ = nullptr;
    QAction* acAttachNotes_ = nullptr;
    QAction* acReprint_ = nullptr;
    QAction* acEmailDocs_ = nullptr;
    QAction* acFaxDocuments_ = nullptr;
    QAction* acAttachLedgerNotes_ = nullptr;
    QAction* acDeleteDocument_ = nullptr;
    QAction* acSelectAll_ = nullptr;
    QAction* acLearn_ = nullptr;
    QAction* acWriteGrid_ = nullptr;
    QAction* acListCustomers_ = nullptr;
    QAction* acAgedBalances_ = nullptr;
    QAction* acDetailedAged_ = nullptr;
    QAction* acOverdueList_ = nullptr;
    QAction* acLedger_ = nullptr;
    QAction* acAddressLabels_ = nullptr;
    QAction* acEnvelope_ = nullptr;
    QAction* avViewLedgerDocs_ = nullptr;
    QAction* miAddInvoice_ = nullptr;
    QAction* miAddQuote_ = nullptr;
    QAction* miAddReceipt_ = nullptr;
    QAction* miAddCreditNote_ = nullptr;
};

} // namespace qm
