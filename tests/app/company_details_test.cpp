/*
 * Tests company details at three levels: the rules as plain functions, the dialog filled and
 * operated without a company behind it, and the whole edit from opening the dialog to the stored
 * record, broadcasts and save request. Dialogs are modal, so a test first queues an answer, then
 * starts the edit; the queued handler runs while the dialog is open, and its return value becomes
 * the dialog's outcome. Countries are plain numbers throughout: 0 is Australia, 1 New Zealand and
 * 2 the United Kingdom.
 */
#include "app/company_details_form.h"
#include "common/test_support.h"
#include "app/company_details_rules.h"
#include "frame/frame_host.h"
#include "frame/msg_as_hint.h"
#include "company_admin_fixture.h"
#include "common/qt_print.h"
#include "common/whole_file_fault.h"
#include "settings/debug_trace.h"
#include "core/text_helpers.h"
#include "store/token_stream.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>

using namespace qm;
using namespace qm::test;

namespace {

// Details that pass every check for the country.
CompanyDetails validDetails(int country)
{
    // Bank, tax and counter fields stay at their defaults, so a test changes just the fields it is
    // about. The country has to be passed in because the bank and tax checks depend on it.
    CompanyDetails d;
    d.companyName = QStringLiteral("Acme");
    d.country = country;
    d.emailAddress = QStringLiteral("office@acme.example");
    return d;
}

using qm::test::readAll;

// Turns the whole record into its stored form, so that two snapshots can be compared byte for byte
// without naming each field.
QByteArray recordBytes(const Company_Rec& company)
{
    TIOStream stream;
    Write_Company_Rec(&company, stream);
    return stream.Bytes();
}

// The details dialog answered by a handler that works on the form.
void answerDetails(ScriptedResponder& answers, std::function<int(TCompanyDetailsForm&)> handler)
{
    // The handler is captured by value because it runs later, when the dialog opens. Casting to a
    // reference throws std::bad_cast if some other dialog turns up, so an unexpected dialog cannot
    // pass for this one.
    answers.pushDialog([handler](QDialog& dialog) { return handler(dynamic_cast<TCompanyDetailsForm&>(dialog)); });
}

// A refused OK leaves the form open with a result other than mrOk. Callers use that both ways:
// they compare the result with mrOk to prove a refusal, or return it from the handler to close
// with it.
int clickOk(TCompanyDetailsForm& form)
{
    form.okButton()->click();
    return form.result();
}

// Looks a control up by its object name, for those the form has no accessor for. Asking for plain
// QWidget matches a control of whatever class, which is enough to read its hidden or enabled
// state. The expectation does not stop the test: a wrong name is reported and null is returned.
template <class W>
W* child(QWidget& form, const char* name)
{
    W* w = form.findChild<W*>(QLatin1String(name));
    EXPECT_TRUE(w) << name;
    return w;
}

} // namespace

