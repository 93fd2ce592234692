#pragma once

#include "frame/modal_base_form.h"
#include "core/day_dates.h"

#include <QString>

class QLineEdit;
class QObject;

namespace qm {

struct Company_Rec;
class TdmCommon;
class TTollisSystem;

// The session date as typed: "dd/mm/yyyy" (a two-digit year is read in the
// program's century window); BadDate when the text is no date, 0 when empty.
Date ParseSessionDate(const QString& text);

// The edit's own check of a typed session date. An empty hint means the date
// is good; otherwise the hint says why, and replacement is what the edit
// shows instead (the last day of the current month, "dd/mm/yy").
struct SessionDateCheck
{
    Date date = 0;
    QString hint;
    QString replacement;
    bool ok() const { return hint.isEmpty(); }
};
SessionDateCheck CheckSessionDateText(const QString& text, Date today);

// 1 January 2000 to 1 December 2999, both allowed.
bool SessionDateInRange(Date date);

// Statements have been run for the period that holds the date.
bool StatementsRunFor(const Company_Rec& company, Date date);

// The session-date dialog: one date edit, checked while editing and on Save;
// a date inside a period whose statements have been run is asked about.
class TEnterProcessingDateForm : public TModalBaseForm
{
    Q_OBJECT
public:
    explicit TEnterProcessingDateForm(const Company_Rec& company, QWidget* parent = nullptr);

    QLineEdit* eDate() const { return eDate_; }
    void SetDate(Date date);
    // The date confirmed with Save.
    Date SessionDate() const { return accepted_; }

    // The check of leaving the edit: a bad date gives its hint and the
    // replacement date. False when the text was refused.
    bool ValidateEdit();

protected:
    void OkClicked() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    const Company_Rec& company_;
    QLineEdit* eDate_ = nullptr;
    Date accepted_ = 0;
};

// Runs the dialog on the open company. A confirmed date becomes the session
// date and the session-date caption follows; when it changed, the change is
// broadcast and a save posted to mainWindow (may be null). True when
// confirmed.
bool EnterSessionDate(TTollisSystem& system, TdmCommon* common, QObject* mainWindow);

} // namespace qm
