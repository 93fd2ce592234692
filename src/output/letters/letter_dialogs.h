#pragma once

// The letter screen's two dialogs: the choice of a letter template (with the
// merge-printing options) and the mail merge's choice of customers.

#include "frame/modal_base_form.h"
#include "output/richtext/rich_document.h"
#include "settings/app_settings.h"

#include <QList>
#include <QString>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QSpinBox;
class QTableWidget;

namespace qm {

class TCustomer;
class TCustomers;

// "<Start with a blank document>", the last entry of the letter list.
QString BlankLetterEntry();

// The names (without extension) of the letter templates in the folder: the
// "*.RTF" files, whatever the case of the extension, in name order.
QStringList LetterTemplateNames(const QString& folder);

class TSelectLetterForm : public TModalBaseForm
{
    Q_OBJECT
public:
    // folder: the Letters folder.
    explicit TSelectLetterForm(const QString& folder, QWidget* parent = nullptr);

    QComboBox* cbDocuments() const { return cbDocuments_; }
    QGroupBox* lgMergeOptions() const { return lgMergeOptions_; }
    QCheckBox* cbPrintImmediately() const { return cbPrintImmediately_; }
    QCheckBox* cbPrintEnvelopes() const { return cbPrintEnvelopes_; }
    QCheckBox* cbPrintLabels() const { return cbPrintLabels_; }

    // The folder + name + ".RTF" of the chosen letter (as the folder holds
    // it), empty for the blank document; set by OK.
    const QString& FileName() const { return fileName_; }

protected:
    void OkClicked() override;

private:
    void documentChanged();
    void printImmediatelyChanged();

    QString folder_;
    QString fileName_;
    QComboBox* cbDocuments_ = nullptr;
    QGroupBox* lgMergeOptions_ = nullptr;
    QCheckBox* cbPrintImmediately_ = nullptr;
    QCheckBox* cbPrintEnvelopes_ = nullptr;
    QCheckBox* cbPrintLabels_ = nullptr;
};

// The information line of the merge dialog for the choices.
QString MergeInfoText(bool toPrinter, bool envelopes, bool labels);

class TDoMailMergeForm : public TModalBaseForm
{
    Q_OBJECT
public:
    // Lists every customer that is neither tagged for deletion nor the
    // cash-sale customer, by code; the customers in `ticked` start ticked.
    TDoMailMergeForm(TCustomers& customers, qint32 cashSaleCustomer, const QList<const TCustomer*>& ticked,
                     QWidget* parent = nullptr);

    QTableWidget* gdCustomers() const { return gdCustomers_; }
    QAction* tbSelectAll() const { return tbSelectAll_; }
    QAction* tbToPrinter() const { return tbToPrinter_; }
    QAction* tbToPreview() const { return tbToPreview_; }
    QAction* tbEnvelopes() const { return tbEnvelopes_; }
    QAction* tbLabels() const { return tbLabels_; }
    QLabel* lInfo() const { return lInfo_; }

    void SetDestination(TApplicationSettings::TMergeDestination destination);
    TApplicationSettings::TMergeDestination Destination() const;
    void SetEnvelopes(bool on);
    bool Envelopes() const;
    void SetLabels(bool on);
    bool Labels() const;

    // Ticks every row, or clears them all when all are ticked already.
    void SelectAll();
    void SetTicked(int row, bool ticked);
    bool IsTicked(int row) const;
    // The ticked customers in the grid's order.
    QList<TCustomer*> TickedCustomers() const;
    // Sorts by code (column 1) or name (column 2, ties by code).
    void SortBy(int column);

protected:
    void OkClicked() override;

private:
    void updateInfo();

    QList<TCustomer*> rows_;
    QTableWidget* gdCustomers_ = nullptr;
    QAction* tbSelectAll_ = nullptr;
    QAction* tbToPrinter_ = nullptr;
    QAction* tbToPreview_ = nullptr;
    QAction* tbEnvelopes_ = nullptr;
    QAction* tbLabels_ = nullptr;
    QLabel* lInfo_ = nullptr;
};

// "Page Layout...": the paper of the letter and its margins in millimetres.
class TLetterPageLayoutForm : public TModalBaseForm
{
    Q_OBJECT
public:
    explicit TLetterPageLayoutForm(const PageSetup& page, QWidget* parent = nullptr);

    QComboBox* cbPaper() const { return cbPaper_; }
    QSpinBox* seMargin(int side) const { return margins_[side]; } // left, right, top, bottom
    // The page set-up as the dialog has it; the header and footer places
    // are kept.
    PageSetup Page() const;

protected:
    void OkClicked() override;

private:
    PageSetup page_;
    QComboBox* cbPaper_ = nullptr;
    QSpinBox* margins_[4] = {};
};

} // namespace qm