TEST(CompanyDetailsRules, EveryCheckInItsOrderForEachCountry)
{
    // Ignores case, as the real name check is expected to do.
    const std::function<bool(const QString&)> taken = [](const QString& name) {
        return name.compare(QStringLiteral("Taken Ltd"), Qt::CaseInsensitive) == 0;
    };
    // The order is invoice, quote, receipt, credit note, as the messages below show: 57, 12, 30
    // and 4.
    const UsedNumbers used{57, 12, 30, 4};
    using F = DetailsField;
    // One fault or more put into otherwise valid details, with the field and the exact message
    // that must be reported first.
    struct Case
    {
        int country;
        std::function<void(CompanyDetails&)> change;
        F field;
        QString text;
    };
    // Where a case holds two faults, the second proves the order. With invoice 56 and credit note
    // -1 the credit note is reported, since negative numbers are looked for in all four counters
    // first; with invoice 56 and quote 0 both are below their used numbers, and the invoice wins.
    const Case cases[] = {
        // Name first, even when everything else is wrong too.
        {0, [](CompanyDetails& d) { d.companyName.clear(); d.emailAddress = "x"; d.invoiceRef = -1; }, F::CompanyName,
         "Please enter your company name"},
        {0, [](CompanyDetails& d) { d.companyName = "Taken Ltd"; d.emailAddress = "x"; }, F::CompanyName,
         "This company name is already in use"},
        {1, [](CompanyDetails& d) { d.emailAddress = "a@b@c.nz"; d.invoiceRef = -1; }, F::EmailAddress,
         "Please enter a valid e-mail address, with one '@'"},
        {1, [](CompanyDetails& d) { d.emailAddress = "ab.c.nz"; }, F::EmailAddress,
         "Please enter a valid e-mail address, with one '@'"},
        {2, [](CompanyDetails& d) { d.emailAddress = "a@bcnz"; d.quoteRef = -1; }, F::EmailAddress,
         "Please enter a valid e-mail address, with a '.'"},
        {0, [](CompanyDetails& d) { d.invoiceRef = -1; d.quoteRef = -1; }, F::InvoiceRef,
         "Please enter a valid invoice number"},
        {0, [](CompanyDetails& d) { d.quoteRef = -5; d.invoiceRef = 1; }, F::QuoteRef, "Please enter a valid quote number"},
        {1, [](CompanyDetails& d) { d.receiptRef = -1; }, F::ReceiptRef, "Please enter a valid receipt number"},
        {2, [](CompanyDetails& d) { d.creditNoteRef = -1; }, F::CreditNoteRef, "Please enter a valid credit note number"},
        // Counters below numbers already used, after every negative one.
        {0, [](CompanyDetails& d) { d.invoiceRef = 56; d.creditNoteRef = -1; }, F::CreditNoteRef,
         "Please enter a valid credit note number"},
        {0, [](CompanyDetails& d) { d.invoiceRef = 56; d.quoteRef = 0; }, F::InvoiceRef,
         "The invoice numbers up to 57 have already been used. Please enter 57 or more."},
        {1, [](CompanyDetails& d) { d.quoteRef = 11; }, F::QuoteRef,
         "The quote numbers up to 12 have already been used. Please enter 12 or more."},
        {2, [](CompanyDetails& d) { d.receiptRef = 29; }, F::ReceiptRef,
         "The receipt numbers up to 30 have already been used. Please enter 30 or more."},
        {0, [](CompanyDetails& d) { d.creditNoteRef = 3; d.showBankDetails = true; }, F::CreditNoteRef,
         "The credit note numbers up to 4 have already been used. Please enter 4 or more."},
        // Australia's bank account, asked for by the remittance tick or by any part typed.
        {0, [](CompanyDetails& d) { d.showBankDetails = true; d.abnNumber = "1"; }, F::BankBranch,
         "Please enter your BSB details"},
        {0, [](CompanyDetails& d) { d.bankBranch = "062-000"; }, F::Account, "Please enter your bank account details"},
        {0, [](CompanyDetails& d) { d.suffix = "1"; }, F::BankBranch, "Please enter your BSB details"},
        // New Zealand's four parts in order.
        {1, [](CompanyDetails& d) { d.showBankDetails = true; }, F::BankCode, "Please enter your bank details"},
        {1, [](CompanyDetails& d) { d.bankCode = "12"; }, F::BankBranch, "Please enter your bank branch details"},
        {1, [](CompanyDetails& d) { d.bankCode = "12"; d.bankBranch = "3456"; }, F::Account,
         "Please enter your bank account details"},
        {1, [](CompanyDetails& d) { d.bankCode = "12"; d.bankBranch = "3456"; d.account = "7890123"; }, F::Suffix,
         "Please enter your bank account suffix details"},
        // The United Kingdom looks at its own two fields only.
        {2, [](CompanyDetails& d) { d.showBankDetails = true; d.bankCode = "12"; }, F::UKBankBranch,
         "Please enter your bank branch sort code"},
        {2, [](CompanyDetails& d) { d.ukBankBranch = "123456"; }, F::UKAccount, "Please enter your bank account number"},
        // Tax numbers last.
        {0, [](CompanyDetails& d) { d.abnNumber = "51 824 753 557"; d.gstRegistered = true; }, F::ABNNumber,
         "Invalid ABN Number"},
        {1, [](CompanyDetails& d) { d.gstRegistered = true; d.abnNumber = "1"; }, F::GSTNumber,
         "Please enter your GST Number"},
        {2, [](CompanyDetails& d) { d.gstRegistered = true; }, F::GSTNumber, "Please enter your VAT Number"},
    };
    for (const Case& c : cases) {
        CompanyDetails d = validDetails(c.country);
        // The counters start exactly at the used numbers, which must be accepted: 57 with 57 used
        // passes and 56 does not. If equal numbers were refused, the bank and tax cases would stop
        // at the invoice counter and not reach their own check.
        d.invoiceRef = 57;
        d.quoteRef = 12;
        d.receiptRef = 30;
        d.creditNoteRef = 4;
        c.change(d);
        const auto check = ValidateCompanyDetails(d, used, taken);
        // Stops the test here when nothing was reported, because the lines below read through the
        // result.
        ASSERT_TRUE(check) << c.text.toStdString();
        EXPECT_EQ(check->field, c.field) << c.text.toStdString();
        // The page must follow from the field, since the form turns to that page to show the user
        // what is wrong.
        EXPECT_EQ(check->page, PageOf(c.field)) << c.text.toStdString();
        EXPECT_EQ(check->message, c.text);
    }

    // What passes: every country bare, a complete account, a good ABN, a
    // registered company with its number, an unregistered one without.
    struct Pass { int country; std::function<void(CompanyDetails&)> change; };
    // The ABN here differs from the refused one above in its last digit alone. By the public ABN
    // rule its weighted sum is 534, which is 6 times 89; ending in 7 it would be 553, which 89
    // does not divide. The United Kingdom case carries a bank code, which that country ignores,
    // and the last case shows that an empty e-mail address is allowed.
    const Pass passes[] = {
        {0, [](CompanyDetails&) {}},
        {1, [](CompanyDetails&) {}},
        {2, [](CompanyDetails&) {}},
        {0, [](CompanyDetails& d) { d.showBankDetails = true; d.bankBranch = "062-000"; d.account = "1234"; }},
        {0, [](CompanyDetails& d) { d.abnNumber = "51 824 753 556"; }},
        {1, [](CompanyDetails& d) { d.gstRegistered = true; d.gstNumber = "12-345-678"; }},
        {2, [](CompanyDetails& d) { d.gstRegistered = false; d.bankCode = "12"; }},
        {0, [](CompanyDetails& d) { d.emailAddress.clear(); }},
    };
    for (const Pass& p : passes) {
        CompanyDetails d = validDetails(p.country);
        p.change(d);
        // No numbers are in use here, so counters left at their defaults must pass as well.
        const auto check = ValidateCompanyDetails(d, UsedNumbers{}, taken);
        EXPECT_FALSE(check) << p.country << " " << (check ? check->message.toStdString() : "");
    }
}

