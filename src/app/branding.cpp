/*
 * Fetches replacement texts and a logo from an optional shared library and falls back to defaults
 * when the library or an export is absent. The getters call load() first, which fills resolver_ at
 * most once; after that an empty resolver_ means there is nothing to ask. Texts and logo bytes
 * travel in buffers owned by this code. The free functions at the end go through the registered
 * Branding service and also work without one.
 */
#include "app/branding.h"

#include "platform/library_loader.h"
#include "platform/service.h"
#include "core/text_codec.h"

#include <QFileInfo>
#include <QPixmap>

#include <array>
#include <cstring>

namespace qm {

namespace {

// A logo above this size is not a logo; refusing it keeps a broken library
// from making us allocate whatever it claims.
constexpr int MaxLogoBytes = 16 * 1024 * 1024;

} // namespace

// Only the last suffix is dropped: "/opt/qm/" with "qmark.v2.bin" gives "/opt/qm/qmark.v2.so".
Branding::Branding(QString exeFolder, QString exeName)
    : libraryFile_(exeFolder + QFileInfo(exeName).completeBaseName() + QStringLiteral(".so"))
{
}

Branding::Branding(Resolver resolver) : resolver_(std::move(resolver)), loaded_(true) {}

// Defined here because unique_ptr needs the complete LibraryLoader type to delete it.
Branding::~Branding() = default;

void Branding::load()
{
    if (loaded_)
        return;
    // Set before the attempt, so a missing or unloadable library is not tried again on later
    // calls.
    loaded_ = true;
    if (!QFileInfo::exists(libraryFile_))
        return;
    library_ = std::make_unique<LibraryLoader>();
    if (!library_->load(libraryFile_)) {
        library_.reset();
        return;
    }
    // The raw pointer stays valid because library_ is not reset once loading has succeeded.
    LibraryLoader* lib = library_.get();
    resolver_ = [lib](const char* name) { return lib->resolve<void*>(name); };
}

bool Branding::LibraryLoaded()
{
    load();
    return bool(resolver_);
}

QString Branding::text(const char* name, const QString& defaultText)
{
    load();
    if (!resolver_)
        return defaultText;
    auto fn = reinterpret_cast<BrandingTextExport>(resolver_(name));
    if (!fn)
        return defaultText;
    // One byte more than the text can hold, zeroed, so that a library that
    // writes a terminating zero after 255 characters stays inside the buffer.
    std::array<unsigned char, 257> buffer{};
    // The length must fit in one byte, hence the cut at 255. An export that writes nothing leaves
    // the default in place: "abc" goes in as 3, a, b, c and is read back unchanged.
    const QByteArray preset = ToWin1252(defaultText).left(255);
    buffer[0] = uchar(preset.size());
    std::memcpy(buffer.data() + 1, preset.constData(), size_t(preset.size()));
    fn(buffer.data());
    // The length byte is at most 255, so the read ends at index 255, within the buffer.
    return FromWin1252(QByteArrayView(reinterpret_cast<const char*>(buffer.data()) + 1, buffer[0]));
}

QString Branding::AppTitle() { return text("AppTitle", {}); }
QString Branding::AboutTitle() { return text("AboutTitle", DefaultAboutTitle()); }
QString Branding::SupportPhoneNo() { return text("SupportPhoneNo", {}); }
QString Branding::SupportFaxNo() { return text("SupportFaxNo", {}); }
QString Branding::SupportEMail() { return text("SupportEMailAddress", {}); }
QString Branding::WebsiteAddress() { return text("WebsiteAddress", {}); }

bool Branding::HasAboutLogo()
{
    load();
    return resolver_ && resolver_("AboutLogo");
}

QByteArray Branding::LogoPng()
{
    load();
    if (!resolver_)
        return {};
    auto fn = reinterpret_cast<BrandingLogoExport>(resolver_("BrandLogo"));
    if (!fn)
        return {};
    const int size = fn(nullptr, 0);
    if (size <= 0 || size > MaxLogoBytes)
        return {};
    QByteArray png(size, '\0');
    // The second call must report the same size again, otherwise the copied bytes are discarded.
    if (fn(reinterpret_cast<unsigned char*>(png.data()), size) != size)
        return {};
    return png;
}

namespace {

template <class F>
QString installed(F&& f, const QString& fallback = {})
{
    return hasService<Branding>() ? f(service<Branding>()) : fallback;
}

} // namespace

QString BrandingAppTitle() { return installed([](Branding& b) { return b.AppTitle(); }); }
QString BrandingAboutTitle()
{
    return installed([](Branding& b) { return b.AboutTitle(); }, Branding::DefaultAboutTitle());
}
QString BrandingSupportPhoneNo() { return installed([](Branding& b) { return b.SupportPhoneNo(); }); }
QString BrandingSupportFaxNo() { return installed([](Branding& b) { return b.SupportFaxNo(); }); }
QString BrandingSupportEMail() { return installed([](Branding& b) { return b.SupportEMail(); }); }
QString BrandingWebsiteAddress() { return installed([](Branding& b) { return b.WebsiteAddress(); }); }

QPixmap BrandingLogo()
{
    QPixmap logo;
    if (hasService<Branding>()) {
        const QByteArray png = service<Branding>().LogoPng();
        if (!png.isEmpty() && !logo.loadFromData(png, "PNG"))
            logo = QPixmap();
    }
    return logo;
}

} // namespace qm
