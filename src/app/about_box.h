#pragma once

#include "frame/modal_base_form.h"

class QGroupBox;
class QLabel;
class QListWidget;

namespace qm {

// The about box: program, support, user and company information, and the
// support options, which stay hidden until Ctrl+Alt+S.
class TAboutForm : public TModalBaseForm
{
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    // Fills every part from the program's facts, the branding and the open
    // company; the support options hidden.
    void FormShow();

    bool DebugMessagesTicked() const;
    bool ProfilingTicked() const;
    void SetDebugMessagesTicked(bool on);
    void SetProfilingTicked(bool on);
    bool SupportOptionsVisible() const;

    QLabel* lcBuild() const { return lcBuild_; }
    QLabel* lcOrganization() const { return lcOrganization_; }
    QWidget* lcPhoneNo() const { return lcPhoneNo_; }
    QWidget* lcFaxNo() const { return lcFaxNo_; }
    QWidget* lcEMailAddress() const { return lcEMailAddress_; }
    QWidget* lcWebSite() const { return lcWebSite_; }
    QLabel* lcUserName() const { return lcUserName_; }
    QLabel* lcExeDir() const { return lcExeDir_; }
    QLabel* lcCompany() const { return lcCompany_; }
    QLabel* lcCountry() const { return lcCountry_; }
    QLabel* lcDataFolder() const { return lcDataFolder_; }
    QLabel* ILogo() const { return iLogo_; }
    QGroupBox* lgSupportOptions() const { return lgSupportOptions_; }
    QListWidget* cbSupport() const { return cbSupport_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QWidget* row(QLayout* layout, const QString& caption, QLabel*& value);

    QLabel* iLogo_ = nullptr;
    QLabel* lcBuild_ = nullptr;
    QLabel* lcOrganization_ = nullptr;
    QWidget* lcPhoneNo_ = nullptr;
    QLabel* lPhone_ = nullptr;
    QWidget* lcFaxNo_ = nullptr;
    QLabel* lFax_ = nullptr;
    QWidget* lcEMailAddress_ = nullptr;
    QLabel* rzEMail_ = nullptr;
    QWidget* lcWebSite_ = nullptr;
    QLabel* rzWebURL_ = nullptr;
    QLabel* lcUserName_ = nullptr;
    QLabel* lcExeDir_ = nullptr;
    QLabel* lcCompany_ = nullptr;
    QLabel* lcCountry_ = nullptr;
    QLabel* lcDataFolder_ = nullptr;
    QGroupBox* lgSupportOptions_ = nullptr;
    QListWidget* cbSupport_ = nullptr;
};

// The about action: the box with the support options ticked as the
// application settings' debug options say; however it is closed, the ticks
// become the debug options, and the debug trace follows the first at once.
void ShowAbout(QWidget* parent = nullptr);

} // namespace qm
