#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QPixmap;

namespace qm {

class LibraryLoader;

// A reseller's library beside the program, named after the program with ".so"
// ("Qmark.so"), may replace the window title, the logo and the support
// contacts. Every export is optional and plain C:
//
//   void AppTitle(unsigned char* text);            text: 256 bytes, a length byte
//   void AboutTitle(unsigned char* text);          then up to 255 Windows-1252
//   void SupportPhoneNo(unsigned char* text);      characters; AboutTitle's
//   void SupportFaxNo(unsigned char* text);        buffer arrives holding the
//   void SupportEMailAddress(unsigned char* text);  default text
//   void WebsiteAddress(unsigned char* text);
//   int  BrandLogo(unsigned char* png, int capacity);
//       the size of the logo's PNG bytes (0: no logo); the bytes are copied
//       into png only when capacity is at least that size, so the program
//       asks for the size first and memory never crosses the library's edge.
//   AboutLogo                                      looked up, never called
using BrandingTextExport = void (*)(unsigned char* text);
using BrandingLogoExport = int (*)(unsigned char* png, int capacity);

class Branding
{
public:
    // Resolves an export by name; null when there is none.
    using Resolver = std::function<void*(const char* name)>;

    // The library beside the program (exeFolder ends in "/").
    Branding(QString exeFolder, QString exeName);
    // Exports from a resolver instead of a library (tests).
    explicit Branding(Resolver resolver);
    ~Branding();
    Branding(const Branding&) = delete;
    Branding& operator=(const Branding&) = delete;

    QString LibraryFileName() const { return libraryFile_; }
    bool LibraryLoaded();

    QString AppTitle();
    QString AboutTitle();
    QString SupportPhoneNo();
    QString SupportFaxNo();
    QString SupportEMail();
    QString WebsiteAddress();
    // The logo's PNG bytes; empty when there is none.
    QByteArray LogoPng();
    bool HasAboutLogo();

    static QString DefaultAboutTitle() { return QStringLiteral("For support, please contact your accountant."); }

private:
    // The library is loaded on the first request and stays loaded.
    void load();
    QString text(const char* name, const QString& defaultText);

    QString libraryFile_;
    Resolver resolver_;
    std::unique_ptr<LibraryLoader> library_;
    bool loaded_ = false;
};

// The values of the installed Branding (defaults when none is installed).
QString BrandingAppTitle();
QString BrandingAboutTitle();
QString BrandingSupportPhoneNo();
QString BrandingSupportFaxNo();
QString BrandingSupportEMail();
QString BrandingWebsiteAddress();
// The logo as a picture; a null pixmap when there is none or it cannot be read.
QPixmap BrandingLogo();

} // namespace qm
