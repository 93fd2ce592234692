// Keeps the registry library non-empty while its sources are written.
namespace qm { void registryLibraryAnchor() {} }
