#pragma once

#include "frame/shared_dialogs.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qm {

class TMsgAsHint;

enum InputKind : quint8 { ikEmailAddress = 0, ikFaxNumber = 1 };

// The rules of the input box, without a window.
QString InputPrompt(quint8 kind, const QString& partyName);
QString InputCaption(quint8 kind);
bool InputOkEnabled(const QString& text);
// The hint text when the value cannot be taken, nothing when it can. Only the
// at sign and the absence of blanks make an e-mail address; a fax number may
// be any text.
std::optional<QString> CheckInputValue(quint8 kind, const QString& text);

// The one-line input box for the e-mail address or fax number of a party.
class TInputBox : public QDialog
{
    Q_OBJECT
public:
    explicit TInputBox(QWidget* parent = nullptr);

    void SetInputKind(quint8 kind);
    void SetPartyName(const QString& name);
    QString GetValue() const;
    void SetValue(const QString& text);

    QLineEdit* edit() const { return ceInput_; }
    QPushButton* okButton() const { return ok_; }
    QLabel* promptLabel() const { return prompt_; }
    TMsgAsHint* hint() const { return mHint_; }

    // The OK button: closes with mrOk when the value is valid, otherwise
    // shows why under the edit and stays open.
    void clickOk();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void rebuildTexts();

    quint8 kind_ = ikEmailAddress;
    QString partyName_;
    QLabel* prompt_ = nullptr;
    QLineEdit* ceInput_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    TMsgAsHint* mHint_ = nullptr;
};

// Asks for an e-mail address (kind 0) or fax number (kind 1) of the named
// party; the text confirmed with OK, or empty.
QString AskEmailOrFax(quint8 kind, const QString& name);

} // namespace qm
