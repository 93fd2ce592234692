/*
 * Builds a message box from a MessageRequest and ends it with the result of the button pressed.
 * The request is kept as a copy, because the default and escape results are needed after
 * construction. The list of button widgets runs parallel to the request's buttons, and buttonFor
 * relies on that shared order.
 */
#include "frame/yes_no_dialog.h"

#include "frame/auto_size_button.h"
#include "frame/dialog_images.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace qm {

TdlgYesNo::TdlgYesNo(const MessageRequest& request, QWidget* parent)
    : QDialog(parent ? parent : QApplication::activeWindow()), request_(request)
{
    // CustomizeWindowHint with only the title hint gives a title bar without a close button.
    setWindowFlags(Qt::Dialog | Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(request.caption);
    QFont f = font();
    f.setFamily(QStringLiteral("Verdana"));
    f.setPixelSize(13);
    setFont(f);

    image_ = new QLabel(this);
    image_->setObjectName(QStringLiteral("Image"));
    const QPixmap picture = DialogPicture(request.icon, request.imageIndex);
    image_->setPixmap(picture);
    // A hidden label takes no room in the layout, so without a picture the text moves to the left
    // edge.
    image_->setVisible(!picture.isNull());
    image_->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    text_ = new QLabel(DisplayText(request.text), this);
    text_->setObjectName(QStringLiteral("lcImage"));
    text_->setWordWrap(true);
    text_->setFixedWidth(kTextWidth);
    // Keeps text that looks like markup from being rendered as rich text.
    text_->setTextFormat(Qt::PlainText);

    checkBox_ = new QCheckBox(this);
    checkBox_->setObjectName(QStringLiteral("CheckBox1"));
    checkBox_->hide();

    auto* row = new QHBoxLayout;
    if (!request.details.isEmpty()) {
        detailsButton_ = new QPushButton(QStringLiteral("&Details"), this);
        detailsButton_->setObjectName(QStringLiteral("DetailsButton"));
        detailsButton_->setCheckable(true);
        // Push buttons in a dialog are auto-default unless told otherwise; this keeps Enter from
        // opening the details.
        detailsButton_->setAutoDefault(false);
        details_ = new QPlainTextEdit(DisplayText(request.details), this);
        details_->setObjectName(QStringLiteral("DetailsText"));
        details_->setReadOnly(true);
        details_->setLineWrapMode(QPlainTextEdit::NoWrap);
        // About twelve lines: the dialog keeps well inside a small screen,
        // the rest scrolls.
        details_->setFixedHeight(details_->fontMetrics().lineSpacing() * 12 + 2 * details_->frameWidth() + 8);
        details_->hide();
        connect(detailsButton_, &QPushButton::toggled, details_, &QWidget::setVisible);
        row->addWidget(detailsButton_);
    }
    // The stretch keeps Details on the left and pushes the answer buttons to the right.
    row->addStretch(1);
    for (const DialogButton& b : request.buttons) {
        auto* button = new TAutoSizeButton(b.caption, this);
        button->setAutoDefault(true);
        // Copied by value, since the click comes long after the loop variable is gone.
        const int result = b.result;
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        row->addWidget(button);
        buttons_.append(button);
    }

    auto* top = new QHBoxLayout;
    top->addWidget(image_);
    top->addWidget(text_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(checkBox_);
    layout->addLayout(row);
    if (details_)
        layout->addWidget(details_);
    // Ties the dialog to its size hint: it grows when the details open, shrinks when they close,
    // and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TAutoSizeButton* TdlgYesNo::buttonFor(int result) const
{
    // With duplicate results the first button wins; null when none matches.
    for (int i = 0; i < request_.buttons.size(); ++i)
        if (request_.buttons[i].result == result)
            return buttons_[i];
    return nullptr;
}

// Escape arrives here, so the caller gets the request's own escape result rather than
// QDialog::Rejected.
void TdlgYesNo::reject()
{
    done(request_.escapeResult);
}

void TdlgYesNo::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    TAutoSizeButton* chosen = buttonFor(request_.defaultResult);
    // A default result that matches no button falls back to the first one, so Enter still has a
    // target.
    if (!chosen && !buttons_.isEmpty())
        chosen = buttons_.first();
    if (chosen) {
        chosen->setDefault(true);
        chosen->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace qm
