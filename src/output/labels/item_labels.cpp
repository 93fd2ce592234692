/*
 * Lays out a run of labels for a list of items and hands the finished sheets over for printing or
 * preview. Print settles the run with the user, then gives LayOut a callback to RenderLabel, where
 * beginLabel and endLabel bracket the drawing and move the shared item index and sheet position
 * along. The bar-code printer overrides the drawing and the confirmation but keeps the rest of the
 * run. Since that state advances label by label, labels must be rendered once each, in rising
 * order from 1.
 */
#include "output/labels/item_labels.h"

#include "core/text_codec.h"
#include "frame/shared_dialogs.h"
#include "output/labels/bar_code.h"
#include "output/labels/label_rules.h"
#include "output/labels/starting_label_form.h"
#include "settings/app_settings.h"
#include "store/document_rules.h"
#include "store/item_list.h"
#include "store/tollis_system.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

constexpr int ItemLabelHelp = 39;
// In inches. On a bar-code label the description starts at 0.1 and, with the 0.64 below, ends by
// 0.74, just above the bars at BarCodePlacement::Top (0.75), so these values have to change
// together.
constexpr double LabelInset = 0.1;
// The bar-code label keeps its description above the bar code.
constexpr double BarCodeDescriptionHeight = 0.64;

OutputFont itemFont()
{
    return OutputFont{QStringLiteral("Arial"), 10, false, false};
}

} // namespace

// Only pointers are kept, so the records must stay alive until Print has returned. Null entries
// are dropped here, which lets a null from beginLabel mean that the items have run out.
TItemLabelPrinter::TItemLabelPrinter(const TItemView& items)
{
    for (const Item_Rec* item : items)
        if (item)
            items_.append(item);
}

LabelRunOutcome TItemLabelPrinter::Print()
{
    TApplicationSettings& settings = GetApplicationSettings();
    // Read before any label is drawn, because beginLabel overwrites the setting.
    const int lastBefore = settings.Last_Label_Printed;
    if (!confirmRun(items_))
        return LabelRunOutcome::Cancelled;
    int firstLabel = NextStartingLabel(lastBefore);
    copies_ = 1;
    if (!GetStartingItemLabel(int(items_.size()), firstLabel, copies_, ItemLabelHelp))
        return LabelRunOutcome::Cancelled;
    currentPosition_ = firstLabel;
    itemIndex_ = 0;
    pages_.LayOut(firstLabel, int(items_.size()) * copies_,
                  [this](int number, LabelDrawing& label) { RenderLabel(number, label); });
    const LabelRunOutcome outcome = OutputLabelPages(Caption(), pages_);
    // Drawing has already moved the setting on, so a cancelled or failed run has to put the old
    // position back.
    if (outcome != LabelRunOutcome::Printed)
        settings.Last_Label_Printed = lastBefore;
    return outcome;
}

bool TItemLabelPrinter::confirmRun(const QList<const Item_Rec*>&) const
{
    return true;
}

// The index moves on after the item is fetched, so the last copy still gets its own item: with 2
// copies, labels 1 and 2 show the first item and labels 3 and 4 the second. An index past the end
// gives null.
const Item_Rec* TItemLabelPrinter::beginLabel(int number)
{
    GetApplicationSettings().Last_Label_Printed = currentPosition_;
    const Item_Rec* item = items_.value(itemIndex_);
    if (copies_ > 0 && number % copies_ == 0)
        ++itemIndex_;
    return item;
}

void TItemLabelPrinter::endLabel()
{
    currentPosition_ = NextLabelPosition(currentPosition_);
}

