#pragma once

#include "frame/shared_dialogs.h"

#include <QDialog>

class QLabel;
class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace qm {

class TAutoSizeButton;

// The program's message box: a picture, the text in a 350-pixel column that
// wraps and grows the dialog, and its buttons in one row on the right. Long
// details wait behind a "Details" button on the left of that row, in a box of
// bounded height. The message functions of shared_dialogs.h build and run it.
class TdlgYesNo : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgYesNo(const MessageRequest& request, QWidget* parent = nullptr);

    TAutoSizeButton* buttonFor(int result) const;
    QList<TAutoSizeButton*> buttons() const { return buttons_; }
    QLabel* textLabel() const { return text_; }
    // The "Details" button and the text it shows; null without details.
    QPushButton* detailsButton() const { return detailsButton_; }
    QPlainTextEdit* detailsText() const { return details_; }
    int defaultResult() const { return request_.defaultResult; }

    static constexpr int kTextWidth = 350;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    MessageRequest request_;
    QLabel* image_ = nullptr;
    QLabel* text_ = nullptr;
    QCheckBox* checkBox_ = nullptr;
    QPushButton* detailsButton_ = nullptr;
    QPlainTextEdit* details_ = nullptr;
    QList<TAutoSizeButton*> buttons_;
};

} // namespace qm
