#pragma once

#include "frame/child_form.h"
#include "frame/letter_launcher.h"
#include "output/richtext/rich_document.h"

#include <QPointer>
#include <QString>

#include <memory>

class QAction;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QTextEdit;
class QToolBar;

namespace qm {

class LetterFieldObject;
class ScreenRegistry;
class SpellChecker;
class SpellHighlighter;
class TCustomer;
class TCustomerView;

// The WParam of WM_SHOW_CHILD that asks the screen for a letter to the
// selected customers (the main window's own Letters action sends 0).
inline constexpr quint32 kWriteLetterRequest = 1;

// The letters screen: a word processor for letters to customers, with merge
// fields filled from the customer's and the company's details, letter
// templates in the Letters folder, printing of one letter and the mail merge
// of one letter for many customers. Every letter that went out is archived
// (PDF and RTF) in the customer's folder and listed in the customer's ledger.
class TLetterWritingForm : public TRzChildForm
{
    Q_OBJECT
public:
    explicit TLetterWritingForm(QWidget* parent = nullptr);
    ~TLetterWritingForm() override;

    bool HasUnsavedData() const override;

    void SetDocumentName(const QString& name);
    const QString& DocumentName() const { return documentName_; }
    QString CaptionText() const;
    void NewLetter();
    // False when the file is missing (nothing changes) or cannot be read (a
    // new letter after telling the user).
    bool OpenLetterTemplate(const QString& fileName);
    // RTF, HTML and text files; any other kind is refused with a message.
    bool OpenLetterFile(const QString& fileName);
    // Saves to the file, by its extension (RTF, HTML or text); false after
    // telling the user why not.
    bool SaveLetterFile(const QString& fileName);
    // A PDF of the document as it stands, fields filled for the current
    // customer.
    bool WriteLetterPDF(const QString& fileName);
    // The mail merge of the letter file for the customers; see the rules in
    // letter_rules.h. Ends with the envelope and label prompts and a save of
    // the company when the letters went out.
    void MergeLetters(const QString& fileName, const TCustomerView& customers, bool toPrinter, bool envelopes,
                      bool labels);
    // The "save it?" question for a modified letter; true when the user
    // cancelled.
    bool AskSaveLetter();

    // The actions of the tool bars.
    void acNewExecute();
    void acOpenExecute();
    bool acSaveExecute();
    bool acSaveAsExecute();
    void acPrintExecute();
    void acMergePrintExecute();
    void acPrinterSetupExecute();
    void acPageLayoutExecute();
    void acSpellcheckExecute();
    void InsertField(const QString& name);

    // The customer whose details fill the fields; none shows their names.
    void SetCurrentCustomer(TCustomer* customer);
    TCustomer* CurrentCustomer() const { return currentCustomer_; }

    QTextEdit* rtfEditor() const { return rtfEditor_; }
    RichDocument& Document() { return doc_; }
    QComboBox* cbFields() const { return cbFields_; }
    QFontComboBox* cbFonts() const { return cbFonts_; }
    QComboBox* cbSize() const { return cbSize_; }
    QToolBar* tbFormatting() const { return tbFormatting_; }
    QToolBar* tbFileActions() const { return tbFileActions_; }
    QMainWindow* dockHost() const { return dock_; }
    QLabel* lWarning() const { return lWarning_; }
    QAction* Action(const QString& objectName) const;
    SpellChecker& Speller() const { return *speller_; }
    SpellHighlighter* Highlighter() const { return highlighter_; }
    const QString& LetterFileName() const { return fileName_; }
    const QString& PrinterName() const { return printerName_; }

    // The tool bars' places in the company INI, sections "tbFormatting" and
    // "tbFileActions".
    void LoadToolbarPositions();
    void SaveToolbarPositions() const;

protected:
    bool HandleMessage(ProgramMessage& message) override;

private:
    void buildToolbars();
    void setDocument(RichDocument doc);
    void refreshTitle();
    void refreshFields();
    void refreshSpeller();
    void refreshWarning();
    void applyDefaults();
    void keepDefaults();
    void writeLetter();
    void mergeCharFormat(const QTextCharFormat& format);
    void updateFormatActions();
    void findNext();
    void insertImage();
    // The document as it prints: fields filled for the current customer, or
    // showing their names without one.
    RichDocument printableDocument(QStringList* unknown) const;
    [[nodiscard]] bool printDocument(const RichDocument& doc, const QString& printerName, const QString& title);
    [[nodiscard]] bool previewDocument(const RichDocument& doc);
    void saveCompany();

    RichDocument doc_;
    QString documentName_;
    QString fileName_;
    QString printerName_;
    TCustomer* currentCustomer_ = nullptr;
    QMainWindow* dock_ = nullptr;
    QTextEdit* rtfEditor_ = nullptr;
    LetterFieldObject* fields_ = nullptr;
    std::unique_ptr<SpellChecker> speller_;
    SpellHighlighter* highlighter_ = nullptr;
    QToolBar* tbFormatting_ = nullptr;
    QToolBar* tbFileActions_ = nullptr;
    QComboBox* cbFields_ = nullptr;
    QFontComboBox* cbFonts_ = nullptr;
    QComboBox* cbSize_ = nullptr;
    QLineEdit* eFind_ = nullptr;
    QLabel* lWarning_ = nullptr;
    quint8 country_ = 255;
};

// The customer screen's way in: hands the customers to the letter screen and
// asks the main window to show it.
class LetterScreenLauncher final : public LetterLauncher
{
public:
    void WriteLetters(QWidget* parent, const TCustomerView& customers) override;
};

// Registers the letters screen as "LetterWritingForm".
void RegisterLetterScreens(ScreenRegistry& registry);

} // namespace qm