void TItemLabelPrinter::drawTexts(const Item_Rec& item, LabelDrawing& label, double maxHeight) const
{
    const OutputFont font = itemFont();
    const double lineHeight = TextMeasure::lineHeight(font);
    const QRectF inner = label.rect.adjusted(LabelInset, LabelInset, -LabelInset, -LabelInset);

    // Whole lines only, and one line kept free for the code and the price.
    const QStringList lines = WrapLabelText(FromWin1252(item.Description), font, inner.width());
    // Drops whole lines until the rest leaves the bottom line free. With a line height of 0.17 and
    // an inner height of 1.3, 1.13 is available: 8 lines (1.36) shrink to 6 (1.02). The 1e-9 keeps
    // rounding from costing a line that fits exactly.
    double height = lines.size() * lineHeight;
    while (height > 0 && height > inner.height() - lineHeight + 1e-9)
        height -= lineHeight;
    // The tighter limit wins: in the example above, a maxHeight of 0.64 allows 3 lines.
    const int shown = std::min(int(lines.size()), int(std::floor(std::min(height, maxHeight) / lineHeight + 1e-9)));
    for (int i = 0; i < shown; ++i)
        label.texts.push_back({QRectF(inner.left(), inner.top() + i * lineHeight, inner.width(), lineHeight),
                               lines[i], font, Qt::AlignLeft});

    // Code and price share this one rectangle, aligned to opposite ends.
    const QRectF bottom(inner.left(), inner.bottom() - lineHeight, inner.width(), lineHeight);
    label.texts.push_back({bottom, item.Code.text(), font, Qt::AlignLeft});
    const QString price =
        FormatMoney(TollisSystem().Company(), MoneyMask, true, item.Unit_Price, true).trimmed();
    label.texts.push_back({bottom, price, font, Qt::AlignRight});
}

void TItemLabelPrinter::RenderLabel(int number, LabelDrawing& label)
{
    if (const Item_Rec* item = beginLabel(number))
        drawTexts(*item, label, label.rect.height());
    // Runs even when there was no item, so that the sheet position keeps pace with the label
    // number.
    endLabel();
}

void TItemBarCodePrinter::RenderLabel(int number, LabelDrawing& label)
{
    if (const Item_Rec* item = beginLabel(number)) {
        drawTexts(*item, label, BarCodeDescriptionHeight);
        // A code that would scan as another code gets no bars at all.
        const QString text = item->Code.text();
        const BarCodeBars code = Code128ReadsBack(text) ? Code128Bars(text) : BarCodeBars();
        // The bars and both quiet zones must fit the label width. On a label 2.5 inches wide, the
        // normal module of 0.0125 serves up to 200 modules; 250 would narrow it to 0.01.
        const double withQuietZones = code.modules + 2 * Code128QuietZoneModules;
        const double module = std::min(BarCodePlacement::Module, label.rect.width() / withQuietZones);
        const QPointF origin =
            label.rect.topLeft() + QPointF(Code128QuietZoneModules * module, BarCodePlacement::Top);
        for (const BarCodeBars::Bar& bar : code.bars)
            label.bars.push_back(QRectF(origin.x() + bar.start * module, origin.y(), bar.width * module,
                                        BarCodePlacement::Height));
    }
    endLabel();
}

} // namespace qm

namespace qm {

// Codes are compared as text and listed once, however many items share them. With nothing to list,
// the run goes on without a question.
bool TItemBarCodePrinter::confirmRun(const QList<const Item_Rec*>& items) const
{
    QStringList unreadable;
    for (const Item_Rec* item : items) {
        const QString code = item->Code.text();
        if (!Code128ReadsBack(code) && !unreadable.contains(code))
            unreadable << code;
    }
    if (unreadable.isEmpty())
        return true;
    const bool one = unreadable.size() == 1;
    return AskYesNo(Caption(),
                    (one ? QStringLiteral("This item code cannot be printed as a bar code that reads back as the code:")
                         : QStringLiteral("These item codes cannot be printed as bar codes that read back as the codes:"))
                        + QStringLiteral("\r\r") + unreadable.join(QLatin1Char('\r'))
                        + QStringLiteral("\r\rOnly the letters, digits and signs of plain ASCII can be. Print ")
                        + (one ? QStringLiteral("its label") : QStringLiteral("their labels"))
                        + QStringLiteral(" without a bar code?"),
                    mrNo);
}

} // namespace qm
