namespace qm { void outputLibraryAnchor() {} }
