#pragma once

#include "frame/modal_base_form.h"
#include "frame/void_entry.h"

#include <QPointer>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;

namespace qm {

class TDocumentVoid;
class TTollisSystem;

// "Document Void": shows the document, its customer, amount and date and the
// other documents the void will touch, and asks for the reason. OK ("Void")
// voids the document, announces every change and posts the save to the main
// window.
class TVoidReasonForm : public TModalBaseForm
{
    Q_OBJECT
public:
    TVoidReasonForm(TTollisSystem& system, QObject* mainWindow, QWidget* parent = nullptr);
    ~TVoidReasonForm() override;

    void LoadDocument(std::unique_ptr<TDocumentVoid> voiding);

    QLineEdit* eCustomer() const { return eCustomer_; }
    QLineEdit* eDate() const { return eDate_; }
    QLineEdit* eAmount() const { return eAmount_; }
    QListWidget* DocList() const { return docList_; }
    QLineEdit* eVoidReason() const { return eVoidReason_; }

protected:
    void OkClicked() override;

private:
    TTollisSystem& system_;
    QPointer<QObject> mainWindow_;
    std::unique_ptr<TDocumentVoid> voiding_;
    QLineEdit* eCustomer_ = nullptr;
    QLineEdit* eDate_ = nullptr;
    QLineEdit* eAmount_ = nullptr;
    QListWidget* docList_ = nullptr;
    QLineEdit* eVoidReason_ = nullptr;
    QLabel* label1_ = nullptr;
};

// Shows the dialog for the document the record stands for and returns whether
// it was voided. A document that cannot be voided (a draft, one already void)
// gets no dialog.
bool VoidDocument(QWidget* parent, TTollisSystem& system, QObject* mainWindow, std::unique_ptr<TDocumentVoid> voiding);

// The program's VoidEntry: voids in the open company and posts the save to
// the main window it was given.
class SalesVoidEntry : public VoidEntry
{
public:
    explicit SalesVoidEntry(QObject* mainWindow = nullptr) : mainWindow_(mainWindow) {}
    void SetMainWindow(QObject* mainWindow) { mainWindow_ = mainWindow; }

    bool VoidDocument(QWidget* parent, const Ledger_Rec* entry) override;
    bool VoidDocument(QWidget* parent, Invoice_Header_Rec* invoice) override;
    bool VoidDocument(QWidget* parent, Receipt_Header_Rec* receipt) override;
    bool VoidDocument(QWidget* parent, Credit_Note_Header_Rec* creditNote) override;

private:
    QPointer<QObject> mainWindow_;
};

} // namespace qm