TEST(CompanyDetailsRules, EmailFilterRemovesWhatAnAddressCannotHold)
{
    struct Case { QString typed; QString text; QStringList removed; };
    // The removed characters are listed in the order they are met, with a blank spelled out as a
    // word so that it can be read in the hint. Letters come out in lower case, and an accented
    // letter is dropped, not replaced by its plain form.
    const Case cases[] = {
        {"jo,e smith@Acme.com", "joesmith@acme.com", {",", "space"}},
        {"a&b'c*d+e-f.g/h=i?j@k^l_m{n}o~p", "a&b'c*d+e-f.g/h=i?j@k^l_m{n}o~p", {}},
        {"x(y)\"z", "xyz", {"(", ")", "\""}},
        {"ré@x.fr", "r@x.fr", {"é"}},
    };
    for (const Case& c : cases) {
        const EmailFilterResult r = FilterEmailText(c.typed);
        EXPECT_EQ(r.text, c.text) << c.typed.toStdString();
        EXPECT_EQ(r.removed, c.removed) << c.typed.toStdString();
    }
    // The pieces are joined by a comma and a blank, so a removed comma followed by a removed space
    // reads as ",, space". With nothing removed the hint is empty.
    EXPECT_EQ(EmailFilterHint({",", "space"}), "You can not use the character ,, space in an email address.");
    EXPECT_EQ(EmailFilterHint({}), "");
}

