/*
 * Asks for a report's parameters in one modal dialog and hands them back through the caller's own
 * variables. EnterDateRange builds the form, fills it, runs it and copies the results out only
 * after OK; the shorter functions below it fix some of its arguments. A date edit is checked by
 * the event filter when focus leaves it and again in OkClicked, both times through ValidateEdit.
 * The flag resetShown_ links the two: a click on OK that moved focus off a wrong date is swallowed
 * once.
 */
#include "output/reports/date_range_form.h"

#include "frame/help.h"
#include "frame/msg_as_hint.h"
#include "frame/shared_dialogs.h"
#include "output/reports/date_range_rules.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace qm {

TDateRangeForm::TDateRangeForm(QWidget* parent) : TModalBaseForm(parent)
{
    setObjectName(QStringLiteral("TDateRangeForm"));
    okButton()->setText(QStringLiteral("&Print"));

    datesGroup_ = new QWidget(lcForm());
    datesGroup_->setObjectName(QStringLiteral("grpDates"));
    fromLabel_ = new QLabel(QStringLiteral("From:"), datesGroup_);
    toLabel_ = new QLabel(QStringLiteral("to:"), datesGroup_);
    eFromDate_ = new QLineEdit(datesGroup_);
    eFromDate_->setObjectName(QStringLiteral("eFromDate"));
    eToDate_ = new QLineEdit(datesGroup_);
    eToDate_->setObjectName(QStringLiteral("eToDate"));
    for (QLineEdit* edit : {eFromDate_, eToDate_}) {
        edit->setMaxLength(10);
        edit->setPlaceholderText(QStringLiteral("dd/mm/yyyy"));
        edit->installEventFilter(this);
        // textEdited fires for typing but not for setText, so the reset in ValidateEdit leaves the
        // flag alone, while a correction by the user clears it and lets the next OK through.
        connect(edit, &QLineEdit::textEdited, this, [this] { resetShown_ = false; });
    }
    fromLabel_->setBuddy(eFromDate_);
    toLabel_->setBuddy(eToDate_);
    auto* dates = new QGridLayout(datesGroup_);
    dates->setContentsMargins(0, 0, 0, 0);
    dates->addWidget(fromLabel_, 0, 0);
    dates->addWidget(eFromDate_, 0, 1);
    dates->addWidget(toLabel_, 0, 2);
    dates->addWidget(eToDate_, 0, 3);

    cxOption_ = new QCheckBox(lcForm());
    cxOption_->setObjectName(QStringLiteral("cxOption"));
    cxOption2_ = new QCheckBox(lcForm());
    cxOption2_->setObjectName(QStringLiteral("cxOption2"));
    filterLabel_ = new QLabel(lcForm());
    filterCombo_ = new QComboBox(lcForm());
    filterCombo_->setObjectName(QStringLiteral("FilterCombo"));
    filterLabel_->setBuddy(filterCombo_);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel_);
    filterRow->addWidget(filterCombo_, 1);

    auto* layout = new QVBoxLayout(lcForm());
    layout->addWidget(datesGroup_);
    layout->addWidget(cxOption_);
    layout->addWidget(cxOption2_);
    layout->addLayout(filterRow);
    layout->addStretch(1);
    // The help context is looked up when help is asked for, so the one set after construction is
    // used.
    connect(this, &TModalBaseForm::helpRequested, this, [this] { ShowHelpContext(HelpContext(this)); });
}

// The as-at date lives in the from edit. The to edit is hidden but keeps its text, so whoever
// reads it must look at asAt_ first.
void TDateRangeForm::SetAsAt(bool asAt)
{
    asAt_ = asAt;
    fromLabel_->setText(asAt ? QStringLiteral("As at:") : QStringLiteral("From:"));
    toLabel_->setVisible(!asAt);
    eToDate_->setVisible(!asAt);
}

void TDateRangeForm::SetDatesHidden(bool hidden)
{
    datesHidden_ = hidden;
    datesGroup_->setVisible(!hidden);
}

void TDateRangeForm::SetDates(Date from, Date to)
{
    eFromDate_->setText(JulToStr(from, u"dd/mm/yyyy"));
    eToDate_->setText(JulToStr(to, u"dd/mm/yyyy"));
}

Date TDateRangeForm::FromDate() const
{
    const Date d = ReadDateText(eFromDate_->text());
    return d == BadDate ? 0 : d;
}

Date TDateRangeForm::ToDate() const
{
    const Date d = ReadDateText(eToDate_->text());
    return d == BadDate ? 0 : d;
}

// Any edit other than eFromDate_ counts as the finish date. On 14/03/2024 a wrong start becomes
// 01/03/24 and a wrong finish 31/03/24; the result is still false, since the new text is not what
// the user entered.
bool TDateRangeForm::ValidateEdit(QLineEdit* edit)
{
    const DateRangeField field = edit == eFromDate_ ? DateRangeField::From : DateRangeField::To;
    const auto problem = CheckDateEdit(edit->text(), field, asAt_);
    if (!problem)
        return true;
    edit->setText(ResetDateText(field, JulToday()));
    msgHint()->ShowMsg(edit, *problem);
    return false;
}

