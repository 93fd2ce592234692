#pragma once

#include "app/startup.h"

#include <memory>

namespace qm {

// Everything one run of Qmark puts in place besides the session itself: the
// desktop's printers, mail program and fax, the output the screens start,
// and every screen and task of the main window. main and the end-to-end
// tests build the program the same way; a test that installs its own
// printers or mail after this object replaces the desktop's for its run.
class ProgramParts
{
public:
    ProgramParts();
    ~ProgramParts();
    ProgramParts(const ProgramParts&) = delete;
    ProgramParts& operator=(const ProgramParts&) = delete;

    // Fills the screens and tasks of the options; this object must outlive
    // the session started with them.
    void Fill(StartupOptions& options);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace qm
