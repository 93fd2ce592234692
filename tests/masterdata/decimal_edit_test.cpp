// The money, rate and day editors of the master-data dialogs keep every
// digit typed: separators take no room, and typing that does not fit is
// refused whole with a hint, never cut.
#include "core/decimal_text.h"
#include "frame/msg_as_hint.h"
#include "masterdata/decimal_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

using namespace qm;

TEST(DecimalEdit, SeparatorsTakeNoRoomAndWhatDoesNotFitIsRefusedWithAHint)
{
    QWidget window;
    auto* price = new DecimalEdit(2, 2, &window);
    price->setMaxTyped(10);
    window.show();

    QTest::keyClicks(price, "9,999,999,999.99");
    EXPECT_EQ(price->value(), Q_INT64_C(999999999999));
    EXPECT_EQ(price->findChild<TMsgAsHint*>(), nullptr); // nothing to say

    const struct
    {
        const char* typed;
        const char* kept;
    } refused[] = {
        {"12345678901", "1234567890"}, // an eleventh digit before the point
        {"1.005", "1.00"},             // a third decimal of a cent
        {"-9,999,999,999.999", "-9,999,999,999.99"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.typed);
        price->clear();
        QTest::keyClicks(price, c.typed);
        EXPECT_EQ(price->text(), QLatin1String(c.kept));
        auto* hint = price->findChild<TMsgAsHint*>();
        ASSERT_TRUE(hint);
        EXPECT_TRUE(hint->isShowing());
        EXPECT_EQ(hint->text(), DigitLimitHint(10, 2));
    }

    // A paste that does not fit leaves the editor as it was.
    price->setText(QStringLiteral("12.50"));
    price->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("99,999,999,999.99"));
    price->paste();
    EXPECT_EQ(price->text(), QStringLiteral("12.50"));
    QApplication::clipboard()->setText(QStringLiteral("1,250,000.75"));
    price->selectAll();
    price->paste();
    EXPECT_EQ(price->value(), Q_INT64_C(125000075));

    // Days: whole numbers only, the room counted in digits.
    auto* days = new DecimalEdit(0, 0, &window);
    days->setMaxTyped(3);
    QTest::keyClicks(days, "1234");
    EXPECT_EQ(days->text(), QStringLiteral("123"));
    ASSERT_TRUE(days->findChild<TMsgAsHint*>());
    EXPECT_EQ(days->findChild<TMsgAsHint*>()->text(), DigitLimitHint(3, 0));
}