void TDateRangeForm::OkClicked()
{
    // exchange reads and clears the flag in one step, so just one click is held back and a second
    // one can accept the reset date.
    if (std::exchange(resetShown_, false))
        return;
    // EnterDateRange leaves hidden edits empty, and empty edits would fail the checks below, so
    // this case has to come first.
    if (datesHidden_) {
        TModalBaseForm::OkClicked();
        return;
    }
    if (!ValidateEdit(eFromDate_))
        return;
    if (!asAt_ && !ValidateEdit(eToDate_))
        return;
    Date from = 0, to = 0;
    // A range in the wrong order, such as 10/05/2024 to 01/05/2024, gets a hint at the finish edit
    // but keeps both texts, unlike a failure in ValidateEdit.
    if (const auto problem = CheckDateRange(eFromDate_->text(), eToDate_->text(), asAt_, from, to)) {
        msgHint()->ShowMsg(problem->field == DateRangeField::From ? eFromDate_ : eToDate_, problem->message);
        return;
    }
    if (from > 0 && (asAt_ || to > 0))
        TModalBaseForm::OkClicked();
}

bool TDateRangeForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && (edit == eFromDate_ || edit == eToDate_)) {
        if (event->type() == QEvent::FocusOut && isVisible() && edit->isVisible()) {
            // Leaving for Cancel asks nothing. Leaving a wrong date for OK
            // shows the hint and the reset date; that click does not close
            // the dialog with a date the user has not seen.
            QWidget* next = QApplication::focusWidget();
            // The order of the tests matters: ValidateEdit resets the text and shows the hint, so
            // it must run for every target but Cancel, while the flag is set only when OK took the
            // focus.
            if (next != cancelButton() && !ValidateEdit(edit) && next == okButton())
                resetShown_ = true;
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Enter moves on, as in every entry field of the program.
                focusNextChild();
                // The key stops here, so it does not also press a default button of the dialog.
                return true;
            }
        }
    }
    return TModalBaseForm::eventFilter(watched, event);
}

bool EnterDateRange(const QString& caption, TDateRange& dates, bool hideDates, int helpContext,
                    QList<TTickBox>& ticks, TFilterset* filter, bool asAt)
{
    TDateRangeForm form;
    form.setWindowTitle(caption);
    SetHelpContext(&form, helpContext);
    const Date today = JulToday();
    // Only a missing date gets the default: with From 0 and To 0 on 10/02/2024 the edits show
    // 01/02/2024 and 29/02/2024. Hidden dates stay blank and come back as 0.
    if (!hideDates)
        form.SetDates(dates.From > 0 ? dates.From : FirstDayOfMonth(today),
                      dates.To > 0 ? dates.To : LastDayOfMonth(today));

    form.cxOption()->setVisible(ticks.size() >= 1);
    form.cxOption2()->setVisible(ticks.size() >= 2);
    if (ticks.size() >= 1) {
        form.cxOption()->setText(ticks[0].Caption);
        form.cxOption()->setChecked(ticks[0].Checked);
    }
    if (ticks.size() >= 2) {
        form.cxOption2()->setText(ticks[1].Caption);
        form.cxOption2()->setChecked(ticks[1].Checked);
    }

    form.FilterLabel()->setVisible(filter != nullptr);
    form.FilterCombo()->setVisible(filter != nullptr);
    if (filter) {
        form.FilterLabel()->setText(filter->Caption);
        form.FilterCombo()->addItems(filter->Items);
        form.FilterCombo()->setCurrentIndex(filter->ItemIndex);
    }

    form.SetDatesHidden(hideDates);
    form.SetAsAt(asAt);
    // Sizing comes after the last change of visibility, so the dialog fits the widgets this report
    // shows.
    form.SizeToFit();
    if (form.Execute() != mrOk)
        return false;

    dates.From = form.FromDate();
    // The hidden to edit still holds a date in as-at mode, so it is not read.
    dates.To = asAt ? 0 : form.ToDate();
    if (ticks.size() >= 1)
        ticks[0].Checked = form.cxOption()->isChecked();
    if (ticks.size() >= 2)
        ticks[1].Checked = form.cxOption2()->isChecked();
    if (filter)
        filter->ItemIndex = form.FilterCombo()->currentIndex();
    return true;
}

bool EnterTickOptions(const QString& caption, int helpContext, QList<TTickBox>& ticks)
{
    TDateRange dates;
    return EnterDateRange(caption, dates, true, helpContext, ticks, nullptr, false);
}

bool EnterDateRangeWithTicks(const QString& caption, TDateRange& dates, int helpContext, QList<TTickBox>& ticks)
{
    return EnterDateRange(caption, dates, false, helpContext, ticks, nullptr, false);
}

bool EnterDateRangeOnly(const QString& caption, TDateRange& dates, int helpContext)
{
    QList<TTickBox> none;
    return EnterDateRange(caption, dates, false, helpContext, none, nullptr, false);
}

bool EnterDateRangeWithFilter(const QString& caption, TDateRange& dates, int helpContext, TFilterset& filter)
{
    QList<TTickBox> none;
    return EnterDateRange(caption, dates, false, helpContext, none, &filter, false);
}

bool EnterAsAtDate(const QString& caption, TDateRange& dates, int helpContext)
{
    QList<TTickBox> none;
    return EnterDateRange(caption, dates, false, helpContext, none, nullptr, true);
}

} // namespace qm