TEST(CompanyDetailsRules, BankNumberKeys)
{
    struct Case { QChar ch; bool ctrl; int country; bool passes; };
    // Ctrl with a letter arrives as a control code equal to the letter's place in the alphabet: C
    // is 0x03, V is 0x16, X is 0x18. Copy, paste and cut pass while Ctrl is held, but the same
    // code without Ctrl does not. The hyphen passes for Australia alone, whose BSB is written like
    // 062-000.
    const Case cases[] = {
        {u'7', false, 1, true},   {u'\b', false, 2, true},  {u'a', false, 0, false}, {u'-', false, 0, true},
        {u'-', false, 1, false},  {u'-', false, 2, false},  {QChar(0x16), true, 1, true}, // Ctrl+V
        {QChar(0x03), true, 0, true}, {QChar(0x18), true, 2, true}, {QChar(0x16), false, 1, false},
        {QChar(0x01), true, 1, false}, // Ctrl+A
        {u' ', false, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BankCharacterPasses(c.ch, c.ctrl, c.country), c.passes) << int(c.ch.unicode()) << " " << c.country;

    struct Move { int key; int country; int length; int max; bool moves; };
    // Focus moves on when a digit key has filled the field in New Zealand: length 2 of 2 moves, 1
    // of 2 stays. The length is the one after the key has been typed. Arrow, Shift, Tab, Delete
    // and Home must not move it, or a user could not go back into a full field to correct it.
    // Australia stays put even at 20 of 20.
    const Move moves[] = {
        {Qt::Key_2, 1, 2, 2, true},      {Qt::Key_2, 1, 1, 2, false},     {Qt::Key_2, 0, 20, 20, false},
        {Qt::Key_Left, 1, 2, 2, false},  {Qt::Key_Shift, 1, 2, 2, false}, {Qt::Key_Tab, 1, 2, 2, false},
        {Qt::Key_Delete, 1, 4, 4, false}, {Qt::Key_Home, 1, 4, 4, false}, {Qt::Key_9, 1, 7, 7, true},
    };
    for (const Move& m : moves)
        EXPECT_EQ(BankKeyMovesFocus(m.key, m.country, m.length, m.max), m.moves) << m.key << " " << m.length;

    // The sample has to satisfy the real ABN check, or a form filled with it could not be
    // accepted.
    EXPECT_TRUE(IsValidABN(QLatin1String(SampleABN)));
    EXPECT_TRUE(IsSampleAbnKey(Qt::Key_3, Qt::ShiftModifier, true));
    EXPECT_FALSE(IsSampleAbnKey(Qt::Key_3, Qt::ShiftModifier, false));
    // The modifiers must be Shift exactly; Shift together with Ctrl is a different key.
    EXPECT_FALSE(IsSampleAbnKey(Qt::Key_3, Qt::ShiftModifier | Qt::ControlModifier, true));
    EXPECT_FALSE(IsSampleAbnKey(Qt::Key_3, Qt::NoModifier, true));
}

TEST(CompanyDetailsRules, LetterheadHeights)
{
    // A stored height outside 10 to 100 is replaced by 25, not moved to the nearest limit: 9 and
    // 101 both give 25.
    const std::pair<int, int> shown[] = {{0, 25}, {9, 25}, {10, 10}, {80, 80}, {100, 100}, {101, 25}};
    for (auto [stored, expected] : shown)
        EXPECT_EQ(ShownLetterheadHeight(stored), expected) << stored;
    // A typed height is moved to the nearest limit, and the upper one is 60 here, not 100. So a
    // stored 80 is shown as it is, while typing 61 gives 60.
    const std::pair<int, int> typed[] = {{5, 10}, {10, 10}, {45, 45}, {60, 60}, {61, 60}};
    for (auto [value, expected] : typed)
        EXPECT_EQ(ClampLetterheadHeight(value), expected) << value;
}

TEST(CompanyDetailsRules, LogoIsReplacedThroughACopyAndNeverLost)
{
    AdminFixture f;
    const QString key = f.makeCompany(QStringLiteral("Acme"));
    f.list().SetCurrent(key);
    TDirManager& dirs = *f.places.dirs;
    const QString folder = f.folderOf(key);
    const QString pictures = f.places.dir.filePath(QStringLiteral("pictures/"));
    qmtest::writeFile(pictures + QStringLiteral("new.png"), "PNG bytes");
    qmtest::writeFile(folder + QStringLiteral("logo.bmp"), "old logo");
    // The steps below mean something only if this file is the logo found at the start, so the test
    // stops if it is not.
    ASSERT_EQ(dirs.GetLogoFileName(), folder + QStringLiteral("logo.bmp"));

    // Choosing the logo itself changes nothing.
    EXPECT_TRUE(ReplaceLogoFile(dirs, folder + QStringLiteral("LOGO.BMP")));
    // The same file under another spelling must be recognised. Taken for a new picture, it would
    // be copied over itself and then removed as the old logo.
    EXPECT_TRUE(ReplaceLogoFile(dirs, folder + QStringLiteral("./logo.bmp")));
    EXPECT_EQ(readAll(folder + QStringLiteral("logo.bmp")), "old logo");

    // A file that cannot be read leaves the old logo and its type.
    EXPECT_FALSE(ReplaceLogoFile(dirs, pictures + QStringLiteral("missing.png")));
    EXPECT_EQ(readAll(folder + QStringLiteral("logo.bmp")), "old logo");
    // The type is looked at separately because the logo's file name depends on it; a type changed
    // before the copy succeeded would point to a file that is not there.
    EXPECT_EQ(dirs.GetLogoFileType(), ".bmp");

    // A new picture takes its type along; the old file goes once it is in place.
    EXPECT_TRUE(ReplaceLogoFile(dirs, pictures + QStringLiteral("new.png")));
    EXPECT_EQ(dirs.GetLogoFileType(), ".png");
    EXPECT_EQ(readAll(folder + QStringLiteral("logo.png")), "PNG bytes");
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("logo.bmp")));
    // The pattern also catches a half-finished copy left behind under a name that starts with
    // logo.
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("logo*")}, QDir::Files), QStringList{"logo.png"});

    // A disk that fails while the copy is written keeps the logo in place.
    qmtest::writeFile(pictures + QStringLiteral("other.png"), "other PNG bytes");
    // Each step fails by itself, since the fault lasts for one turn of the loop. Once the loop
    // ends, writing works again for the deletion below.
    for (const WholeFileStep step : {WholeFileStep::Write, WholeFileStep::Flush}) {
        const qm::test::WholeFileFaultScope fault(step, ENOSPC);
        EXPECT_FALSE(ReplaceLogoFile(dirs, pictures + QStringLiteral("other.png")));
        EXPECT_EQ(readAll(folder + QStringLiteral("logo.png")), "PNG bytes");
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("logo*")}, QDir::Files), QStringList{"logo.png"});
    }

    // Clearing the choice deletes the company's logo.
    EXPECT_TRUE(ReplaceLogoFile(dirs, QString()));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("logo.png")));
}

