#pragma once

#include <QString>
#include <QStringList>

namespace qm {

// The printers the program can print to.
class Printers
{
public:
    virtual ~Printers() = default;
    virtual QStringList printerNames() const = 0;
    // Empty when there is no default printer.
    virtual QString defaultPrinterName() const = 0;
    bool noPrintersInstalled() const { return printerNames().isEmpty(); }
};

// The system's printers through Qt Print Support.
class SystemPrinters final : public Printers
{
public:
    QStringList printerNames() const override;
    QString defaultPrinterName() const override;
};

} // namespace qm
