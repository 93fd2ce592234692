#pragma once

// The receipt screen on a small company, offscreen: the system object and
// the common data module installed, every question answered from a script,
// and a stand-in main window that writes down what is posted to it.

#include "common/receipt_company.h"
#include "frame/common_data.h"
#include "frame/messages.h"
#include "frame/scripted_responder.h"
#include "platform/service.h"
#include "sales/receipt_entry_form.h"

#include <QCoreApplication>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace qm::test {

class ReceiptCompanyAccess : public CompanyAccess
{
  public:
    explicit ReceiptCompanyAccess(TTollisSystem& system) : system_(system) {}
    TTollisSystem& System() override { return system_; }
    void RescanCompanies() override {}
    void SetCurrentCompany(const QString&) override {}
    QString LoadCompany() override { return {}; }
    void SaveCurrentCompany() override {}

  private:
    TTollisSystem& system_;
};

class PostedLog : public QWidget
{
  public:
    QList<int> posted;

  protected:
    bool event(QEvent* e) override
    {
        if (const ProgramMessage* m = AsProgramMessage(e)) {
            posted << m->number();
            return true;
        }
        return QWidget::event(e);
    }
};

// Lets posted messages arrive.
inline void settleEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

struct ReceiptScreen
{
    ReceiptCompany co;
    ReceiptCompanyAccess access{co.sys};
    ServiceInstall<TTollisSystem> useSystem{co.sys};
    TdmCommon common{access};
    ServiceInstall<TdmCommon> useCommon{common};
    ScriptedResponder answers;
    ServiceInstall<DialogResponder> useAnswers{answers};
    PostedLog window;
    TReceiptEntryForm* screen = nullptr;

    // Documents are added by the test before the screen is made.
    void open()
    {
        screen = new TReceiptEntryForm(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
        co.sys.AddChildForm(screen);
        screen->setListedIn(&co.sys);
        window.resize(1180, 760);
        window.show();
    }

    // The customer screen asks for a receipt for the customer.
    void enterFor(qint32 customer, quint16 origin = 1)
    {
        SendProgramMessage(screen, WM_ENTER_RECEIPT, MakeEnterParam(eaNew, origin), &co.customer(customer));
    }

    QTableWidgetItem* invoiceCell(int row, int column) const { return screen->gdInvoices()->item(row, column); }
    QTableWidgetItem* creditCell(int row, int column) const { return screen->gdCredits()->item(row, column); }
};

} // namespace qm::test
