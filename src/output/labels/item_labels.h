#pragma once

// Price labels and bar-code labels for items on the 21-label A4 sheet, each
// item's copies on consecutive labels.

#include "output/labels/bar_code.h"
#include "output/labels/label_preview.h"
#include "output/labels/label_sheet.h"

#include <QList>

namespace qm {

struct Item_Rec;
class TItemView;

class TItemLabelPrinter
{
public:
    static QString Caption() { return QStringLiteral("Item Labels (Avery L7160)"); }

    explicit TItemLabelPrinter(const TItemView& items);
    virtual ~TItemLabelPrinter() = default;
    TItemLabelPrinter(const TItemLabelPrinter&) = delete;
    TItemLabelPrinter& operator=(const TItemLabelPrinter&) = delete;

    // Asks where to start and how many copies, lays the labels out and
    // prints them. Cancelled leaves the last label printed as it was, as
    // does a run that did not reach the printer.
    LabelRunOutcome Print();

    // Draws label number n (from 1) of the run.
    virtual void RenderLabel(int number, LabelDrawing& label);

    const LabelPages& Pages() const { return pages_; }
    int Copies() const { return copies_; }

protected:
    // Asked once the items are known, before anything else of the run;
    // false stops the run.
    virtual bool confirmRun(const QList<const Item_Rec*>& items) const;
    // The item of the label being drawn, and the move to the next one after
    // its last copy.
    const Item_Rec* beginLabel(int number);
    void endLabel();
    // The description from the inner top in at most maxHeight, cut at whole
    // lines; then the code and the price on the line above the inner bottom.
    void drawTexts(const Item_Rec& item, LabelDrawing& label, double maxHeight) const;

private:
    QList<const Item_Rec*> items_;
    LabelPages pages_;
    int copies_ = 1;
    int currentPosition_ = 1;
    int itemIndex_ = 0;
};

// As the price label, with the item code as a Code 128 bar code under a
// shorter description.
class TItemBarCodePrinter : public TItemLabelPrinter
{
public:
    using TItemLabelPrinter::TItemLabelPrinter;
    void RenderLabel(int number, LabelDrawing& label) override;

protected:
    // Items whose code no bar code reads back as are named first; their
    // labels are printed without bars only when the user agrees.
    bool confirmRun(const QList<const Item_Rec*>& items) const override;
};

// Where the bar code sits on its label and how big a module is, in inches.
struct BarCodePlacement
{
    static constexpr double Top = 0.75;  // from the label's top edge
    // A module and the bar height as a 96-dpi picture of 40 pixels shows
    // them, drawn at 1.2 times that size.
    static constexpr double Module = 1.2 / 96;
    static constexpr double Height = 1.2 * 40 / 96;
    // The symbol starts after its quiet zone from the label's left edge; a
    // code too long for the label at this module gets narrower modules, so
    // that the quiet zone stays clear on the right as well.
    static constexpr double Left = Code128QuietZoneModules * Module;
};

} // namespace qm
