// Number and date texts must read the same whatever locale the process runs in.
#include "core/checks.h"
#include "core/day_dates.h"
#include "core/money.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace qm;

namespace {

// One text from each kind of formatter, plus a number read back from a date text, so that a locale
// leaking into any of them changes the list. The check is made to fail on purpose, because its
// message holds two decimals.
QStringList sampleTexts()
{
    QString check;
    try {
        TmtCheck::AreEqualFloat(1234.5, 0.25, "A", "B", "C");
    } catch (const EmtCheckFailed& e) {
        check = e.message();
    }
    return {MoneyToPicture(MoneyMask, u'$', -123456789),
            RateToPicture(u"###.##", 12500),
            FormatPicture(u"#,###.###", u' ', 1234.5),
            PercentText(12500),
            QuantityText(12345),
            FormatJulDate(DMYToDate(5, 3, 2024), u"dd nnn yyyy"),
            QString::number(StrToJulDate(u"01/12/2999", u"dd/mm/yyyy")),
            check};
}

// Written out by hand with points and English month names, not taken from a run in the C locale,
// so both tests compare against fixed texts.
const QStringList Expected = {
    QStringLiteral("-$1,234,567.89"),
    QStringLiteral("12.50"),
    QStringLiteral("1,234.500"),
    QStringLiteral("12.5%"),
    QStringLiteral("1.2345"),
    QStringLiteral("05 Mar 2024"),
    QStringLiteral("511309"),
    QStringLiteral("C : A (1234.5) failed test : Must be Equal to B (0.25)"),
};

// Restores the C library and Qt locales on every exit.
class LocaleGuard
{
  public:
    // setlocale with a null name only asks for the current locale. The answer is copied into a
    // std::string because a later setlocale call may overwrite the buffer it points to.
    LocaleGuard() : cLocale_(std::setlocale(LC_ALL, nullptr)) {}
    ~LocaleGuard()
    {
        std::setlocale(LC_ALL, cLocale_.c_str());
        QLocale::setDefault(QLocale::c());
    }

  private:
    std::string cLocale_;
};

} // namespace

TEST(Locale, QtDefaultLocaleDoesNotChangeTexts)
{
    LocaleGuard guard;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(sampleTexts(), Expected);
}

TEST(Locale, GermanCLibraryLocaleDoesNotChangeTexts)
{
    // Made before any locale is changed, so the old one comes back even when the test skips or an
    // ASSERT returns early.
    LocaleGuard guard;
    // The same locale goes by different names on different systems; the first one that setlocale
    // accepts is used.
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE"};
    const char* set = nullptr;
    for (const char* name : names)
        if ((set = std::setlocale(LC_ALL, name))) break;
    // Machines without the German locale built get one of their own, compiled
    // from the installed locale sources into a folder of this test.
    QTemporaryDir compiled;
    if (!set && compiled.isValid()) {
        // execute gives a negative code when localedef is not there or crashes, so anything but 0
        // leaves set null and the test is skipped below.
        const int rc = QProcess::execute(QStringLiteral("localedef"),
                                         {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                          QStringLiteral("UTF-8"), compiled.filePath(QStringLiteral("de_DE.UTF-8"))});
        if (rc == 0) {
            // The C library looks for locales in LOCPATH, so it has to be set before setlocale is
            // tried again.
            qputenv("LOCPATH", QFile::encodeName(compiled.path()));
            set = std::setlocale(LC_ALL, "de_DE.UTF-8");
        }
    }
    if (!set) GTEST_SKIP() << "no German locale installed (see locale -a)";
    // Proves that the C library now writes a decimal comma; without that, the comparison below
    // would pass without testing anything.
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    QLocale::setDefault(QLocale::system());
    EXPECT_EQ(sampleTexts(), Expected);
}
