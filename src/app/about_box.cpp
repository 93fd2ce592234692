/*
 * Builds the about box, fills it and carries its two debug ticks to and from the application
 * settings. The constructor creates the widgets group by group and ends with FormShow, which
 * writes the texts and hides what has nothing to show. Facts come from services that may not be
 * registered, so each lookup asks hasService first and falls back to another source or an empty
 * text. ShowAbout sets the ticks before the box runs and reads them back from the same list
 * afterwards, whether or not the user ever revealed it.
 */
#include "app/about_box.h"

#include "app/branding.h"
#include "frame/common_data.h"
#include "platform/service.h"
#include "settings/app_settings.h"
#include "settings/debug_trace.h"
#include "settings/dir_manager.h"
#include "settings/environment.h"
#include "store/tollis_system.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

namespace {

QLabel* plainLabel(QWidget* parent, const QString& name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// The application info wins over the directory manager; with neither registered the name is empty,
// so the box can still be built.
QString exeFileName()
{
    if (hasService<TApplicationInfo>())
        return GetApplicationInfo().ExeName;
    return hasService<TDirManager>() ? GetDirManager().ExeName() : QString();
}

QString exeFolder()
{
    if (hasService<TApplicationInfo>())
        return GetApplicationInfo().ExeFolder;
    return hasService<TDirManager>() ? GetDirManager().ExeFolder() : QString();
}

// Both parts are escaped because the label renders them as rich text: "a&b" becomes "a&amp;b" and
// a quote cannot end the href early. The two-argument arg fills both places in one pass, so a "%2"
// inside the target stays as it is.
QString linkText(const QString& target, const QString& text)
{
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), text.toHtmlEscaped());
}

} // namespace

TAboutForm::TAboutForm(QWidget* parent) : TModalBaseForm(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    cancelButton()->hide();

    auto* layout = new QVBoxLayout(lcForm());
    iLogo_ = new QLabel(lcForm());
    iLogo_->setObjectName(QStringLiteral("ILogo"));
    iLogo_->hide();
    layout->addWidget(iLogo_, 0, Qt::AlignHCenter);

    auto* program = new QGroupBox(QStringLiteral("Program Information"), lcForm());
    auto* programLayout = new QVBoxLayout(program);
    lcBuild_ = plainLabel(program, QStringLiteral("lcBuild"));
    programLayout->addWidget(lcBuild_);
    layout->addWidget(program);

    auto* support = new QGroupBox(QStringLiteral("Support Information"), lcForm());
    auto* supportLayout = new QVBoxLayout(support);
    lcOrganization_ = plainLabel(support, QStringLiteral("lcOrganization"));
    lcOrganization_->setWordWrap(true);
    supportLayout->addWidget(lcOrganization_);
    // Each call also sets the value label passed by reference, so these four must run before the
    // loop below uses rzEMail_ and rzWebURL_.
    lcPhoneNo_ = row(supportLayout, QStringLiteral("Phone Number:"), lPhone_);
    lcFaxNo_ = row(supportLayout, QStringLiteral("Fax No:"), lFax_);
    lcEMailAddress_ = row(supportLayout, QStringLiteral("EMail Address:"), rzEMail_);
    lcWebSite_ = row(supportLayout, QStringLiteral("Web Site:"), rzWebURL_);
    lcPhoneNo_->setObjectName(QStringLiteral("lcPhoneNo"));
    lcFaxNo_->setObjectName(QStringLiteral("lcFaxNo"));
    lcEMailAddress_->setObjectName(QStringLiteral("lcEMailAddress"));
    lcWebSite_->setObjectName(QStringLiteral("lcWebSite"));
    // Replaces the select-only interaction that plainLabel set: links become clickable and the
    // text can still be selected by mouse.
    for (QLabel* url : {rzEMail_, rzWebURL_}) {
        url->setTextFormat(Qt::RichText);
        url->setOpenExternalLinks(true);
        url->setTextInteractionFlags(Qt::TextBrowserInteraction);
    }
    layout->addWidget(support);

    auto* user = new QGroupBox(QStringLiteral("User Information"), lcForm());
    auto* userLayout = new QVBoxLayout(user);
    lcUserName_ = plainLabel(user, QStringLiteral("lcUserName"));
    lcExeDir_ = plainLabel(user, QStringLiteral("lcExeDir"));
    lcCompany_ = plainLabel(user, QStringLiteral("lcCompany"));
    lcCountry_ = plainLabel(user, QStringLiteral("lcCountry"));
    lcDataFolder_ = plainLabel(user, QStringLiteral("lcDataFolder"));
    for (QLabel* l : {lcUserName_, lcExeDir_, lcCompany_, lcCountry_, lcDataFolder_})
        userLayout->addWidget(l);
    layout->addWidget(user);

    lgSupportOptions_ = new QGroupBox(QStringLiteral("Support Options"), lcForm());
    lgSupportOptions_->setObjectName(QStringLiteral("lgSupportOptions"));
    auto* optionsLayout = new QVBoxLayout(lgSupportOptions_);
    cbSupport_ = new QListWidget(lgSupportOptions_);
    cbSupport_->setObjectName(QStringLiteral("cbSupport"));
    // The order matters: the tick accessors find debug messages at index 0 and profiling at index
    // 1.
    for (const QString& text : {QStringLiteral("Enable Debug Messages"), QStringLiteral("Enable Profiling (TIMING.INF)")}) {
        auto* item = new QListWidgetItem(text, cbSupport_);
        // Without the selectable flag a row can be ticked but never highlighted.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Room for exactly two rows, the frame at top and bottom and 4 pixels to spare: with rows of
    // 18 and a frame of 1 that is 36 + 2 + 4 = 42. It has to follow the loop, since an empty list
    // gives -1 as its row hint; a third option needs a larger factor.
    cbSupport_->setMaximumHeight(cbSupport_->sizeHintForRow(0) * 2 + 2 * cbSupport_->frameWidth() + 4);
    optionsLayout->addWidget(cbSupport_);
    layout->addWidget(lgSupportOptions_);

    // Comes last because FormShow writes to nearly every widget created above.
    FormShow();
}

// Returns the container of caption and value, so that hiding it removes both together; the value
// label goes back through the reference and takes the spare width.
QWidget* TAboutForm::row(QLayout* layout, const QString& caption, QLabel*& value)
{
    auto* line = new QWidget(lcForm());
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(caption, line));
    value = plainLabel(line, QString());
    h->addWidget(value, 1);
    layout->addWidget(line);
    return line;
}

