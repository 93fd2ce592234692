#pragma once

#include "frame/messages.h"
#include "store/system_host.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractItemView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QVBoxLayout;

namespace qm {

class TDBSystem;
class TMsgAsHint;

// Where the title band's branding logo comes from. The branding module
// installs its source; without one no screen shows a logo. The source may
// throw: the screen is then created without a logo and says why.
using BrandingLogoSource = QPixmap (*)();
void SetBrandingLogoSource(BrandingLogoSource source);

// The answer of the entry screens' date check for the text of a date editor.
struct DateEditProblem
{
    QString message;
    bool clearEditor = false; // the text was not a date at all
};
std::optional<DateEditProblem> CheckDateEditText(const QString& displayValue);

// The colour of pixel row `row` of a gradient over a rectangle whose bottom
// coordinate is `height`; each channel wraps at 256 as the painter did.
QColor GradientColourAt(QColor from, QColor to, int row, int height);
void PaintGradient(QPainter& painter, const QRect& rect, QColor from, QColor to);

// The base of every tabbed screen of the main window: the title band (a
// gradient with the title and, for list screens, the filter box), the
// screen's hint, and the screen's share of the program messages. Descendants
// put their own parts into clientArea() and answer messages in
// HandleMessage. The screen also is what the system object lists as a
// ChildScreen: a broadcast arrives as a sent program message.
class TRzChildForm : public QWidget, public ChildScreen
{
    Q_OBJECT
public:
    explicit TRzChildForm(QWidget* parent = nullptr);
    ~TRzChildForm() override;

    // The name the screen is registered under ("CustomerForm"); its class
    // name for the system object is "T" + that name.
    void setScreenName(const QString& name) { screenName_ = name; }
    QString screenName() const { return screenName_; }

    // The system object whose child-screen list holds this screen; the
    // screen takes itself out of it when destroyed, so no broadcast ever
    // reaches a screen that is gone.
    void setListedIn(TDBSystem* system) { listedIn_ = system; }
    TDBSystem* listedIn() const { return listedIn_; }

    // ChildScreen
    QString screenClassName() const override;
    bool hasUnsavedData() const override { return HasUnsavedData(); }
    void receiveBroadcast(quint32 message, quint8 kind, void* data) override;

    // Free the screen when its page is left (only ever under the testing
    // switch); may the user leave the page now; does the screen hold a
    // document that has not been saved.
    virtual bool ReleaseOnHide() const { return false; }
    virtual bool CanLeave() const { return true; }
    virtual bool HasUnsavedData() const { return false; }

    // Resume and suspend the screen's actions: a hidden screen's shortcuts
    // never fire. Called as the screen is shown and hidden.
    virtual void FormShow();
    virtual void FormHide();
    bool actionsSuspended() const { return actionsSuspended_; }

    void SetFirstControl(QWidget* control) { firstControl_ = control; }
    QWidget* firstControl() const { return firstControl_; }
    void SetTitle(const QString& text);
    QString title() const;
    void SetGradientFrom(QColor colour);
    void SetGradientTo(QColor colour);
    QColor gradientFrom() const { return gradientFrom_; }
    QColor gradientTo() const { return gradientTo_; }

    // The answer to WM_SHOW_CHILD: the first control gets the focus.
    void SelectFirstControl();

    // Saves the company before the caller goes on: WM_SAVE_DATA sent to the
    // main window instead of posted. For a change whose next step must find
    // it on disk: a numbered document is written before the viewer shows it
    // for printing or the receipt screen takes it up, so a program that dies
    // in between has not lost what may already be on paper.
    void SaveCompanyNow();

    // A line error of an entry grid: the cell (made current when select is
    // set) gets a hint under it as wide as the cell.
    void ShowCellError(QAbstractItemView* grid, int column, int row, const QString& text, bool select);

    // The entry screens' date check; false (after telling the user) when the
    // editor's text is not an allowed date.
    bool DateEditValidate(QLineEdit* editor);

    TMsgAsHint* FAlert() const { return alert_; }
    QWidget* pnlTitle() const { return pnlTitle_; }
    QLabel* lTitle() const { return lTitle_; }
    QLabel* ImgBranding() const { return imgBranding_; }
    QWidget* pnlFilter() const { return pnlFilter_; }
    QComboBox* cbFilter() const { return cbFilter_; }
    QWidget* clientArea() const { return clientArea_; }

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

    // The screen's message handlers. The base answers WM_SHOW_CHILD; a
    // descendant calls it for messages it does not handle itself. Posted
    // messages arrive with their record resolved (or not at all when it is
    // gone); exceptions are shown and stop here.
    virtual bool HandleMessage(ProgramMessage& message);

    // The records of the open company are about to be freed
    // (WM_COMPANY_CLOSING, after the screen's own answer to it): the screen
    // lets go of every record it points at, in its grids and its pending
    // work, and does nothing with records until WM_COMPANY_CHANGED brings the
    // next company, whichever handler the message reached. A descendant that
    // holds records of its own lets go of them and calls its base.
    virtual void CompanyClosing() {}
    // The next company is there (WM_COMPANY_CHANGED, before the screen's own
    // answer to it).
    virtual void CompanyOpened() {}

private:
    void loadBranding();

    QString screenName_;
    TDBSystem* listedIn_ = nullptr;
    TMsgAsHint* alert_ = nullptr;
    QWidget* pnlTitle_ = nullptr;
    QWidget* pnlTitleCaption_ = nullptr;
    QLabel* lTitle_ = nullptr;
    QLabel* imgBranding_ = nullptr;
    QWidget* pnlFilter_ = nullptr;
    QComboBox* cbFilter_ = nullptr;
    QWidget* clientArea_ = nullptr;
    QPointer<QWidget> firstControl_;
    QColor gradientFrom_ = QColor(255, 255, 255);
    QColor gradientTo_ = QColor(182, 202, 234);
    bool actionsSuspended_ = false;
};

} // namespace qm
