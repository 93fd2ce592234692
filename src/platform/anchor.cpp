namespace qm { void platformLibraryAnchor() {} }
