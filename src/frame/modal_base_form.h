#pragma once

#include <QDialog>

class QPushButton;
class QVBoxLayout;

namespace qm {

class TMsgAsHint;

// The base of the program's modal dialogs: the dialog's own parts go into
// lcForm(), the OK / Cancel / Help row sits below it, msgHint() shows
// validation hints. Run it with Execute(), which goes through ExecDialog so
// that an installed DialogResponder answers it in tests.
class TModalBaseForm : public QDialog
{
    Q_OBJECT
public:
    explicit TModalBaseForm(QWidget* parent = nullptr);

    int Execute();

    QWidget* lcForm() const { return lcForm_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* helpButton() const { return help_; }
    TMsgAsHint* msgHint() const { return msgHint_; }

    // Client size follows the content and the button row.
    void SizeToFit();

signals:
    void helpRequested();

protected:
    // The OK button; descendants check their fields first and call the base
    // (which closes with mrOk) only when everything is valid.
    virtual void OkClicked();
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

public slots:
    void reject() override;

private:
    void hookCaptionClicks();

    QWidget* lcForm_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* help_ = nullptr;
    TMsgAsHint* msgHint_ = nullptr;
    bool captionsHooked_ = false;
};

} // namespace qm
