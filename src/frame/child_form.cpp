/*
 * Common base of the screens: a title bar with logo, caption and filter box above a client area,
 * plus gradient painting, date checks and error hints. Company broadcasts enter through
 * receiveBroadcast, which sends them to the screen itself as program messages; event() passes
 * those on to HandleMessage. Show and hide events give back and take away the shortcuts of the
 * screen's actions. The logo source is shared by all screens and read while a screen is being
 * built, so it has to be set before that.
 */
#include "frame/child_form.h"

#include "frame/msg_as_hint.h"
#include "frame/shared_dialogs.h"
#include "core/day_dates.h"
#include "store/db_system.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>

namespace qm {

namespace {

BrandingLogoSource brandingSource = nullptr;

constexpr Date kFirstEntryDate = 146097; // 01/01/2000
constexpr Date kLastEntryDate = 511309;  // 01/12/2999

int channelAt(int from, int to, int row, int height)
{
    // Row 0 gives the start colour exactly. From 255 to 0 over 57 rows, row 1 is 255 + ceil(-4.47)
    // = 251 and the last row, 56, is 255 + ceil(-250.53) = 5, so the end colour itself is not
    // reached.
    const int v = from + int(std::ceil(double(row) * double(to - from) / double(height)));
    // The second modulo brings a negative remainder back into 0..255, the range QColor accepts.
    // Rows from 0 to height stay inside it anyway.
    return ((v % 256) + 256) % 256;
}

// A panel filled with its screen's title gradient.
class GradientPanel : public QWidget
{
public:
    GradientPanel(TRzChildForm* screen, QWidget* parent) : QWidget(parent), screen_(screen) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The colours are read from the screen at each paint, so the panel keeps no copy that
        // could go stale.
        PaintGradient(p, rect(), screen_->gradientFrom(), screen_->gradientTo());
    }

private:
    // Not owned. The panel sits inside this screen's title bar and is destroyed with it.
    TRzChildForm* screen_;
};

} // namespace

// Changes only screens built afterwards, because the constructor is where the logo is loaded.
void SetBrandingLogoSource(BrandingLogoSource source) { brandingSource = source; }

std::optional<DateEditProblem> CheckDateEditText(const QString& displayValue)
{
    const QString picture = QStringLiteral("dd/mm/yyyy");
    const Date date = StrToJulDate(displayValue.trimmed(), picture);
    // Text that gives no date asks for the editor to be cleared; a real date outside the limits
    // leaves the text there to be corrected. Both limits are themselves allowed.
    if (date == BadDate || date == 0)
        return DateEditProblem{displayValue + QStringLiteral(" is not valid.\rPlease enter a valid date."), true};
    if (date < kFirstEntryDate)
        return DateEditProblem{QStringLiteral("The minimum date allowed is ") + JulToStr(kFirstEntryDate, picture), false};
    if (date > kLastEntryDate)
        return DateEditProblem{QStringLiteral("The maximum date allowed is ") + JulToStr(kLastEntryDate, picture), false};
    return std::nullopt;
}

QColor GradientColourAt(QColor from, QColor to, int row, int height)
{
    // Keeps channelAt from dividing by zero.
    if (height <= 0)
        return from;
    return QColor(channelAt(from.red(), to.red(), row, height), channelAt(from.green(), to.green(), row, height),
                  channelAt(from.blue(), to.blue(), row, height));
}

void PaintGradient(QPainter& painter, const QRect& rect, QColor from, QColor to)
{
    // The height is the bottom coordinate: client rectangles start at 0.
    const int height = rect.bottom() + 1;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        painter.setPen(GradientColourAt(from, to, y - rect.top(), height));
        painter.drawLine(rect.left(), y, rect.right(), y);
    }
}

