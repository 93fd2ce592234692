#pragma once

#include "frame/modal_base_form.h"

#include <bitset>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace qm {

// "Fax Setup": recipient, sender, the fax printer and the cover page of one
// fax. The fax job fills it before it is shown and reads it afterwards.
class TFaxSetupForm : public TModalBaseForm
{
    Q_OBJECT
public:
    explicit TFaxSetupForm(QWidget* parent = nullptr);

    // The sheets in their order: General, Cover Page (General), Cover Page
    // (Recipient), Cover Page (Sender).
    enum Sheet { shGeneral, shCoverGeneral, shCoverRecipient, shCoverSender, SheetCount };

    // Which sheets may show; the recipient and sender sheets show only with
    // a cover page as well.
    void SetVisibleTabs(std::bitset<4> tabs);
    bool SheetVisible(Sheet sheet) const;
    void SetCoverPageDir(const QString& folder) { coverPageDir_ = folder; }
    const QString& CoverPageDir() const { return coverPageDir_; }

    // "Browse": the cover-page file dialog, on the current file name or in
    // the cover-page folder; a chosen file replaces the file name.
    void BrowseCoverPage();

    QTabWidget* Pages = nullptr;
    // General
    QLineEdit* RecipientNameEdit = nullptr;
    QLineEdit* FaxNumberEdit = nullptr;
    QLineEdit* SenderNameEdit = nullptr;
    QLineEdit* SenderCompanyEdit = nullptr;
    QLineEdit* SenderDeptEdit = nullptr;
    QLineEdit* BillingCodeEdit = nullptr;
    QComboBox* FaxPrinterCombo = nullptr;
    // Cover Page (General)
    QComboBox* CoverPageTypeCombo = nullptr;
    QLineEdit* CoverPageNameEdit = nullptr;
    QPushButton* BrowseButton = nullptr;
    QLineEdit* SubjectEdit = nullptr;
    QPlainTextEdit* NoteEdit = nullptr;
    // Cover Page (Recipient)
    QLineEdit* RecNameEdit = nullptr;
    QLineEdit* RecTitleEdit = nullptr;
    QLineEdit* RecDepartmentEdit = nullptr;
    QLineEdit* RecCompanyEdit = nullptr;
    QLineEdit* RecOfficeLocationEdit = nullptr;
    QLineEdit* RecStreetAddressEdit = nullptr;
    QLineEdit* RecCityEdit = nullptr;
    QLineEdit* RecStateEdit = nullptr;
    QLineEdit* RecZipEdit = nullptr;
    QLineEdit* RecCountryEdit = nullptr;
    QLineEdit* RecHomePhoneEdit = nullptr;
    QLineEdit* RecOfficePhoneEdit = nullptr;
    QLineEdit* RecFaxNumberEdit = nullptr;
    // Cover Page (Sender)
    QLineEdit* SdrNameEdit = nullptr;
    QLineEdit* SdrTitleEdit = nullptr;
    QLineEdit* SdrDepartmentEdit = nullptr;
    QLineEdit* SdrCompanyEdit = nullptr;
    QLineEdit* SdrOfficeLocationEdit = nullptr;
    QLineEdit* SdrAddressEdit = nullptr;
    QLineEdit* SdrHomePhoneEdit = nullptr;
    QLineEdit* SdrOfficePhoneEdit = nullptr;
    QLineEdit* SdrFaxNumberEdit = nullptr;

    // The first entry of the fax printer list, the local fax service.
    static QString LocalFaxPrinter() { return QStringLiteral("Local Fax Printer"); }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void coverTypeChanged();
    void applySheetVisibility();

    std::bitset<4> visibleTabs_;
    QString coverPageDir_;
};

} // namespace qm
