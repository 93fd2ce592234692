#include "platform/printers.h"

#include <QPrinterInfo>

namespace qm {

QStringList SystemPrinters::printerNames() const
{
    return QPrinterInfo::availablePrinterNames();
}

QString SystemPrinters::defaultPrinterName() const
{
    return QPrinterInfo::defaultPrinterName();
}

} // namespace qm
