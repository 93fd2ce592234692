#pragma once

// The one dialog in which the report launchers ask for their parameters:
// a date range or an as-at date, up to two tick boxes and a filter list.

#include "core/day_dates.h"
#include "frame/modal_base_form.h"

#include <QList>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace qm {

// One tick box of the dialog, passed in and out.
struct TTickBox
{
    bool Checked = false;
    QString Caption;
};

// The dialog's filter list: its caption, its items and the chosen one.
class TFilterset
{
public:
    void SetItemIndex(int index) { ItemIndex = index; }
    void SetCaption(const QString& caption) { Caption = caption; }
    int ItemIndex = 0;
    QStringList Items;
    QString Caption;
};

// From and to as day numbers; 0 for none.
struct TDateRange
{
    Date From = 0;
    Date To = 0;
};

class TDateRangeForm : public TModalBaseForm
{
    Q_OBJECT
public:
    explicit TDateRangeForm(QWidget* parent = nullptr);

    void SetAsAt(bool asAt);
    bool AsAt() const { return asAt_; }
    void SetDatesHidden(bool hidden);
    bool DatesHidden() const { return datesHidden_; }
    // Shows the dates as "dd/mm/yyyy".
    void SetDates(Date from, Date to);
    // The dates as the edits hold them (0 for a text that is no date).
    Date FromDate() const;
    Date ToDate() const;

    QLineEdit* eFromDate() const { return eFromDate_; }
    QLineEdit* eToDate() const { return eToDate_; }
    QLabel* FromLabel() const { return fromLabel_; }
    QLabel* ToLabel() const { return toLabel_; }
    QCheckBox* cxOption() const { return cxOption_; }
    QCheckBox* cxOption2() const { return cxOption2_; }
    QComboBox* FilterCombo() const { return filterCombo_; }
    QLabel* FilterLabel() const { return filterLabel_; }
    QWidget* DatesGroup() const { return datesGroup_; }

    // The check of one edit, as on leaving it: false with the hint shown and
    // the edit reset.
    bool ValidateEdit(QLineEdit* edit);

protected:
    void OkClicked() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool asAt_ = false;
    bool datesHidden_ = false;
    bool resetShown_ = false;
    QWidget* datesGroup_ = nullptr;
    QLabel* fromLabel_ = nullptr;
    QLabel* toLabel_ = nullptr;
    QLineEdit* eFromDate_ = nullptr;
    QLineEdit* eToDate_ = nullptr;
    QCheckBox* cxOption_ = nullptr;
    QCheckBox* cxOption2_ = nullptr;
    QLabel* filterLabel_ = nullptr;
    QComboBox* filterCombo_ = nullptr;
};

// The dialog: true when the user pressed "&Print". Zero dates are shown as the
// first and last day of the current month; on OK the dates (also hidden
// ones), the tick states and the filter's item index are written back. At
// most two tick boxes are shown; filter may be null.
bool EnterDateRange(const QString& caption, TDateRange& dates, bool hideDates, int helpContext,
                    QList<TTickBox>& ticks, TFilterset* filter, bool asAt);

bool EnterTickOptions(const QString& caption, int helpContext, QList<TTickBox>& ticks);
bool EnterDateRangeWithTicks(const QString& caption, TDateRange& dates, int helpContext, QList<TTickBox>& ticks);
bool EnterDateRangeOnly(const QString& caption, TDateRange& dates, int helpContext);
bool EnterDateRangeWithFilter(const QString& caption, TDateRange& dates, int helpContext, TFilterset& filter);
bool EnterAsAtDate(const QString& caption, TDateRange& dates, int helpContext);

} // namespace qm