TRzChildForm::TRzChildForm(QWidget* parent) : QWidget(parent)
{
    QFont f = font();
    f.setFamily(QStringLiteral("Verdana"));
    f.setPixelSize(13);
    setFont(f);

    alert_ = new TMsgAsHint(this);

    pnlTitle_ = new QWidget(this);
    pnlTitle_->setObjectName(QStringLiteral("pnlTitle"));
    // The height without a logo; loadBranding replaces it with the height of the logo.
    pnlTitle_->setFixedHeight(57);

    imgBranding_ = new QLabel(pnlTitle_);
    imgBranding_->setObjectName(QStringLiteral("ImgBranding"));
    imgBranding_->hide();

    pnlTitleCaption_ = new GradientPanel(this, pnlTitle_);
    pnlTitleCaption_->setObjectName(QStringLiteral("pnlTitleCaption"));
    lTitle_ = new QLabel(pnlTitleCaption_);
    lTitle_->setObjectName(QStringLiteral("lTitle"));
    QFont titleFont = lTitle_->font();
    titleFont.setFamily(QStringLiteral("Tahoma"));
    titleFont.setPixelSize(24);
    lTitle_->setFont(titleFont);
    lTitle_->setWordWrap(true);
    lTitle_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lTitle_->setAttribute(Qt::WA_TranslucentBackground);
    QPalette titleColour = lTitle_->palette();
    titleColour.setColor(QPalette::WindowText, QColor(0x00, 0x7C, 0xD2));
    lTitle_->setPalette(titleColour);
    auto* captionLayout = new QHBoxLayout(pnlTitleCaption_);
    captionLayout->setContentsMargins(10, 0, 0, 0);
    captionLayout->addWidget(lTitle_);

    pnlFilter_ = new GradientPanel(this, pnlTitle_);
    pnlFilter_->setObjectName(QStringLiteral("pnlFilter"));
    pnlFilter_->setFixedWidth(316);
    cbFilter_ = new QComboBox(pnlFilter_);
    cbFilter_->setObjectName(QStringLiteral("cbFilter"));
    cbFilter_->setFixedWidth(300);
    cbFilter_->setMinimumHeight(25);
    auto* filterLayout = new QHBoxLayout(pnlFilter_);
    filterLayout->addWidget(cbFilter_);
    pnlFilter_->hide();

    auto* titleLayout = new QHBoxLayout(pnlTitle_);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(0);
    titleLayout->addWidget(imgBranding_);
    // The caption alone stretches, taking the width that the logo and the filter box leave.
    titleLayout->addWidget(pnlTitleCaption_, 1);
    titleLayout->addWidget(pnlFilter_);

    clientArea_ = new QWidget(this);
    clientArea_->setObjectName(QStringLiteral("clientArea"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTitle_);
    layout->addWidget(clientArea_, 1);

    // Has to come after the title widgets exist, since it changes the label, the title panel and
    // the logo.
    loadBranding();
}

TRzChildForm::~TRzChildForm()
{
    // Takes the screen off the list it was entered in, so that no pointer to it is left there.
    if (listedIn_)
        listedIn_->RemoveChildForm(this);
}

QString TRzChildForm::screenClassName() const
{
    if (!screenName_.isEmpty())
        return QLatin1Char('T') + screenName_;
    const QString full = QString::fromLatin1(metaObject()->className());
    // "qm::TRzChildForm" gives "TRzChildForm". Without a colon lastIndexOf returns -1, and the
    // whole name is kept.
    return full.mid(full.lastIndexOf(QLatin1Char(':')) + 1);
}

void TRzChildForm::receiveBroadcast(quint32 message, quint8 kind, void* data)
{
    // CompanyOpened runs before the message is sent and CompanyClosing after it, so a handler
    // always works between the two.
    if (message == WM_COMPANY_CHANGED)
        CompanyOpened();
    SendProgramMessage(this, int(message), kind, data);
    // Whatever the handler did, nothing of the old company stays behind: the
    // records go as soon as the broadcast returns.
    if (message == WM_COMPANY_CLOSING)
        CompanyClosing();
}

void TRzChildForm::loadBranding()
{
    if (!brandingSource)
        return;
    // This runs inside the constructor, where an escaping exception would abort the building of
    // the screen; a logo that fails to load costs only a message.
    try {
        const QPixmap logo = brandingSource();
        // A null logo leaves the plain title bar, with the caption at the left.
        if (logo.isNull())
            return;
        lTitle_->setAlignment(Qt::AlignCenter);
        pnlTitle_->setFixedHeight(logo.height());
        imgBranding_->setPixmap(logo);
        imgBranding_->show();
    } catch (const std::exception& e) {
        ShowMessageText(QStringLiteral("Error loading branding information: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        ShowMessageText(QStringLiteral("Error loading branding information: "));
    }
}

void TRzChildForm::FormShow()
{
    if (!actionsSuspended_)
        return;
    actionsSuspended_ = false;
    for (QAction* a : findChildren<QAction*>()) {
        // Only actions emptied by FormHide carry this property; one created while the screen was
        // hidden keeps the shortcuts it has.
        const QVariant kept = a->property("qm_suspendedShortcuts");
        if (kept.isValid()) {
            a->setShortcuts(kept.value<QList<QKeySequence>>());
            // An invalid QVariant removes the dynamic property, so an old list cannot be restored
            // at a later show.
            a->setProperty("qm_suspendedShortcuts", QVariant());
        }
    }
}

void TRzChildForm::FormHide()
{
    if (actionsSuspended_)
        return;
    // FormShow restores only while this flag is set, and a repeated hide stops at it, so the kept
    // lists are not written twice.
    actionsSuspended_ = true;
    for (QAction* a : findChildren<QAction*>()) {
        if (a->shortcuts().isEmpty())
            continue;
        a->setProperty("qm_suspendedShortcuts", QVariant::fromValue(a->shortcuts()));
        a->setShortcuts({});
    }
}

void TRzChildForm::SetTitle(const QString& text) { lTitle_->setText(text); }
QString TRzChildForm::title() const { return lTitle_->text(); }

void TRzChildForm::SetGradientFrom(QColor colour)
{
    gradientFrom_ = colour;
    update();
}

void TRzChildForm::SetGradientTo(QColor colour)
{
    gradientTo_ = colour;
    update();
}

void TRzChildForm::SelectFirstControl()
{
    QWidget* control = firstControl_;
    // isVisible() is false while the screen itself is hidden, so the focus moves only once the
    // screen is showing.
    if (control && control->isEnabled() && control->isVisible() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus(Qt::OtherFocusReason);
}

void TRzChildForm::SaveCompanyNow()
{
    // The screen lives on a page of the main window, which saves on
    // WM_SAVE_DATA (after the operation in progress, when one is running).
    SendProgramMessage(window(), WM_SAVE_DATA);
}

void TRzChildForm::ShowCellError(QAbstractItemView* grid, int column, int row, const QString& text, bool select)
{
    if (!grid || !grid->model())
        return;
    // The parameters come as column, row, but the model wants row first.
    const QModelIndex index = grid->model()->index(row, column);
    if (select) {
        // Holds back painting while the current cell moves; switching updates on again repaints
        // the grid once.
        grid->setUpdatesEnabled(false);
        grid->setCurrentIndex(index);
        grid->setUpdatesEnabled(true);
    }
    const QRect cell = grid->visualRect(index);
    // visualRect is in viewport coordinates, so the mapping goes through the viewport; through the
    // grid itself the hint would be off by the size of the headers.
    alert_->ShowMsgAt(grid->viewport()->mapToGlobal(cell.bottomLeft()), text, cell.width());
    grid->setFocus(Qt::OtherFocusReason);
}

bool TRzChildForm::DateEditValidate(QLineEdit* editor)
{
    // No editor counts as valid, so a caller is not held up by a field that does not exist.
    if (!editor)
        return true;
    const auto problem = CheckDateEditText(editor->text());
    if (!problem)
        return true;
    if (problem->clearEditor) {
        ShowMessageText(problem->message);
        alert_->ShowMsg(editor, problem->message);
        // Cleared last; the message already holds its own copy of the rejected text.
        editor->clear();
    } else {
        alert_->ShowMsg(editor, problem->message);
    }
    return false;
}

bool TRzChildForm::event(QEvent* e)
{
    // Program messages are taken out here and do not reach QWidget::event.
    if (IsProgramMessageNumber(int(e->type())))
        return DispatchProgramMessage(e, [this](ProgramMessage& m) { return HandleMessage(m); });
    return QWidget::event(e);
}

bool TRzChildForm::HandleMessage(ProgramMessage& message)
{
    if (message.number() == int(WM_SHOW_CHILD)) {
        SelectFirstControl();
        return true;
    }
    // False reports the message as not handled.
    return false;
}

void TRzChildForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Spontaneous events come from the window system, for example when the window is minimised or
    // restored. They are passed over here and in hideEvent, so the shortcuts change only when the
    // program itself shows or hides the screen.
    if (!e->spontaneous())
        Guarded([this] { FormShow(); });
}

void TRzChildForm::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    if (!e->spontaneous())
        Guarded([this] { FormHide(); });
}

} // namespace qm
