/*
 * Lets the user change the open company's session date. EnterSessionDate shows the dialog with the
 * current date, and text typed or picked from the calendar goes through the parsing and range
 * checks here, both on leaving the edit and on Save. The form only holds the confirmed date;
 * EnterSessionDate writes it to the company record after the dialog ends with mrOk, then updates
 * the caption and announces a real change.
 */
#include "app/session_date.h"

#include "frame/common_data.h"
#include "frame/help.h"
#include "frame/messages.h"
#include "frame/msg_as_hint.h"
#include "frame/shared_dialogs.h"
#include "platform/service.h"
#include "settings/app_settings.h"
#include "store/tollis_system.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QWidgetAction>

namespace qm {

namespace {

constexpr int helpContextSessionDate = 28;

QString longDate(Date date)
{
    return FormatJulDate(date, u"dd/mm/yyyy");
}

// Day one past the month's end is never needed: for 10 February 2024, DaysInMonth gives 29, so the
// result is 29 February 2024.
Date lastDayOfMonth(Date date)
{
    int day = 0, month = 0, year = 0;
    DateToDMY(date, day, month, year);
    return DMYToDate(DaysInMonth(month, year), month, year);
}

} // namespace

Date ParseSessionDate(const QString& text)
{
    return StrToJulDate(text.trimmed(), u"dd/mm/yyyy");
}

// The tests run in order, so text that gives no date is reported as invalid rather than as too
// early. For example, 31/12/2999 parses but lies past the maximum of 1 December 2999, so it gets
// the maximum-date hint; with today in February 2024 the replacement is 29/02/24.
SessionDateCheck CheckSessionDateText(const QString& text, Date today)
{
    SessionDateCheck check;
    check.date = ParseSessionDate(text);
    if (check.date <= 0)
        check.hint = QStringLiteral("Please enter a valid finish date.");
    else if (check.date < MinValidDate)
        check.hint = QStringLiteral("The minimum date allowed is ") + longDate(MinValidDate);
    else if (check.date > MaxValidDate)
        check.hint = QStringLiteral("The maximum date allowed is ") + longDate(MaxValidDate);
    if (!check.ok())
        check.replacement = FormatJulDate(lastDayOfMonth(today), u"dd/mm/yy");
    return check;
}

bool SessionDateInRange(Date date)
{
    return date >= MinValidDate && date <= MaxValidDate;
}

// There is no lower bound: once a period start is set, any date up to and including the latest
// period date counts, however old. A start of zero gives false for all dates.
bool StatementsRunFor(const Company_Rec& company, Date date)
{
    return company.Period_Start_Date > 0 && date <= company.Period_Latest_Date;
}

TEnterProcessingDateForm::TEnterProcessingDateForm(const Company_Rec& company, QWidget* parent)
    : TModalBaseForm(parent), company_(company)
{
    setObjectName(QStringLiteral("EnterProcessingDateForm"));
    setWindowTitle(QStringLiteral("Enter Session Date"));
    SetHelpContext(this, helpContextSessionDate);
    okButton()->setText(QStringLiteral("&Save"));

    auto* picture = new QLabel(lcForm());
    picture->setObjectName(QStringLiteral("imgCalendar"));
    // Without the common data service the label stays empty and the dialog still works.
    if (hasService<TdmCommon>())
        picture->setPixmap(GetCommonData().NormalImage(33).pixmap(24, 24));
    auto* explanation = new QLabel(
        QStringLiteral("Invoices, quotes, receipts and credit notes will be created using the session date."), lcForm());
    explanation->setObjectName(QStringLiteral("lblExplanation"));
    explanation->setWordWrap(true);

    eDate_ = new QLineEdit(lcForm());
    eDate_->setObjectName(QStringLiteral("eDate"));
    eDate_->setPlaceholderText(QStringLiteral("dd/mm/yyyy"));
    auto* caption = new QLabel(QStringLiteral("Session &Date:"), lcForm());
    caption->setBuddy(eDate_);

    // The calendar drop-down of the date edit.
    auto* drop = new QToolButton(lcForm());
    drop->setObjectName(QStringLiteral("btnCalendar"));
    drop->setText(QStringLiteral("..."));
    drop->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(drop);
    auto* calendar = new QCalendarWidget(menu);
    // Limits picking to the range that Save accepts.
    calendar->setDateRange(DateToQDate(MinValidDate), DateToQDate(MaxValidDate));
    auto* holder = new QWidgetAction(menu);
    holder->setDefaultWidget(calendar);
    menu->addAction(holder);
    drop->setMenu(menu);
    // Each opening starts the calendar at the typed date. Text that is unreadable or out of range
    // leaves the calendar's earlier selection alone.
    connect(menu, &QMenu::aboutToShow, calendar, [this, calendar] {
        const Date date = ParseSessionDate(eDate_->text());
        if (SessionDateInRange(date))
            calendar->setSelectedDate(DateToQDate(date));
    });
    connect(calendar, &QCalendarWidget::clicked, menu, [this, menu](const QDate& date) {
        SetDate(QDateToDate(date));
        menu->close();
    });

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(explanation, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(caption);
    row->addWidget(eDate_);
    row->addWidget(drop);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(lcForm());
    layout->addLayout(top);
    layout->addLayout(row);

    eDate_->installEventFilter(this);
    SizeToFit();
}

// Zero or a negative date clears the edit.
void TEnterProcessingDateForm::SetDate(Date date)
{
    eDate_->setText(date > 0 ? longDate(date) : QString());
}

// A refusal overwrites what was typed, so the hint is the only trace of the reason.
bool TEnterProcessingDateForm::ValidateEdit()
{
    const SessionDateCheck check = CheckSessionDateText(eDate_->text(), JulToday());
    if (check.ok())
        return true;
    eDate_->setText(check.replacement);
    msgHint()->ShowMsg(eDate_, check.hint);
    return false;
}

bool TEnterProcessingDateForm::eventFilter(QObject* watched, QEvent* e)
{
    // Leaving the edit checks it, except for Save, which makes the same
    // checks itself and must see what was typed rather than a replacement.
    if (watched == eDate_ && e->type() == QEvent::FocusOut) {
        QWidget* next = QApplication::focusWidget();
        // During FocusOut, Qt already reports the widget gaining focus. Cancel is exempt too, so
        // giving up does not raise a hint, and the visibility test skips focus lost while the
        // dialog is hidden.
        if (next != okButton() && next != cancelButton() && isVisible())
            ValidateEdit();
    }
    return TModalBaseForm::eventFilter(watched, e);
}

void TEnterProcessingDateForm::OkClicked()
{
    const Date date = ParseSessionDate(eDate_->text());
    // A date out of range keeps the dialog open with the typed text intact, unlike ValidateEdit,
    // which replaces it.
    if (!SessionDateInRange(date)) {
        msgHint()->ShowMsg(eDate_, QStringLiteral("Please enter a valid date"));
        return;
    }
    if (!ValidateEdit())
        return;
    // Answering anything but yes returns to the dialog with nothing accepted. Session_Prompted is
    // set only after a yes.
    if (StatementsRunFor(company_, date)) {
        if (!AskYesNo(QStringLiteral("Session Date"),
                      QStringLiteral("This session date is in a period for which statements have already been "
                                     "run.\r\rAre you sure you wish to use this session date?"),
                      mrYes))
            return;
        if (hasService<TApplicationSettings>())
            GetApplicationSettings().Session_Prompted = true;
    }
    // Stored before the base class handles OK, so SessionDate is ready when Execute returns; until
    // then it is zero.
    accepted_ = date;
    TModalBaseForm::OkClicked();
}

bool EnterSessionDate(TTollisSystem& system, TdmCommon* common, QObject* mainWindow)
{
    Company_Rec& company = system.Company();
    // Copied now because company refers to the live record, which is overwritten below; the copy
    // is what shows whether the date changed.
    const Date before = company.Current_Processing_Date;
    TEnterProcessingDateForm form(company, qobject_cast<QWidget*>(mainWindow));
    form.SetDate(before);
    if (form.Execute() != mrOk)
        return false;
    // Reached only on mrOk, so a cancelled dialog leaves the record untouched.
    company.Current_Processing_Date = form.SessionDate();
    if (common)
        common->SetSessionDate();
    // Confirming the same date still refreshes the caption and returns true, but sends no
    // broadcast and asks for no save.
    if (company.Current_Processing_Date != before) {
        system.BroadcastMessage(WM_PROCESSING_DATE_CHANGED, ckRefresh, nullptr);
        if (mainWindow)
            PostProgramMessage(mainWindow, WM_SAVE_DATA);
    }
    return true;
}

} // namespace qm