TEST(CompanyDetailsForm, CountryArrangesTheFields)
{
    struct Case
    {
        int country;
        QString tab, numberLabel, registered, branchCaption;
        bool taxNumber, abn, auNz, uk, invoiceType, codeSuffix;
        int branchMax, accountMax;
    };
    // Country 0 has long bank fields of 20 characters and the ABN in place of the GST number.
    // Countries 1 and 2 share the limits 4 and 7 but show different account panels.
    const Case cases[] = {
        {0, "&GST", "GST Number:", "GST Registered?", "BSB:", false, true, true, false, true, false, 20, 20},
        {1, "&GST", "GST Number:", "GST Registered?", "-", true, false, true, false, true, true, 4, 7},
        {2, "&VAT", "VAT Number:", "VAT Registered?", "-", true, false, false, true, false, true, 4, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        TCompanyDetailsForm form;
        // The details say country 0 in each case, so what the form shows must come from the
        // country passed to Fill.
        CompanyDetails d = validDetails(0);
        d.bankCode = "12";
        d.suffix = "001";
        d.bankBranch = "062-000-12";
        d.account = "123456789";
        form.Fill(d, true, c.country);
        EXPECT_EQ(form.Country(), c.country);
        EXPECT_EQ(form.pcForm()->tabText(int(DetailsPage::Tax)), c.tab);
        // The form is not shown in this test, so isVisible would be false for every control.
        // isHidden tells which ones were put away on purpose.
        EXPECT_EQ(form.Field(DetailsField::GSTNumber)->isHidden(), !c.taxNumber);
        EXPECT_EQ(form.Field(DetailsField::ABNNumber)->isHidden(), !c.abn);
        EXPECT_EQ(child<QLineEdit>(form, "eACN_Number")->isHidden(), !c.abn);
        EXPECT_EQ(child<QWidget>(form, "lcAccountNumber")->isHidden(), !c.auNz);
        EXPECT_EQ(child<QWidget>(form, "lcUKAccountNumber")->isHidden(), !c.uk);
        EXPECT_EQ(child<QGroupBox>(form, "GroupBox1")->isHidden(), !c.invoiceType);
        EXPECT_EQ(form.Field(DetailsField::BankCode)->isHidden(), !c.codeSuffix);
        EXPECT_EQ(child<QCheckBox>(form, "cbGSTRegistered")->text(), c.registered);
        // The tab text carries an ampersand for its shortcut key; the sentence on the page uses
        // the name without it, so "&GST" becomes "GST".
        EXPECT_EQ(child<QLabel>(form, "lblInvoiceType6")->text(),
                  "The " + QString(c.tab).remove(u'&') + " content shows at the bottom");
        QLineEdit* branch = form.Field(DetailsField::BankBranch);
        EXPECT_EQ(branch->maxLength(), c.branchMax);
        EXPECT_EQ(form.Field(DetailsField::Account)->maxLength(), c.accountMax);
        // The caption is found by its text among the panel's labels, hidden ones left out, and one
        // match is enough.
        bool captionFound = false;
        for (QLabel* label : child<QWidget>(form, "lcAccountNumber")->findChildren<QLabel*>())
            captionFound = captionFound || (!label->isHidden() && label->text() == c.branchCaption);
        EXPECT_TRUE(captionFound);
        // New Zealand and the United Kingdom empty what no longer fits; the
        // United Kingdom has no bank code or suffix at all.
        EXPECT_EQ(branch->text(), c.country == 0 ? "062-000-12" : "");
        EXPECT_EQ(form.Field(DetailsField::BankCode)->text(), c.country == 2 ? "" : "12");
        EXPECT_EQ(form.Field(DetailsField::Suffix)->text(), c.country == 2 ? "" : "001");
    }
}

TEST(CompanyDetailsForm, AtFirstStartTypingGoesIntoTheNameAndABlankIsABlank)
{
    TCompanyDetailsForm form;
    CompanyDetails d = validDetails(0);
    d.companyName.clear();
    form.Fill(d, true, 0);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Asks the form for its own focus widget, which does not depend on the window being the active
    // one on the desktop.
    QWidget* focus = form.focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus, form.Field(DetailsField::CompanyName));
    EXPECT_EQ(form.pcForm()->currentIndex(), 0);
    // The blanks matter: with the focus on a button, a space would press it. The form still being
    // open with result 0 shows that no button took the keys.
    QTest::keyClicks(focus, QStringLiteral("Smith Tiles Pty Ltd"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.result(), 0);
    EXPECT_EQ(form.Field(DetailsField::CompanyName)->text(), QStringLiteral("Smith Tiles Pty Ltd"));
    // Centred on the screen while no main window is there to centre on.
    const QRect screen = form.screen()->availableGeometry();
    // Two pixels are allowed for rounding when the sizes are halved.
    EXPECT_LE(std::abs(form.geometry().center().x() - screen.center().x()), 2);
    EXPECT_LE(std::abs(form.geometry().center().y() - screen.center().y()), 2);
}

TEST(CompanyDetailsForm, TicksThatSwitchOtherControls)
{
    TCompanyDetailsForm form;
    CompanyDetails d = validDetails(0);
    d.showRemittance = true;
    d.showBankDetails = true;
    d.gstRegistered = false;
    form.Fill(d, false, 0);
    auto* remit = child<QCheckBox>(form, "cxShowRemit");
    auto* bank = child<QCheckBox>(form, "cxShowBank");
    EXPECT_TRUE(bank->isEnabled());
    remit->setChecked(false);
    EXPECT_FALSE(bank->isChecked());
    EXPECT_FALSE(bank->isEnabled());
    remit->setChecked(true);
    EXPECT_TRUE(bank->isEnabled());
    // The tick for bank details was cleared along with remittance and is not brought back; the
    // user has to set it again.
    EXPECT_FALSE(bank->isChecked());

    // The choice between inclusive and exclusive invoices, with its labels, depends on the company
    // being registered for GST.
    EXPECT_FALSE(child<QWidget>(form, "rbInclusive")->isEnabled());
    EXPECT_FALSE(child<QWidget>(form, "lblInvoiceType1")->isEnabled());
    child<QCheckBox>(form, "cbGSTRegistered")->setChecked(true);
    EXPECT_TRUE(child<QWidget>(form, "rbExclusive")->isEnabled());
    EXPECT_TRUE(child<QWidget>(form, "lblInvoiceType4")->isEnabled());
    // Fill was given false as its second argument here, which locks the country.
    EXPECT_FALSE(child<QComboBox>(form, "cbCountry")->isEnabled());
}

TEST(CompanyDetailsForm, EmailFieldDropsWhatItCannotHoldWithAHint)
{
    TCompanyDetailsForm form;
    form.Fill(validDetails(0), false, 0);
    QLineEdit* email = form.Field(DetailsField::EmailAddress);
    // setText emits textChanged but not textEdited, so this shows that the filter also works on
    // text that was not typed.
    email->setText(QStringLiteral("Jo,e smith@acme.com"));
    EXPECT_EQ(email->text(), "joesmith@acme.com");
    // Replacing the text must leave the cursor at the end, so that further typing continues the
    // address.
    EXPECT_EQ(email->cursorPosition(), email->text().size());
    EXPECT_EQ(form.mHint()->text(), "You can not use the character ,, space in an email address.");
}

TEST(CompanyDetailsForm, BankFieldsTakeDigitsAndNewZealandMovesOn)
{
    TCompanyDetailsForm form;
    form.Fill(validDetails(1), true, 1);
    form.pcForm()->setCurrentIndex(int(DetailsPage::Bank));
    form.show();
    // QApplication::focusWidget returns null while no window of the program is active, so the
    // focus checks below depend on this and on the wait.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QLineEdit* code = form.Field(DetailsField::BankCode);
    code->setFocus();
    // The letter and the hyphen are dropped, which leaves one digit of two, so the focus stays in
    // the bank code.
    QTest::keyClicks(code, QStringLiteral("1a-"));
    EXPECT_EQ(code->text(), "1");
    EXPECT_EQ(QApplication::focusWidget(), code);
    QTest::keyClick(code, Qt::Key_2);
    EXPECT_EQ(code->text(), "12");
    EXPECT_EQ(QApplication::focusWidget(), form.Field(DetailsField::BankBranch));

    // Ctrl+V passes while Ctrl is held.
    QApplication::clipboard()->setText(QStringLiteral("3456"));
    QLineEdit* branch = form.Field(DetailsField::BankBranch);
    // Ctrl is pressed as a key of its own because the form keeps track of it; the code for Ctrl+V
    // passes the bank field's filter only while Ctrl counts as held.
    QTest::keyPress(branch, Qt::Key_Control);
    EXPECT_TRUE(form.CtrlHeld());
    QTest::keyClick(branch, Qt::Key_V, Qt::ControlModifier);
    QTest::keyRelease(branch, Qt::Key_Control);
    EXPECT_FALSE(form.CtrlHeld());
    EXPECT_EQ(branch->text(), "3456");
}

TEST(CompanyDetailsForm, SampleAbnOnlyUnderTheTestingSwitch)
{
    for (bool testing : {false, true}) {
        // The switch is shared by the whole program, so it is set before each form is made and
        // turned off again after the loop for the tests that follow.
        SetTestingSwitch(testing);
        TCompanyDetailsForm form;
        form.Fill(validDetails(0), false, 0);
        QLineEdit* abn = form.Field(DetailsField::ABNNumber);
        QTest::keyClick(abn, Qt::Key_3, Qt::ShiftModifier);
        if (testing)
            EXPECT_EQ(abn->text(), SampleABN);
        else
            EXPECT_NE(abn->text(), SampleABN);
    }
    SetTestingSwitch(false);
}

TEST(CompanyDetails, OkWritesBackBroadcastsAndSaves)
{
    AdminFixture f;
    const QString acme = f.makeCompany(QStringLiteral("Acme"));
    f.makeCompany(QStringLiteral("Other Ltd"));
    f.open(acme);
    Company_Rec& company = f.system.Company();
    // None of the cases touches the letter number, so it must still be 41 after every OK. The old
    // title, in contrast, is expected to be empty afterwards.
    company.Last_Refce[lrLetterNo] = 41;
    company.Title.setText(QStringLiteral("old title"));
    f.host.deliveries.clear();

    struct Case
    {
        std::function<void(TCompanyDetailsForm&)> change;
        QList<quint32> broadcasts;
    };
    // The cases run one after another on the same company. The first leaves it as "Acme Trading",
    // which the third enters again in other letters with blanks around it. The ageing period stays
    // at 3 from the second case, so the third does not repeat the processing date broadcast.
    const Case cases[] = {
        {[](TCompanyDetailsForm& form) { form.Field(DetailsField::CompanyName)->setText("Acme Trading"); },
         {WM_COMPANY_DETAILS_CHANGED}},
        {[](TCompanyDetailsForm& form) { child<QComboBox>(form, "cbAging")->setCurrentIndex(3); },
         {WM_COMPANY_DETAILS_CHANGED, WM_PROCESSING_DATE_CHANGED}},
        // Its own name in other letters is no clash.
        {[](TCompanyDetailsForm& form) { form.Field(DetailsField::CompanyName)->setText("  ACME trading "); },
         {WM_COMPANY_DETAILS_CHANGED}},
    };
    for (const Case& c : cases) {
        f.host.deliveries.clear();
        f.mainWindow.posted.clear();
        // Capturing by reference works because the edit below runs the handler before this turn of
        // the loop ends.
        answerDetails(f.answers, [&](TCompanyDetailsForm& form) {
            c.change(form);
            return clickOk(form);
        });
        EXPECT_TRUE(EditCompanyDetails(f.system, f.list(), *f.places.dirs, QString(), &f.mainWindow));
        QList<quint32> got;
        for (const Delivery& d : f.host.deliveries)
            got << d.message;
        EXPECT_EQ(got, c.broadcasts);
        // The save request is posted to the main window, not broadcast, and exactly one must be
        // there.
        EXPECT_EQ(f.mainWindow.take(), QList<int>{WM_SAVE_DATA});
    }
    EXPECT_EQ(company.Company_Name.text(), "ACME trading");
    // The company list keeps its own copy of the name, which has to follow the record.
    EXPECT_EQ(f.list().FindByGUID(acme)->CompanyName, "ACME trading");
    EXPECT_EQ(company.Preferred_Aging_Period, 3);
    EXPECT_EQ(company.Last_Refce[lrLetterNo], 41);
    EXPECT_TRUE(company.Title.isEmpty());

    // Another company's name, in any letters, is refused.
    answerDetails(f.answers, [](TCompanyDetailsForm& form) {
        // The refusal leaves the form open, so the handler can read the hint and then cancel,
        // which is why the edit as a whole returns false.
        form.Field(DetailsField::CompanyName)->setText("other LTD");
        EXPECT_NE(clickOk(form), mrOk);
        EXPECT_EQ(form.mHint()->text(), "This company name is already in use");
        return mrCancel;
    });
    EXPECT_FALSE(EditCompanyDetails(f.system, f.list(), *f.places.dirs, QString(), &f.mainWindow));
    EXPECT_EQ(company.Company_Name.text(), "ACME trading");
}

TEST(CompanyDetails, CancelLeavesTheCompanyExactlyAsItWas)
{
    AdminFixture f;
    f.iniSettings.Country = 0;
    const QString acme = f.makeCompany(QStringLiteral("Acme"));
    f.open(acme);
    // The country can be chosen while the company has no name.
    f.system.Company().Company_Name.clear();
    // Taken after the name has been cleared, so a difference found later can come only from the
    // dialog.
    const QByteArray before = recordBytes(f.system.Company());
    f.host.deliveries.clear();
    answerDetails(f.answers, [](TCompanyDetailsForm& form) {
        EXPECT_TRUE(child<QComboBox>(form, "cbCountry")->isEnabled());
        child<QComboBox>(form, "cbCountry")->setCurrentIndex(2);
        form.Field(DetailsField::CompanyName)->setText("Changed");
        child<QComboBox>(form, "cbAging")->setCurrentIndex(2);
        return mrCancel;
    });
    EXPECT_FALSE(EditCompanyDetails(f.system, f.list(), *f.places.dirs, QString(), &f.mainWindow));
    EXPECT_EQ(recordBytes(f.system.Company()), before);
    // The country was changed to the United Kingdom inside the dialog. The tax name would read VAT
    // if that choice had reached the company before OK.
    EXPECT_EQ(f.system.TaxName(), "GST");
    EXPECT_TRUE(f.host.deliveries.empty());
    EXPECT_TRUE(f.mainWindow.take().isEmpty());
}

TEST(CompanyDetails, CountersCannotGoBelowNumbersInUse)
{
    AdminFixture f;
    const QString acme = f.makeCompany(QStringLiteral("Acme"));
    f.open(acme);
    auto invoice = New_Invoice_Header_Rec();
    invoice->Reference_No = 57;
    f.system.Invoices().Add(std::move(invoice));
    // The invoice on file and the counter agree on 57, so 50 is too low and 100 is accepted, both
    // within the same open dialog.
    f.system.Company().Last_Refce[lrInvoiceNo] = 57;

    answerDetails(f.answers, [](TCompanyDetailsForm& form) {
        form.Field(DetailsField::InvoiceRef)->setText("50");
        EXPECT_NE(clickOk(form), mrOk);
        EXPECT_EQ(form.mHint()->text(), "The invoice numbers up to 57 have already been used. Please enter 57 or more.");
        EXPECT_EQ(form.pcForm()->currentIndex(), int(DetailsPage::Processing));
        // Raising the counter is fine.
        form.Field(DetailsField::InvoiceRef)->setText("100");
        return clickOk(form);
    });
    EXPECT_TRUE(EditCompanyDetails(f.system, f.list(), *f.places.dirs, QString(), &f.mainWindow));
    EXPECT_EQ(f.system.Company().Last_Refce[lrInvoiceNo], 100);
}

TEST(CompanyDetails, NewCompanyIsSetUpThroughTheHostsDetailsEditor)
{
    AdminFixture f;
    f.iniSettings.Country = 1;
    TFrameHost frame;
    // Connects the host's request for details to the real editor, so that LoadCompany reaches the
    // dialog by way of the host. The preset is the name LoadCompany was given.
    frame.setDetailsEditor([&f](const QString& preset) { return f.admin.EditDetails(preset); });
    f.system.SetHost(&frame);
    answerDetails(f.answers, [](TCompanyDetailsForm& form) {
        EXPECT_EQ(form.Field(DetailsField::CompanyName)->text(), "Kiwi Ltd");
        auto* country = child<QComboBox>(form, "cbCountry");
        EXPECT_TRUE(country->isEnabled());
        // The starting country comes from the settings, which were set to 1 above; the handler
        // then switches it to 2.
        EXPECT_EQ(country->currentIndex(), 1);
        EXPECT_EQ(form.pcForm()->tabText(int(DetailsPage::Tax)), "&GST");
        country->setCurrentIndex(2);
        // A new company is registered, so the VAT number is asked for.
        EXPECT_NE(clickOk(form), mrOk);
        EXPECT_EQ(form.mHint()->text(), "Please enter your VAT Number");
        form.Field(DetailsField::GSTNumber)->setText("GB 123 4567 89");
        return clickOk(form);
    });
    // An empty key with a name makes LoadCompany set up a new company. It returns false here even
    // though the setup succeeds, so the outcome is read from the company itself.
    EXPECT_FALSE(LoadCompany(f.system, QString(), QStringLiteral("Kiwi Ltd")));
    // The local host is destroyed before the fixture, so the system must be given back the
    // fixture's own host while both still exist.
    f.system.SetHost(&f.host);
    EXPECT_EQ(f.system.Company().Company_Name.text(), "Kiwi Ltd");
    EXPECT_EQ(f.system.Company().Country, 2);
    // The tax categories must have been set up too, not just the details from the form.
    EXPECT_TRUE(f.system.TaxCategories().FindByCode(QStringLiteral("S")));
    EXPECT_EQ(f.list().FindByGUID(f.system.CompanyKey())->CompanyName, "Kiwi Ltd");
}

TEST(CompanyDetails, NewCompanyCancelledStopsTheProgram)
{
    AdminFixture g;
    TFrameHost frame2;
    frame2.setDetailsEditor([&g](const QString& preset) { return g.admin.EditDetails(preset); });
    g.system.SetHost(&frame2);
    // Nothing on the form is touched, so the answer takes a plain QDialog; the check on the dialog
    // names below proves which one it was.
    g.answers.pushDialog([](QDialog&) { return int(mrCancel); });
    // Caught by hand because the message is checked as well as the type. An exception of another
    // type is not caught here and fails the test.
    try {
        (void)LoadCompany(g.system, QString(), QString());
        ADD_FAILURE() << "nothing raised";
    } catch (const TDBSystemException& e) {
        EXPECT_EQ(e.message(), "Quillmark will not run as a company has not been setup.");
    }
    // Exactly one dialog was opened, so cancelling does not ask for the details a second time.
    EXPECT_EQ(g.answers.dialogs, QStringList{"qm::TCompanyDetailsForm"});
    g.system.SetHost(&g.host);
}
