#pragma once

#include <QLibrary>
#include <QString>

namespace qm {

// A shared library loaded at run time by its full file name (never searched
// for along the library path, so no other copy can stand in for it).
class LibraryLoader
{
public:
    LibraryLoader() = default;
    LibraryLoader(const LibraryLoader&) = delete;
    LibraryLoader& operator=(const LibraryLoader&) = delete;

    // False when the name is not an absolute file name or the library does
    // not load; errorString() says why.
    [[nodiscard]] bool load(const QString& fileName);
    void unload();
    bool isLoaded() const { return library_.isLoaded(); }

    // The exported function, or nullptr when the library does not export it.
    template <class F>
    F resolve(const char* symbol)
    {
        return reinterpret_cast<F>(library_.resolve(symbol));
    }

    QString errorString() const;

private:
    QLibrary library_;
    QString error_;
};

} // namespace qm
