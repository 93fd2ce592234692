#pragma once

#include "platform/service.h"

class QWidget;

namespace qm {

class TCustomerView;

// Letters to customers, as the customer screen starts them. The output layer
// implements it and main installs it, so the customer screen never depends on
// that layer.
class LetterLauncher
{
public:
    virtual ~LetterLauncher() = default;

    // Shows the letter screen for the customers (copied, so the caller's view
    // may go at once): the screen asks for a letter template and, for one
    // customer, shows the letter with that customer's details filled in.
    // parent: any widget of the main window.
    virtual void WriteLetters(QWidget* parent, const TCustomerView& customers) = 0;
};

// True once main has installed the letter screen's launcher.
inline bool HasLetterLauncher()
{
    return hasService<LetterLauncher>();
}

inline LetterLauncher& GetLetterLauncher()
{
    return service<LetterLauncher>();
}

} // namespace qm
