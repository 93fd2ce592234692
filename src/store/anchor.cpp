namespace qm { void storeLibraryAnchor() {} }
