/*
 * Writes the rows of a parsed preview into the company in two phases. The prepare functions only
 * read the company and build edited copies and new records beside it; the apply functions then
 * move these in, noting in an ImportUndo what each change replaced. CommitCsvImport runs the pair
 * that fits the preview's type, validates and saves. On a failure it rolls back from the undo
 * lists, unless the file already holds the import.
 */
#include "masterdata/csv_import_commit.h"

#include "core/text_codec.h"
#include "masterdata/csv_import_rules.h"
#include "store/balances.h"
#include "store/company_file.h"
#include "store/tollis_system.h"

#include <memory>
#include <utility>
#include <vector>

namespace qm {

namespace {

// A field number without a case is ignored, so a text field added to the loop in applyCustomerRow
// needs a case here, or its value is dropped without notice.
void setCustomerText(Customer_Rec& rec, int field, const QString& value)
{
    switch (field) {
    case ctName:
        rec.Name.setText(value);
        break;
    case ctMailing1:
        rec.Address_Mailing1.setText(value);
        break;
    case ctMailing2:
        rec.Address_Mailing2.setText(value);
        break;
    case ctMailing3:
        rec.Address_Mailing3.setText(value);
        break;
    case ctStreet1:
        rec.Address_Street1.setText(value);
        break;
    case ctStreet2:
        rec.Address_Street2.setText(value);
        break;
    case ctStreet3:
        rec.Address_Street3.setText(value);
        break;
    case ctAddress4:
        rec.Address_Common4.setText(value);
        break;
    case ctAddress5:
        rec.Address_Common5.setText(value);
        break;
    case ctSurname:
        rec.Contact_Surname.setText(value);
        break;
    case ctFirstName:
        rec.Contact_First_Name.setText(value);
        break;
    case ctSalutation:
        rec.Salutation.setText(value);
        break;
    case ctPhone:
        rec.Telephone_No.setText(value);
        break;
    case ctFax:
        rec.Fax_No.setText(value);
        break;
    case ctMobile:
        rec.Mobile_No.setText(value);
        break;
    case ctEmail:
        rec.Email_Address.setText(value);
        break;
    case ctWebsite:
        rec.Web_Site_Address.setText(value);
        break;
    case ctABN:
        rec.ABN_Number.setText(value);
        break;
    case ctBank:
        rec.Bank_Name.setText(value);
        break;
    case ctBranch:
        rec.Branch_Name.setText(value);
        break;
    case ctAccount:
        rec.Account_Number.setText(value);
        break;
    default:
        break;
    }
}

// Serves both new and changed records: a skipped empty text leaves the stored value on a changed
// customer and the initial value on a new one.
void applyCustomerRow(Customer_Rec& rec, const CsvImportRow& row)
{
    for (int field = 0; field < ctTextCount; ++field)
        if (!row.texts[size_t(field)].isEmpty())
            setCustomerText(rec, field, row.texts[size_t(field)]);
    // The five opening fields age the balance together: a part left from an
    // earlier opening balance would count in the wrong period.
    if (row.openingDate != 0) {
        rec.Opening_Balance_Date = row.openingDate;
        rec.Opening_Minus_1_Balance = row.aged[0];
        rec.Opening_Minus_2_Balance = row.aged[1];
        rec.Opening_Minus_3_Balance = row.aged[2];
        // The fourth part has no field of its own; it is what the total holds beyond the other
        // three. Parts of 100, 50, 20 and 30 store 100, 50 and 20 with a balance of 200, which
        // leaves 30.
        rec.Opening_Balance = row.aged[0] + row.aged[1] + row.aged[2] + row.aged[3];
    }
}

void applyItemRow(Item_Rec& rec, const CsvImportRow& row)
{
    if (!row.description.isEmpty())
        rec.Description = ToWin1252(row.description);
    // This asks whether the row has a price, not whether it is above zero: a price of 0 replaces
    // the stored one.
    if (row.price)
        rec.Unit_Price = *row.price;
    if (!row.unitOfSale.isEmpty())
        rec.Unit_of_Sale.setText(row.unitOfSale);
    if (row.taxCategory) {
        // A category in the row also makes the item taxable; a row without one leaves both fields
        // alone.
        rec.Tax_Category = *row.taxCategory;
        rec.Is_Taxable = true;
    }
    if (!row.chartCode.isEmpty())
        rec.Account_Code.setText(row.chartCode);
}

// Everything the import changed, to put back when it cannot be completed.
// The lists are reserved before the first change, so recording a change
// never fails after it was made.
class ImportUndo
{
public:
    // The system date is taken at construction, so the object must be made before anything in the
    // company changes.
    explicit ImportUndo(TTollisSystem& system) : system_(system), systemDate_(system.Company().System_Date) {}

