#pragma once

#include "frame/modal_base_form.h"
#include "masterdata/csv_import_rules.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace qm {

class TTollisSystem;

// The import dialog: "&Open" picks a file and shows what each accepted line
// will do (Line, Status, Warnings, then the file's columns) with the counters
// below; "&Import" asks, then writes the rows into the company and saves it
// (CommitCsvImport) and closes with OK. A failed commit is shown and leaves
// the dialog open with the company as it was; a save that failed once the
// file held the import says the import is there, and closes with OK. A file
// separated by another character than the comma is refused with a message.
class TFrmCSVImport : public TModalBaseForm
{
    Q_OBJECT
public:
    // Grid columns before the file's own.
    enum { gcLine, gcStatus, gcWarnings, gcFirstImport };

    explicit TFrmCSVImport(QWidget* parent = nullptr);

    // Help context, titles, caption and the file name of the last import
    // (the chart starts from the customers' last file).
    void SetImportType(int type);
    void SetSystem(TTollisSystem& system) { system_ = &system; }

    const QString& FileName() const { return fileName_; }
    // Reads the file into the preview, from an empty grid.
    void LoadFile(const QString& fileName);
    const CsvImportPreview& Preview() const { return preview_; }
    // True once the rows are in the company and saved.
    bool Committed() const { return committed_; }

    QTableWidget* csvGrid() const { return csvGrid_; }
    QPushButton* BtnOpen() const { return btnOpen_; }
    QPushButton* BtnImport() const { return okButton(); }
    QLabel* stCount() const { return stCount_; }
    QLabel* stappend() const { return stAppend_; }
    QLabel* stupdate() const { return stUpdate_; }
    QLabel* stWarning() const { return stWarning_; }
    // The fields of a line of the file, in their order.
    QLabel* lbFileFields() const { return lbFileFields_; }

    void BtnOpenClick();
    void BtnImportClick();

protected:
    void OkClicked() override;
    void showEvent(QShowEvent* e) override;

private:
    CsvImportType type() const { return preview_.type; }
    void clearGrid();
    void fillGrid();
    void showCounters();
    void updateCaption();

    TTollisSystem* system_ = nullptr;
    QString fileName_;
    bool fileChosen_ = false; // a file was picked in this dialog
    bool openPosted_ = false;
    bool committed_ = false;
    CsvImportPreview preview_;

    QTableWidget* csvGrid_ = nullptr;
    QPushButton* btnOpen_ = nullptr;
    QLabel* stCount_ = nullptr;
    QLabel* stAppend_ = nullptr;
    QLabel* stUpdate_ = nullptr;
    QLabel* stWarning_ = nullptr;
    QLabel* lbAppend_ = nullptr;
    QLabel* lbUpdate_ = nullptr;
    QLabel* lbFileFields_ = nullptr;
};

} // namespace qm
