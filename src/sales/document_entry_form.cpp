#include "sales/document_entry_form.h"

#include "frame/messages.h"
#include "frame/msg_as_hint.h"
#include "store/document_rules.h"
#include "store/tollis_system.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qm {

TDocumentEntryForm::TDocumentEntryForm(const DocumentKind& kind, QWidget* parent)
    : TRzChildForm(parent), kind_(kind), system_(TollisSystem())
{
    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    headerPanel_ = new QWidget(clientArea());
    headerPanel_->setObjectName(QStringLiteral("pnlHeader"));
    layout->addWidget(headerPanel_);

    grid_ = new TDocumentGrid(kind, system_, clientArea());
    layout->addWidget(grid_, 1);

    auto* bottom = new QHBoxLayout;
    notesPanel_ = new QWidget(clientArea());
    notesPanel_->setObjectName(QStringLiteral("pnlNotes"));
    bottom->addWidget(notesPanel_, 1);
    auto* totals = new QWidget(clientArea());
    totals->setObjectName(QStringLiteral("pnlTotals"));
    totalsLayout_ = new QGridLayout(totals);
    totalsLayout_->setContentsMargins(0, 0, 0, 0);
    totalsLayout_->setHorizontalSpacing(8);
    totalsLayout_->setVerticalSpacing(2);
    auto addTotal = [this, totals](int row, QLabel*& label, QLineEdit*& field, const QString& caption,
                                   const QString& name) {
        label = new QLabel(caption, totals);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        field = MakeMoneyField(name);
        totalsLayout_->addWidget(label, row, 0);
        totalsLayout_->addWidget(field, row, 1);
    };
    addTotal(0, lblTotalSales_, eTotalsales_, QString::fromLatin1(kind.salesCaption),
             QStringLiteral("eTotalsales"));
    addTotal(1, lblTax_, eTax_, QString(), QStringLiteral("eTax"));
    addTotal(2, lblTotalAmount_, eTotalAmount_, QStringLiteral("Total Amount:"),
             QStringLiteral("eTotalAmount"));
    bottom->addWidget(totals, 0, Qt::AlignTop);
    layout->addLayout(bottom);

    buttonsLayout_ = new QHBoxLayout;
    layout->addLayout(buttonsLayout_);

    connect(grid_, &TDocumentGrid::totalsNeeded, this, [this] { Guarded([this] { CalcTotals(); }); });
    connect(grid_, &TDocumentGrid::cellMessage, this, [this](int row, int column, const QString& text) {
        ShowCellError(grid_, column, row - 1, text, true);
    });

    grid_->RebuildItemList();
    grid_->RebuildTaxList();
}

TDocumentEntryForm::~TDocumentEntryForm() = default;

QLineEdit* TDocumentEntryForm::MakeMoneyField(const QString& name)
{
    auto* field = new QLineEdit(this);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setFrame(false);
    // Nothing is typed here: the focus stays with the grid.
    field->setFocusPolicy(Qt::NoFocus);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setMinimumWidth(150);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    return field;
}

QString TDocumentEntryForm::MoneyText(Money amount) const
{
    return FormatMoney(system_, MoneyMask, true, amount, true);
}

void TDocumentEntryForm::showMoney(QLineEdit* field, Money amount)
{
    field->setText(MoneyText(amount));
}

QString TDocumentEntryForm::AmountErrorText() const
{
    return QStringLiteral("The amount is too big - please split onto multiple lines or multiple ") +
           QString::fromLatin1(kind_.amountErrorEnd);
}

void TDocumentEntryForm::showAmountError(int row)
{
    const QRect cell = grid_->CellScreenRect(row, gcAmount);
    FAlert()->ShowMsgAt(cell.bottomLeft(), AmountErrorText(), 100);
}

bool TDocumentEntryForm::CalcTotals()
{
    const bool registered = system_.Company().GST_Registered;
    const DocumentTotals totals =
        DocumentCalculator(system_.TaxCategories()).Calc(grid_->Lines(), inclusive_, registered);
    grid_->SetAmounts(totals.lineAmounts);
    if (totals.totalsKnown) {
        sales_ = totals.sales;
        tax_ = totals.tax;
        showMoney(eTotalsales_, sales_);
        showMoney(eTax_, registered ? tax_ : 0);
    }
    if (!totals.ok) {
        showAmountError(totals.errorRow);
        return false;
    }
    total_ = totals.total;
    showMoney(eTotalAmount_, total_);
    TotalsShown();
    return true;
}

void TDocumentEntryForm::SetInclusive(bool inclusive)
{
    const bool registered = system_.Company().GST_Registered;
    inclusive_ = registered ? inclusive : true;
    const QString taxWord = system_.TaxName();
    lblTax_->setText(inclusive_ ? QStringLiteral("Includes ") + taxWord + QStringLiteral(" of:")
                                : QStringLiteral("Plus ") + taxWord + QStringLiteral(":"));
    lblTax_->setVisible(registered);
    eTax_->setVisible(registered);
    lblTotalAmount_->setVisible(registered && !inclusive_);
    eTotalAmount_->setVisible(registered && !inclusive_);
}

void TDocumentEntryForm::ApplyCompanyLayout()
{
    grid_->ApplyCompanyLayout();
    SetInclusive(system_.Company().GST_Inclusive);
    CalcTotals();
}

void TDocumentEntryForm::ClearLines()
{
    grid_->ClearRows();
}

void TDocumentEntryForm::ShowGridProblem(const GridCellProblem& problem)
{
    if (problem.row <= 0) {
        const QRect cell = grid_->CellScreenRect(0, problem.column);
        FAlert()->ShowMsgAt(cell.bottomLeft(), problem.message, std::max(cell.width(), 200));
        grid_->setFocus(Qt::OtherFocusReason);
        return;
    }
    ShowCellError(grid_, problem.column, problem.row - 1, problem.message, true);
}

bool TDocumentEntryForm::HandleMessage(ProgramMessage& message)
{
    switch (message.number()) {
    case WM_COMPANY_DETAILS_CHANGED:
        ApplyCompanyLayout();
        return true;
    case WM_ITEMS_CHANGED:
        grid_->RebuildItemList();
        return true;
    case WM_TAX_CATEGORIES_CHANGED:
        grid_->RebuildTaxList();
        grid_->viewport()->update();
        return true;
    default:
        return TRzChildForm::HandleMessage(message);
    }
}

} // namespace qm