    std::vector<std::pair<TCustomer*, Customer_Rec>> customers;
    std::vector<TCustomer*> addedCustomers;
    std::vector<std::pair<Item_Rec*, Item_Rec>> items;
    std::vector<Item_Rec*> addedItems;
    // Owns the old entries while they are out of the chart. The customer and item lists above hold
    // plain pointers to records that the company's own lists own.
    std::vector<std::unique_ptr<Account_Rec>> chart;
    bool chartReplaced = false;

    // Runs inside a catch block, and being noexcept it cannot replace the failure that is about to
    // be raised again. Added records go first, newest to oldest, then the changed ones get their
    // old contents back.
    void Rollback() noexcept
    {
        try {
            for (auto it = addedCustomers.rbegin(); it != addedCustomers.rend(); ++it)
                system_.Customers().Delete(*it);
            for (auto& [customer, rec] : customers) {
                // The ledger index may have been renewed meanwhile; it stays.
                const qint32 ledgerIndex = customer->Rec.First_Ledger_Index;
                customer->Rec = rec;
                customer->Rec.First_Ledger_Index = ledgerIndex;
            }
            for (auto it = addedItems.rbegin(); it != addedItems.rend(); ++it)
                system_.Items().Delete(*it);
            for (auto& [item, rec] : items)
                *item = rec;
            if (chartReplaced) {
                // The new entries must be out before the old ones return, since both may carry the
                // same codes.
                system_.Chart().FreeAll();
                for (auto& entry : chart)
                    system_.Chart().Insert(std::move(entry));
            }
            system_.Company().System_Date = systemDate_;
        } catch (...) {
            // Putting back records taken out a moment ago cannot meet a
            // duplicate; nothing is left to do if it fails regardless.
        }
    }

private:
    TTollisSystem& system_;
    Date systemDate_;
};

// Changes waiting outside the company: each stored customer to change with its edited copy, and
// the new customers, still owned here.
struct PreparedCustomers
{
    std::vector<std::pair<TCustomer*, Customer_Rec>> changed;
    std::vector<std::unique_ptr<TCustomer>> added;
};

PreparedCustomers prepareCustomers(const TTollisSystem& system, const CsvImportPreview& preview)
{
    PreparedCustomers prepared;
    for (const CsvImportRow& row : preview.rows) {
        if (TCustomer* customer = system.Customers().FindByCode(row.code)) {
            // The row is applied to a copy, so a failure at a later row leaves the stored customer
            // untouched.
            Customer_Rec rec = customer->Rec;
            applyCustomerRow(rec, row);
            prepared.changed.emplace_back(customer, std::move(rec));
        } else {
            auto added = std::make_unique<TCustomer>();
            added->Rec.Code.setText(row.code.left(ImportCodeLength));
            applyCustomerRow(added->Rec, row);
            prepared.added.push_back(std::move(added));
        }
    }
    return prepared;
}

void applyCustomers(TTollisSystem& system, PreparedCustomers& prepared, ImportUndo& undo)
{
    undo.customers.reserve(prepared.changed.size());
    undo.addedCustomers.reserve(prepared.added.size());
    std::vector<TCustomer*> touched;
    touched.reserve(prepared.changed.size() + prepared.added.size());
    for (auto& [customer, rec] : prepared.changed) {
        // The old contents are noted before they are overwritten, so the undo list covers a change
        // from the moment it happens.
        undo.customers.emplace_back(customer, customer->Rec);
        customer->Rec = std::move(rec);
        touched.push_back(customer);
    }
    for (auto& added : prepared.added) {
        // Add takes the ownership away, so the plain pointer for the undo list and the refresh is
        // fetched beforehand.
        TCustomer* raw = added.get();
        system.Customers().Add(std::move(added));
        undo.addedCustomers.push_back(raw);
        touched.push_back(raw);
    }
    // Balances are worked out only after all records are in, for new customers as well as changed
    // ones, because a row may have brought a new opening balance.
    const Date asAt = system.Company().Current_Processing_Date;
    for (TCustomer* customer : touched)
        RefreshCustomerBalance(system, *customer, asAt);
}

struct PreparedItems
{
    std::vector<std::pair<Item_Rec*, Item_Rec>> changed;
    std::vector<std::unique_ptr<Item_Rec>> added;
};

// Works as prepareCustomers does: a code already in the company gives an edited copy, any other
// code a new record.
PreparedItems prepareItems(const TTollisSystem& system, const CsvImportPreview& preview)
{
    PreparedItems prepared;
    for (const CsvImportRow& row : preview.rows) {
        if (Item_Rec* item = system.Items().FindByCode(row.code)) {
            Item_Rec rec = *item;
            applyItemRow(rec, row);
            prepared.changed.emplace_back(item, std::move(rec));
        } else {
            auto added = New_Item_Rec();
            added->Code.setText(row.code.left(ImportCodeLength));
            applyItemRow(*added, row);
            prepared.added.push_back(std::move(added));
        }
    }
    return prepared;
}

// Follows applyCustomers in reserving first and noting each change, but no balance depends on an
// item here, so nothing is refreshed.
void applyItems(TTollisSystem& system, PreparedItems& prepared, ImportUndo& undo)
{
    undo.items.reserve(prepared.changed.size());
    undo.addedItems.reserve(prepared.added.size());
    for (auto& [item, rec] : prepared.changed) {
        undo.items.emplace_back(item, *item);
        *item = std::move(rec);
    }
    for (auto& added : prepared.added) {
        Item_Rec* raw = added.get();
        system.Items().Add(std::move(added));
        undo.addedItems.push_back(raw);
    }
}

// Does not look at the existing chart, because the entries replace it as a whole. Every entry
// allows posting, and a description of 75 characters keeps its first 60.
std::vector<std::unique_ptr<Account_Rec>> prepareChart(const CsvImportPreview& preview)
{
    std::vector<std::unique_ptr<Account_Rec>> entries;
    for (const CsvImportRow& row : preview.rows) {
        auto entry = New_Account_Rec();
        entry->Account_Code.setText(row.code.left(ImportChartCodeLength));
        entry->Account_Description.setText(row.accountDescription.left(60));
        entry->Posting_Allowed = true;
        entries.push_back(std::move(entry));
    }
    return entries;
}

void applyChart(TTollisSystem& system, std::vector<std::unique_ptr<Account_Rec>>& entries, ImportUndo& undo)
{
    TChart& chart = system.Chart();
    undo.chart.reserve(size_t(chart.Count()));
    // Set after the reserve and before the first removal: if the reserve fails, Rollback leaves
    // the untouched chart alone, and from here on it rebuilds it.
    undo.chartReplaced = true;
    // Entries are handed over from the end, not freed, so accounts A, B, C are kept as C, B, A.
    // Rollback puts them back through Insert, one by one.
    while (!chart.isEmpty())
        undo.chart.push_back(chart.AtDelete(chart.Count() - 1));
    for (auto& entry : entries)
        chart.Insert(std::move(entry));
}

} // namespace

void CommitCsvImport(TTollisSystem& system, const CsvImportPreview& preview)
{
    // Only the one that matches the preview's type is filled. This happens outside the try block,
    // since a failure while preparing has changed nothing that needs undoing.
    PreparedCustomers customers;
    PreparedItems items;
    std::vector<std::unique_ptr<Account_Rec>> chart;
    switch (preview.type) {
    case itCustomers:
        customers = prepareCustomers(system, preview);
        break;
    case itItems:
        items = prepareItems(system, preview);
        break;
    case itChart:
        chart = prepareChart(preview);
        break;
    }

    ImportUndo undo(system);
    try {
        switch (preview.type) {
        case itCustomers:
            applyCustomers(system, customers, undo);
            break;
        case itItems:
            applyItems(system, items, undo);
            break;
        case itChart:
            applyChart(system, chart, undo);
            break;
        }
        // Checked here, where a failure can still be undone: the save's own
        // check would end the program.
        system.Validate();
        system.SaveCurrentCompany(false);
    } catch (const ESavedWithFault&) {
        // The file holds the import: taken back from memory, it would be
        // written over by the next save while the user thinks it is there.
        throw;
    } catch (...) {
        undo.Rollback();
        // Raises the original failure again, so the caller learns the cause and not merely that
        // the import was taken back.
        throw;
    }
}

} // namespace qm
