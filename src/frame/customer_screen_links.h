#pragma once

#include "platform/service.h"

#include <functional>

namespace qm {

// What the customer screen starts that lives in other parts of the program
// and has no entry point of its own. main (or the set-up that knows the
// registered screens) fills it and installs it; a member left empty, or no
// links installed at all, hides the task that needs it.
struct CustomerScreenLinks
{
    // Whether the letter screen exists to answer WM_SHOW_CHILD with the
    // customers chosen on the customer screen.
    std::function<bool()> lettersAvailable;
};

inline bool CustomerLettersAvailable()
{
    return hasService<CustomerScreenLinks>() && service<CustomerScreenLinks>().lettersAvailable &&
           service<CustomerScreenLinks>().lettersAvailable();
}

} // namespace qm
