/*
 * Builds a small fixed-size window with a text, a progress bar and a "Cancel" button. It only
 * reports the wish to stop, through cancelRequested; the code that waits must react to it and
 * close the window.
 */
#include "frame/delay_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

TDelayForm::TDelayForm(QWidget* parent) : TBaseForm(parent ? parent : QApplication::activeWindow())
{
    // With these flags the window has a title but no close button.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(392, 105);
    lblDelay_ = new QLabel(QStringLiteral("Waiting for ..."), this);
    lblDelay_->setObjectName(QStringLiteral("lblDelay"));
    lblDelay_->setAlignment(Qt::AlignCenter);
    pbProgress_ = new QProgressBar(this);
    pbProgress_->setObjectName(QStringLiteral("pbProgress"));
    pbProgress_->setRange(0, 100);
    pbProgress_->setTextVisible(false);
    pbProgress_->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: #00639F; }"));
    pbProgress_->setValue(0);
    btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCancel_, &QPushButton::clicked, this, &TDelayForm::cancelRequested);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblDelay_);
    layout->addWidget(pbProgress_);
    layout->addLayout(buttons);
}

// The base version is not called, as it would hide the window before the wait has ended.
void TDelayForm::reject()
{
    emit cancelRequested();
}

void TDelayForm::SetText(const QString& text) { lblDelay_->setText(text); }
// QProgressBar ignores values outside its range, so they are limited first: 130 shows as 100 and
// -5 as 0.
void TDelayForm::SetProgress(int percent) { pbProgress_->setValue(qBound(0, percent, 100)); }
QString TDelayForm::text() const { return lblDelay_->text(); }
int TDelayForm::progress() const { return pbProgress_->value(); }

} // namespace qm
