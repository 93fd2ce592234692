#pragma once

// A disk that fails at one step of a whole-file write, for as long as the
// scope lives: the nth time that step runs (counting every file written).

#include "platform/whole_file.h"

namespace qm::test {

class WholeFileFaultScope
{
public:
    WholeFileFaultScope(WholeFileStep step, int error, int onCall = 1)
    {
        setWholeFileFault([step, error, onCall, calls = 0](WholeFileStep now, const QString&) mutable {
            return now == step && ++calls == onCall ? error : 0;
        });
    }
    ~WholeFileFaultScope() { setWholeFileFault({}); }
    WholeFileFaultScope(const WholeFileFaultScope&) = delete;
    WholeFileFaultScope& operator=(const WholeFileFaultScope&) = delete;
};

} // namespace qm::test
