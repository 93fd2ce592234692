namespace qm { void salesLibraryAnchor() {} }