void TAboutForm::FormShow()
{
    const QString product = hasService<TDirManager>() ? GetDirManager().GetProductName() : QString();
    setWindowTitle(QStringLiteral("About ") + product);

    // The box is silent about a logo it cannot make.
    QPixmap logo;
    try {
        logo = BrandingLogo();
    } catch (...) {
        logo = QPixmap();
    }
    // A null pixmap, whether returned or left by the catch, hides the label so that it takes no
    // room in the layout.
    iLogo_->setPixmap(logo);
    iLogo_->setVisible(!logo.isNull());

    lcBuild_->setText(exeFileName() + QStringLiteral(" Build ") +
                      (hasService<TApplicationInfo>() ? GetExeVersionText() : QString()) +
                      QStringLiteral(" running on ") + GetWindowsVersionText());

    lcOrganization_->setText(BrandingAboutTitle());
    const QString phone = BrandingSupportPhoneNo();
    const QString fax = BrandingSupportFaxNo();
    const QString mail = BrandingSupportEMail();
    const QString web = BrandingWebsiteAddress();
    lPhone_->setText(phone);
    lFax_->setText(fax);
    rzEMail_->setText(linkText(QStringLiteral("mailto:") + mail, mail));
    rzWebURL_->setText(linkText(QStringLiteral("http://") + web, web));
    lcPhoneNo_->setVisible(!phone.isEmpty());
    lcFaxNo_->setVisible(!fax.isEmpty());
    lcEMailAddress_->setVisible(!mail.isEmpty());
    lcWebSite_->setVisible(!web.isEmpty());

    const TAppUser user;
    lcUserName_->setText(QStringLiteral("User: ") + user.UserName + QStringLiteral(" on ") + user.ComputerName);
    lcExeDir_->setText(QStringLiteral("Running from: ") + exeFolder());

    QString companyName;
    // Starts at -1 because 0 is a valid country; without a company, or with a value above 2, the
    // caption stands alone and CountryNames is not indexed.
    int country = -1;
    if (hasService<CompanyAccess>()) {
        const TTollisSystem& system = GetCompanyAccess().System();
        companyName = system.Company().Company_Name.text();
        country = system.Country();
    }
    lcCompany_->setText(QStringLiteral("Current company name: ") + companyName);
    lcCountry_->setText(QStringLiteral("Current country: ") +
                        (country >= 0 && country <= 2 ? QLatin1String(CountryNames[country]) : QLatin1String()));
    lcDataFolder_->setText(QStringLiteral("Current data folder: ") +
                           (hasService<TDirManager>() ? GetDirManager().CurrentFolder() : QString()));

    // Hidden before the fit, as a layout reserves no space for a hidden widget.
    lgSupportOptions_->hide();
    SizeToFit();
}

bool TAboutForm::DebugMessagesTicked() const { return cbSupport_->item(0)->checkState() == Qt::Checked; }
bool TAboutForm::ProfilingTicked() const { return cbSupport_->item(1)->checkState() == Qt::Checked; }
void TAboutForm::SetDebugMessagesTicked(bool on) { cbSupport_->item(0)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }
void TAboutForm::SetProfilingTicked(bool on) { cbSupport_->item(1)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }
// Asks isHidden rather than isVisible, which would be false for as long as the form itself is not
// on screen.
bool TAboutForm::SupportOptionsVisible() const { return !lgSupportOptions_->isHidden(); }

// Shift is part of the mask, so Ctrl+Alt+Shift+S does not match, while modifiers outside it, such
// as the keypad's, are ignored. The form is fitted again after the group appears, and other keys
// go on to the base form.
void TAboutForm::keyPressEvent(QKeyEvent* e)
{
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (e->key() == Qt::Key_S && mods == (Qt::ControlModifier | Qt::AltModifier)) {
        e->accept();
        lgSupportOptions_->show();
        SizeToFit();
        return;
    }
    TModalBaseForm::keyPressEvent(e);
}

void ShowAbout(QWidget* parent)
{
    TApplicationSettings& settings = GetApplicationSettings();
    TAboutForm box(parent);
    box.SetDebugMessagesTicked(settings.Debug_Options.testFlag(TApplicationSettings::dbDebugMsg));
    box.SetProfilingTicked(settings.Debug_Options.testFlag(TApplicationSettings::dbProfiling));
    (void)box.Execute();
    settings.Debug_Options.setFlag(TApplicationSettings::dbDebugMsg, box.DebugMessagesTicked());
    // Runs even if the ticks did not change, so the trace switch always ends up equal to the
    // stored option.
    SetDebugSwitch(box.DebugMessagesTicked());
    settings.Debug_Options.setFlag(TApplicationSettings::dbProfiling, box.ProfilingTicked());
}

} // namespace qm
